#pragma once
// The registry of hook tables. A lower folder that needs work done by a higher one declares a
// table of function pointers with defaults; the game installs the higher folder's functions. Each
// table is registered here, from its folder's list at start-up, with a table holding its defaults,
// so a check can walk every slot and tell an installed function from a default that stayed.

#include <cstddef>
#include <cstdint>

constexpr int HOOK_TABLE_CAPACITY = 256;

struct hook_table_record {
  const char* name;      // the table's type name
  const void* live;      // the table the code calls through
  const void* defaults;  // the same type holding the defaults
  size_t size;           // bytes: a whole number of function pointers
};

// Adds a table; false, with a reason, when the registry is full, a pointer is null, the size is
// not a whole number of pointers or the name is registered already.
bool hook_table_register(const char* name, const void* live, const void* defaults, size_t size);

int hook_table_count();
// Registrations refused so far.
int hook_table_refused();
// The record at `index`, or null outside 0..count-1.
const hook_table_record* hook_table_at(int index);
// The record of the table named `name` (exact), or null.
const hook_table_record* hook_table_find(const char* name);

// Slots of a table: its size in function pointers.
int hook_table_slots(const hook_table_record& table);
// Whether slot `slot` holds the same function as the defaults table (false outside the table).
bool hook_table_slot_is_default(const hook_table_record& table, int slot);

// A table's record; hook_table_of checks that the type holds function pointers only.
template <typename table_type>
constexpr hook_table_record hook_table_of(const char* name, const table_type& live, const table_type& defaults) {
  static_assert(sizeof(table_type) % sizeof(void (*)()) == 0, "a hook table holds function pointers only");
  return {name, &live, &defaults, sizeof(table_type)};
}

// Each folder registers its hook tables from one list in its registry (FOLDER_register), one line
// a table. The table's own file defines the function that gives its record, after its anonymous
// namespace:
//   HOOK_TABLE_DEFINE(pause_hooks, g_hooks, DEFAULT_HOOKS);
// and HOOK_TABLE declares that function where the list names it, so a table joins the list with
// one line (the list is in a function at global scope):
//   const hook_table_record tables[] = {HOOK_TABLE(frame_hooks), HOOK_TABLE(pause_hooks)};
#define HOOK_TABLE_DEFINE(table_type, live, defaults) \
  hook_table_record table_type##_hook_table();        \
  hook_table_record table_type##_hook_table() { return hook_table_of(#table_type, live, defaults); }
#define HOOK_TABLE(table_type)                          \
  [] {                                                  \
    extern hook_table_record table_type##_hook_table(); \
    return table_type##_hook_table();                   \
  }()

// A stand-in that a lower folder keeps for a slot of a later subsystem's table (a recorder its
// tests read, an answer from its own state) becomes that slot's default until the subsystem lands:
// the defaults table takes it, and the live table too while the slot still holds its default, or
// always when `reset` (the folder's own table reset puts its stand-ins back). The folder calls it
// from its registration and its reset:
//   HOOK_STAND_IN(interface_services, fog_lifted, fog, reset);
template <typename table_type, typename function_type>
void hook_table_stand_in(table_type& live, table_type& defaults, function_type table_type::*slot,
                         function_type function, bool reset) {
  if (reset || live.*slot == defaults.*slot) live.*slot = function;
  defaults.*slot = function;
}
#define HOOK_STAND_IN(table_type, slot, function, reset) \
  hook_table_stand_in(table_type##_get(), table_type##_defaults(), &table_type::slot, function, reset)

// Registers every table of a list; false when one was refused (the others still register), with
// the reason of the last refusal in the message buffer.
bool hook_tables_register(const hook_table_record* tables, int count);

// Deprecated, kept until the tables that still use it have joined their folder's list: registers a
// table from a static initialiser, which reaches a program only when something else links the
// table's file in. A table joins its folder's list instead (HOOK_TABLE above).
//   const hook_table_registration<pause_hooks> REGISTERED("pause_hooks", g_hooks, DEFAULT_HOOKS);
template <typename table_type>
struct hook_table_registration {
  hook_table_registration(const char* name, const table_type& live, const table_type& defaults) {
    const hook_table_record record = hook_table_of(name, live, defaults);
    hook_table_register(record.name, record.live, record.defaults, record.size);
  }
};
