#pragma once
// Tweak variables: named gameplay constants that modules register at start-up (their folder's
// registry calls the module's registration) and the tweak tables override by name. A module keeps
// the value itself and reads it directly, so a table value takes effect at once.

#include <cstdint>
#include <span>

struct xml_node;

enum tweak_type : uint32_t { TWEAK_BOOL = 0, TWEAK_FLOAT = 1, TWEAK_INT = 2 };

// Registered variables; a further registration is refused.
constexpr int TWEAK_TABLE_CAPACITY = 350;

// A stand-in's record: it gives way to the owning module's own record of the same name, whichever
// of the two registers first.
constexpr uint32_t TWEAK_STAND_IN = 1;

struct tweak_variable {
  const char* name;
  void* value;  // bool, float or int32_t by type
  uint32_t type;
  uint32_t flags = 0;
};

// A registration the table refused: a name registered twice (other than a stand-in giving way to
// its module), a full table, or a bad record.
struct tweak_refusal {
  const char* name;
  const char* reason;
};
constexpr int TWEAK_REFUSALS_KEPT = 32;

struct tweak_table {
  const tweak_variable* entries[TWEAK_TABLE_CAPACITY] = {};
  int count = 0;
  // Every refusal is counted; the first TWEAK_REFUSALS_KEPT are kept.
  tweak_refusal refusals[TWEAK_REFUSALS_KEPT] = {};
  int refusal_count = 0;
};

// The program's table, created empty on first use.
tweak_table& tweak_registry();

// Index of the variable named `name` (any case), -1 when unknown.
int tweak_table_find(const tweak_table& table, const char* name);
int tweak_find(const char* name);
// Appends the record when its name is unknown and the table has room. For a known name a module's
// record takes the place of a stand-in's and a stand-in's gives way to a module's, so which record
// receives the table values never depends on the order of static initialisation; otherwise the
// first registration of a name wins. False when the record is not in the table; refusals other
// than a stand-in giving way are noted in the table.
bool tweak_table_register(tweak_table& table, const tweak_variable* variable);
// Writes a warning line for each refusal noted in the program's table (the "tweak tables" step).
void tweak_refusals_report();

// Sets the value of `variable` from a table number: a bool is true for any non-zero number, a
// float takes it, an int takes it truncated toward zero (saturated at the int range).
void tweak_variable_set(const tweak_variable& variable, float number);

// Sets every "Tweak_Table_Entry" of a parsed table by its "Name" and "Value". Unknown names
// and entries without a number are skipped with a debug line naming the table (`label`, may be
// null) and the entry's line; `skipped` (may be null) counts them. Returns the variables set.
int tweak_table_apply(const tweak_table& table, const xml_node* parsed, const char* label = nullptr,
                      int* skipped = nullptr);
// The table check of the tweak tables: applies the table to the program's variables and fails
// when an entry would be skipped.
bool tweak_table_check(const xml_node* parsed, const char* label);
// Registers that check for "tweak_table.xtbl" and "online_tweak_table.xtbl" (app's registry).
bool tweak_table_checks_register();

// Reads "tweak_table.xtbl" (its "dlc%02d_%s" variant for `package` >= 0) and then
// "online_tweak_table.xtbl" onto the program's table. A missing file is skipped; a damaged one
// fails with the reader's message. Returns the variables set, or -1.
int tweak_tables_load(int package = -1);
// Variables set from tables since start-up (for the exit summary).
int tweak_tables_set_count();
// The "tweak tables" start-up step: reports refused registrations, then reads the tweak tables
// over the registered variables.
bool tweak_tables_step();

// The values of every registered variable, so a content package's tables can be undone.
struct tweak_values {
  uint32_t words[TWEAK_TABLE_CAPACITY] = {};
  int count = 0;
};
void tweak_values_save(const tweak_table& table, tweak_values* out);
// Puts back the values of the variables that were registered when the values were saved.
void tweak_values_restore(const tweak_table& table, const tweak_values& values);

// A variable's record, made at compile time for its module's list:
//   float g_repair_range = 3.0f;
//   const tweak_variable TWEAKS[] = {tweak_of("Repair_range", &g_repair_range)};
// A stand-in passes TWEAK_STAND_IN as `flags`.
constexpr tweak_variable tweak_of(const char* name, bool* value, uint32_t flags = 0) {
  return {name, value, TWEAK_BOOL, flags};
}
constexpr tweak_variable tweak_of(const char* name, float* value, uint32_t flags = 0) {
  return {name, value, TWEAK_FLOAT, flags};
}
constexpr tweak_variable tweak_of(const char* name, int32_t* value, uint32_t flags = 0) {
  return {name, value, TWEAK_INT, flags};
}

// Adds a module's records to the program's table in order; the refusals are noted in the table
// and reported by the "tweak tables" step, as tweak_table_register does.
void tweaks_register(std::span<const tweak_variable> records);
