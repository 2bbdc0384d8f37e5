// Argument elements into nodes: every literal tag, the enumerated types' unknown answers, variable
// references, and lazy evaluation of function nodes.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "script/script_arguments.h"
#include "script/script_atoms.h"
#include "script/script_nodes.h"
#include "script/script_variables.h"
#include "tests/script/script_fixture.h"

namespace {

// Builds each argument from a short piece of element text, hands it to script_parse_argument with
// a null second argument, and reads the node back through its value_as_ methods. Parsed nodes pass
// through the fixture's keep; texts that must be refused are only compared with null. Most cases
// stand alone, but variables, registered functions and g_calls are shared by the whole binary, so
// a case that uses them sets them up itself before it reads anything.
class script_arguments : public script_fixture {};

// A literal element and the kind and word it gives.
struct literal_case {
  const char* element;
  int32_t kind;
  uint32_t word;  // the handle, index or enumerated index
};

// Object text is read as hexadecimal, so 1a2b gives 0x1a2b, and empty or unreadable text gives all
// ones. Tags and names match in any case: ALERT_LEVEL with Red gives 3. An unknown name still
// makes a node here, as purple gives all ones, but an empty air_bomb gives 0 where heavy gives all
// ones.
const literal_case LITERALS[] = {
    {"<object>1a2b</object>", SCRIPT_VALUE_OBJECT, 0x1a2b},
    {"<object></object>", SCRIPT_VALUE_OBJECT, 0xffffffffu},
    {"<object>zz</object>", SCRIPT_VALUE_OBJECT, 0xffffffffu},
    {"<density_level>Huge</density_level>", SCRIPT_VALUE_ENUMERATED, 0},
    {"<density_level>medium</density_level>", SCRIPT_VALUE_ENUMERATED, 2},
    {"<alert_level>purple</alert_level>", SCRIPT_VALUE_ENUMERATED, 0xffffffffu},
    {"<ALERT_LEVEL>Red</ALERT_LEVEL>", SCRIPT_VALUE_ENUMERATED, 3},
    {"<raid_state>Retreat</raid_state>", SCRIPT_VALUE_ENUMERATED, 4},
    {"<despawn_type>Retreat</despawn_type>", SCRIPT_VALUE_ENUMERATED, 4},
    {"<activity_state>Shutdown</activity_state>", SCRIPT_VALUE_ENUMERATED, 5},
    {"<air_bomb></air_bomb>", SCRIPT_VALUE_ENUMERATED, 0},
    {"<air_bomb>heavy</air_bomb>", SCRIPT_VALUE_ENUMERATED, 0xffffffffu},
    {"<music_threshold>_COMBAT_HEAVY</music_threshold>", SCRIPT_VALUE_ENUMERATED, 0},
    {"<foley_type>door</foley_type>", SCRIPT_VALUE_ENUMERATED, 0xffffffffu},
    {"<team>nobody</team>", SCRIPT_VALUE_ENUMERATED, 0xffffffffu},
    {"<weapon>no_gun</weapon>", SCRIPT_VALUE_ENUMERATED, 0xffffffffu},
    {"<mission_handle>none</mission_handle>", SCRIPT_VALUE_ENUMERATED, 0xffffffffu},
};

TEST_F(script_arguments, literal_tags_give_their_kind_and_word) {
  for (const literal_case& c : LITERALS) {
    SCOPED_TRACE(c.element);
    script_node* node = keep(script_parse_argument(element(c.element), nullptr));
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->node_kind, SCRIPT_NODE_ATOM);
    EXPECT_EQ(node->value_kind, c.kind);
    // An unknown enumerated index is -1, and the cast turns it into 0xffffffff, so one unsigned
    // column serves both handles and indices.
    EXPECT_EQ(c.kind == SCRIPT_VALUE_OBJECT ? node->value_as_handle() : uint32_t(node->value_as_enum_index()), c.word);
  }
}

TEST_F(script_arguments, refused_elements_take_no_node) {
  // Unlike an unknown alert_level, an unknown effect_type yields no node at all. The last text
  // names a real function but gives it a number where its signature takes a flag, so the whole
  // element is refused, not just the argument.
  const char* const refused[] = {"<effect_type>no_such_effect</effect_type>",
                                 "<effect_type/>",
                                 "<timer>1</timer>",
                                 "<air_bomb_handle>1</air_bomb_handle>",
                                 "<banana>1</banana>",
                                 "<function>no_such_function</function>",
                                 "<event>no_such_event</event>",
                                 "<function>not<number>1</number></function>"};
  for (const char* text : refused) {
    SCOPED_TRACE(text);
    EXPECT_EQ(script_parse_argument(element(text), nullptr), nullptr);
  }
}

TEST_F(script_arguments, numbers_flags_strings_and_points) {
  script_node* number = keep(script_parse_argument(element("<number>-2.75</number>"), nullptr));
  script_node* empty = keep(script_parse_argument(element("<number/>"), nullptr));
  script_node* flag = keep(script_parse_argument(element("<flag>YES</flag>"), nullptr));
  script_node* text = keep(script_parse_argument(element("<tool_tip>Go north</tool_tip>"), nullptr));
  script_node* one = keep(script_parse_argument(element("<script_point><a>ff</a></script_point>"), nullptr));
  script_node* two = keep(script_parse_argument(element("<script_point><a>ff</a><b>3</b></script_point>"), nullptr));
  ASSERT_TRUE(number && empty && flag && text && one && two);
  EXPECT_EQ(number->value_as_number(), -2.75f);
  // Conversion cuts toward zero: -2.75 gives -2, where rounding down would give -3.
  EXPECT_EQ(number->value_as_integer(), -2);
  EXPECT_EQ(empty->value_as_number(), 0.0f);
  EXPECT_TRUE(flag->value_as_flag());
  EXPECT_EQ(text->value_kind, SCRIPT_VALUE_STRING);
  EXPECT_STREQ(text->value_as_string(), "Go north");
  EXPECT_EQ(one->value_as_script_point().handle, 0xffu);
  // With a single child the index stays -1; the second child, 3, fills it in the next check.
  EXPECT_EQ(one->value_as_script_point().index, -1);
  EXPECT_EQ(two->value_as_script_point().index, 3);
}

TEST_F(script_arguments, an_object_list_keeps_its_object_children_ended_by_minus_one) {
  // The x child is skipped without leaving a gap, so b0 lands at index 1 and the end mark at index
  // 2.
  script_node* list = keep(script_parse_argument(
      element("<object_list><object>a</object><x>5</x><object>b0</object></object_list>"), nullptr));
  ASSERT_NE(list, nullptr);
  const uint32_t* handles = list->value_as_object_list();
  ASSERT_NE(handles, nullptr);
  EXPECT_EQ(handles[0], 0xau);
  EXPECT_EQ(handles[1], 0xb0u);
  EXPECT_EQ(handles[2], 0xffffffffu);
}

TEST_F(script_arguments, a_variable_ref_names_a_slot_declared_by_the_file) {
  // Slots are handed out from the shared table, so the first declaration gets slot 0 only when the
  // table starts empty.
  script_variables_reset();
  ASSERT_EQ(script_variable_declare("target"), 0);
  script_node* known = keep(script_parse_argument(element("<variable_ref>TARGET</variable_ref>"), nullptr));
  script_node* unknown = keep(script_parse_argument(element("<variable_ref>other</variable_ref>"), nullptr));
  ASSERT_TRUE(known && unknown);
  EXPECT_EQ(known->value_kind, SCRIPT_VALUE_VARIABLE_REF);
  EXPECT_EQ(static_cast<script_variable*>(known)->slot, 0);
  // An undeclared name is no parse error: the node exists, with slot -1.
  EXPECT_EQ(static_cast<script_variable*>(unknown)->slot, -1);
  EXPECT_EQ(known->value_as_handle(), 0xffffffffu);  // not set yet
  // Setting the slot after parsing shows that the node looks the value up at each read instead of
  // keeping the one it met when parsed.
  ASSERT_TRUE(script_variable_set(0, 0x42));
  EXPECT_EQ(known->value_as_handle(), 0x42u);
  script_variables_reset();
}

// A function that counts how often it is asked, giving true.
int g_calls = 0;
void count_calls(script_value_word* result, script_value_word*, script_node* const*) {
  ++g_calls;
  result->number = 1.0f;
}

const script_function_descriptor* counting_function() {
  // Static storage keeps the descriptor's address valid after the return, for later cases that
  // find the function by name. The lookup first makes a second call harmless: two cases need this
  // function, and either may run first.
  static script_function_descriptor descriptor{count_calls, SCRIPT_VALUE_FLAG, {}, "[ test_count_calls ]", "Logic"};
  if (!script_find_function("test_count_calls")) {
    EXPECT_TRUE(script_register_function("test_count_calls", &descriptor));
  }
  return script_find_function("test_count_calls");
}

TEST_F(script_arguments, and_never_asks_after_a_false_argument_and_or_after_a_true_one) {
  ASSERT_NE(counting_function(), nullptr);
  script_node* all = keep(script_parse_argument(
      element("<function>and<flag>no</flag><function>test_count_calls</function></function>"), nullptr));
  script_node* any = keep(script_parse_argument(
      element("<function>or<flag>yes</flag><function>test_count_calls</function></function>"), nullptr));
  script_node* asked = keep(script_parse_argument(
      element("<function>and<flag>yes</flag><function>test_count_calls</function></function>"), nullptr));
  ASSERT_TRUE(all && any && asked);
  // Cleared after parsing, so the counts below come from reading the nodes alone.
  g_calls = 0;
  EXPECT_FALSE(all->value_as_flag());
  EXPECT_TRUE(any->value_as_flag());
  EXPECT_EQ(g_calls, 0);
  EXPECT_TRUE(asked->value_as_flag());
  EXPECT_TRUE(asked->value_as_flag());
  EXPECT_EQ(g_calls, 2);  // asked again at every read
}

// A function element and the number it reads as.
struct function_case {
  const char* element;
  float value;
};

// The expected values are exact in binary floating point, so plain equality works. Equal bounds
// make random predictable: 3 to 3 can only give 3. The equal rows show that the third argument
// counts too: 2, 2 and no give 0, while 2, 2 and 2 give 1.
const function_case FUNCTIONS[] = {
    {"<function>add<number>1</number><number>2</number><number>3.5</number></function>", 6.5f},
    {"<function>multiply<number>2</number><number>3</number><number>4</number></function>", 24.0f},
    {"<function>subtract<number>2</number><number>5</number></function>", -3.0f},
    {"<function>divide<number>3</number><number>4</number></function>", 0.75f},
    {"<function>random<number>3</number><number>3</number></function>", 3.0f},
    {"<function>equal<number>2</number><number>2</number><flag>no</flag></function>", 0.0f},
    {"<function>equal<number>2</number><number>2</number><number>2</number></function>", 1.0f},
    {"<function>not_equal<number>2</number><number>3</number></function>", 1.0f},
    {"<function>less<number>2</number><number>3</number></function>", 1.0f},
    {"<function>less_or_equal<number>3</number><number>3</number></function>", 1.0f},
    {"<function>greater<number>3</number><number>3</number></function>", 0.0f},
    {"<function>greater_or_equal<number>3</number><number>3</number></function>", 1.0f},
    {"<function>not<flag>no</flag></function>", 1.0f},
    {"<function>or<flag>no</flag><flag>0</flag></function>", 0.0f},
};

TEST_F(script_arguments, logic_and_arithmetic_functions) {
  for (const function_case& c : FUNCTIONS) {
    SCOPED_TRACE(c.element);
    script_node* node = keep(script_parse_argument(element(c.element), nullptr));
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->node_kind, SCRIPT_NODE_FUNCTION);
    EXPECT_EQ(node->value_as_number(), c.value);
  }
  // Division by zero is neither refused nor turned into 0; the quotient comes back infinite.
  script_node* infinite =
      keep(script_parse_argument(element("<function>divide<number>1</number><number>0</number></function>"), nullptr));
  ASSERT_NE(infinite, nullptr);
  EXPECT_TRUE(std::isinf(infinite->value_as_number()));
}

TEST_F(script_arguments, then_passes_its_first_input_once_and_reset_forgets_it) {
  ASSERT_NE(counting_function(), nullptr);
  script_node* node = keep(script_parse_argument(
      element("<function>then<function>test_count_calls</function><flag>yes</flag></function>"), nullptr));
  ASSERT_NE(node, nullptr);
  // The first read asks the counting function and stores 1.0 in state.number; the second finds it
  // there and leaves the count at 1. After reset the state is 0, so the next read asks again and
  // the count becomes 2.
  g_calls = 0;
  EXPECT_TRUE(node->value_as_flag());
  EXPECT_TRUE(node->value_as_flag());
  EXPECT_EQ(g_calls, 1);  // the first input is not asked again
  EXPECT_EQ(static_cast<script_function*>(node)->state.number, 1.0f);
  node->reset();
  EXPECT_EQ(static_cast<script_function*>(node)->state.number, 0.0f);
  EXPECT_TRUE(node->value_as_flag());
  EXPECT_EQ(g_calls, 2);
}

TEST_F(script_arguments, an_event_node_reads_its_fired_count) {
  script_node* node = keep(script_parse_argument(element("<event>mission_failure</event>"), nullptr));
  ASSERT_NE(node, nullptr);
  auto* event = static_cast<script_event*>(node);
  EXPECT_EQ(node->value_kind, SCRIPT_VALUE_FLAG);
  EXPECT_FALSE(node->value_as_flag());
  // The count is written directly, so no event has to be raised. As a number the node gives the
  // full count, 3, not just 1 for true.
  event->fired = 3;
  EXPECT_EQ(node->value_as_number(), 3.0f);
  node->reset();
  EXPECT_EQ(event->fired, 0);
  // The event's signature takes no arguments, so even one flag makes the element fail.
  EXPECT_EQ(script_parse_argument(element("<event>mission_failure<flag>yes</flag></event>"), nullptr), nullptr);
}

}  // namespace
