/*
 * Implements the logic and arithmetic functions of scripts and registers them from one table of
 * rows. An implementation gets its result slot, a state word and a null-terminated list of
 * argument nodes, and asks the nodes for their values itself, which lets some of them stop early.
 * The flag functions that can return early write false first, so the result is set on each path.
 * Only fn_then uses the state word, to remember between calls how far it has come.
 */
#include "script/script_logic_functions.h"

#include "base/random.h"
#include "script/script_function_rows.h"

namespace {

using args_t = script_node* const*;

// Every argument true; stops asking at the first false one.
void fn_and(script_value_word* result, script_value_word*, args_t args) {
  script_result_flag(result, false);
  for (args_t a = args; a && *a; ++a)
    if (!(*a)->value_as_flag()) return;
  // Also reached with an empty or null list, where the loop finds nothing to refuse.
  script_result_flag(result, true);
}

// True at the first true argument; the ones after it are not asked.
void fn_or(script_value_word* result, script_value_word*, args_t args) {
  script_result_flag(result, false);
  for (args_t a = args; a && *a; ++a)
    if ((*a)->value_as_flag()) return script_result_flag(result, true);
}

void fn_not(script_value_word* result, script_value_word*, args_t args) {
  script_result_flag(result, false);
  // A missing argument leaves the result false; it is not treated as a false condition to be
  // turned round.
  if (args && args[0]) script_result_flag(result, !args[0]->value_as_flag());
}

// Every further argument equals the first; stops at the first difference.
void fn_equal(script_value_word* result, script_value_word*, args_t args) {
  script_result_flag(result, false);
  if (!args || !args[0]) return;
  // Read once and compared exactly, with no tolerance: 3, 3, 3 gives true and 3, 3, 4 gives false.
  // A single argument gives true.
  const float first = args[0]->value_as_number();
  // The first argument is known to be there, so args + 1 is at worst the null that closes the
  // list.
  for (args_t a = args + 1; *a; ++a)
    if ((*a)->value_as_number() != first) return;
  script_result_flag(result, true);
}

// The two numbers X and Y, 0.0 for a missing one.
void two_numbers(args_t args, float* x, float* y) {
  *x = args && args[0] ? args[0]->value_as_number() : 0.0f;
  *y = args && args[0] && args[1] ? args[1]->value_as_number() : 0.0f;
}

// These are named functions so that they can be template arguments below. When either number is
// NaN, differs is true and the four orderings are false.
bool differs(float x, float y) { return x != y; }
bool below(float x, float y) { return x < y; }
bool at_most(float x, float y) { return x <= y; }
bool above(float x, float y) { return x > y; }
bool at_least(float x, float y) { return x >= y; }
float minus(float x, float y) { return x - y; }
// With IEEE floats 1 / 0 gives infinity and 0 / 0 gives NaN.
float over(float x, float y) { return x / y; }

// The test is a template argument, so each instance keeps the plain signature that a row's run
// field needs. A missing number counts as 0: greater with only X = 5 tests 5 > 0.
template <bool (*TEST)(float, float)>
void fn_compare(script_value_word* result, script_value_word*, args_t args) {
  float x, y;
  two_numbers(args, &x, &y);
  script_result_flag(result, TEST(x, y));
}

// Asks the first argument until it holds once, then (resetting the second so that it counts only
// what follows) gives the second's value; the state keeps which phase it is in.
void fn_then(script_value_word* result, script_value_word* state, args_t args) {
  script_result_flag(result, false);
  if (!args || !args[0] || !args[1]) return;
  // A state of 0 means the first argument has not held yet. Once it is 1 the first is not asked
  // again, even if it would now be false.
  if (state->number == 0.0f) {
    if (!args[0]->value_as_flag()) return;
    state->number = 1.0f;
    // Must come before the second argument is asked, or what it gathered earlier would count.
    // Control then falls through, so the answer can be true in the same call in which the first
    // one held.
    args[1]->reset();
  }
  script_result_flag(result, args[1]->value_as_flag());
}

// An empty list gives 0; 2, 3 and 4 give 9.
void fn_add(script_value_word* result, script_value_word*, args_t args) {
  float sum = 0.0f;
  for (args_t a = args; a && *a; ++a) sum += (*a)->value_as_number();
  result->number = sum;
}

// Starts from 1 because a start of 0 would make every product 0. An empty list gives 1; 2, 3 and 4
// give 24.
void fn_multiply(script_value_word* result, script_value_word*, args_t args) {
  float product = 1.0f;
  for (args_t a = args; a && *a; ++a) product *= (*a)->value_as_number();
  result->number = product;
}

// Built like fn_compare, with a missing number as 0: subtract gives 5 for 7 and 2, and X itself
// when Y is missing.
template <float (*OP)(float, float)>
void fn_arithmetic(script_value_word* result, script_value_word*, args_t args) {
  float x, y;
  two_numbers(args, &x, &y);
  result->number = OP(x, y);
}

// Draws a new number at each evaluation. The result is stored as a float, which holds whole
// numbers exactly up to 16777216.
void fn_random(script_value_word* result, script_value_word*, args_t args) {
  int32_t low = args && args[0] ? args[0]->value_as_integer() : 0;
  int32_t high = args && args[0] && args[1] ? args[1]->value_as_integer() : 0;
  result->number = static_cast<float>(random_int_range(low, high));
}

using namespace script_signature_codes;

// The values follow the field order of script_function_row. A count of 2 goes with the functions
// of X and Y, and -2 with those that take two or more; for these the loops above run to the
// closing null.
const script_function_row ROWS[] = {
    {"and",
     fn_and,
     F,
     -2,
     {F, F},
     "Logic",
     "[ and ]\nTrue when every argument is true; stops at the first false one.\nFLAG:\ta condition (two or more)"},
    {"or",
     fn_or,
     F,
     -2,
     {F, F},
     "Logic",
     "[ or ]\nTrue at the first true argument; the later ones are not asked.\nFLAG:\ta condition (two or more)"},
    {"not", fn_not, F, 1, {F}, "Logic", "[ not ]\nTrue when the argument is false.\nFLAG:\tthe condition"},
    {"equal",
     fn_equal,
     F,
     -2,
     {N, N},
     "Logic",
     "[ equal ]\nTrue when every further number equals the first.\nNUMBER:\tthe first\nNUMBER:\tthe others"},
    {"not_equal",
     fn_compare<differs>,
     F,
     2,
     {N, N},
     "Logic",
     "[ not_equal ]\nTrue when X differs from Y.\nNUMBER:\tX\nNUMBER:\tY"},
    {"less", fn_compare<below>, F, 2, {N, N}, "Logic", "[ less ]\nTrue when X < Y.\nNUMBER:\tX\nNUMBER:\tY"},
    {"less_or_equal",
     fn_compare<at_most>,
     F,
     2,
     {N, N},
     "Logic",
     "[ less_or_equal ]\nTrue when X <= Y.\nNUMBER:\tX\nNUMBER:\tY"},
    {"greater", fn_compare<above>, F, 2, {N, N}, "Logic", "[ greater ]\nTrue when X > Y.\nNUMBER:\tX\nNUMBER:\tY"},
    {"greater_or_equal",
     fn_compare<at_least>,
     F,
     2,
     {N, N},
     "Logic",
     "[ greater_or_equal ]\nTrue when X >= Y.\nNUMBER:\tX\nNUMBER:\tY"},
    {"then",
     fn_then,
     F,
     2,
     {F, F},
     "Logic",
     "[ then ]\nOnce the first holds, the second's value, counting only from that moment.\nFLAG:\tfirst\nFLAG:\t"
     "then"},
    {"add", fn_add, N, -2, {N, N}, "Math", "[ add ]\nThe sum of the numbers.\nNUMBER:\ta term (two or more)"},
    {"subtract", fn_arithmetic<minus>, N, 2, {N, N}, "Math", "[ subtract ]\nX - Y.\nNUMBER:\tX\nNUMBER:\tY"},
    {"multiply",
     fn_multiply,
     N,
     -2,
     {N, N},
     "Math",
     "[ multiply ]\nThe product of the numbers.\nNUMBER:\ta factor (two or more)"},
    {"divide", fn_arithmetic<over>, N, 2, {N, N}, "Math", "[ divide ]\nX / Y.\nNUMBER:\tX\nNUMBER:\tY"},
    {"random",
     fn_random,
     N,
     2,
     {N, N},
     "Math",
     "[ random ]\nA whole number from X to Y, both included.\nNUMBER:\tX\nNUMBER:\tY"},
};

constexpr int ROW_COUNT = static_cast<int>(sizeof ROWS / sizeof ROWS[0]);
// Registration hands out the address of each record, so they have static storage. The array is
// sized from the table and paired with it by index, so a new row needs no change here.
script_function_descriptor g_descriptors[ROW_COUNT];

}  // namespace

bool script_register_logic_functions() { return script_function_rows_register(ROWS, ROW_COUNT, g_descriptors); }
