#pragma once
// The registry of hook tables. A lower folder that needs work done by a higher one declares a
// table of function pointers with defaults; the game installs the higher folder's functions. Each
// table registers itself here from a static initialiser, with a table holding its defaults, so a
// check can walk every slot and tell an installed function from a default that stayed.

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
// Registrations refused so far (a static initialiser has no caller to tell).
int hook_table_refused();
// The record at `index`, or null outside 0..count-1.
const hook_table_record* hook_table_at(int index);
// The record of the table named `name` (exact), or null.
const hook_table_record* hook_table_find(const char* name);

// Slots of a table: its size in function pointers.
int hook_table_slots(const hook_table_record& table);
// Whether slot `slot` holds the same function as the defaults table (false outside the table).
bool hook_table_slot_is_default(const hook_table_record& table, int slot);

// Registers a table from a static initialiser:
//   const hook_table_registration<pause_hooks> REGISTERED("pause_hooks", g_hooks, DEFAULT_HOOKS);
template <typename table_type>
struct hook_table_registration {
  static_assert(sizeof(table_type) % sizeof(void (*)()) == 0, "a hook table holds function pointers only");
  hook_table_registration(const char* name, const table_type& live, const table_type& defaults) {
    hook_table_register(name, &live, &defaults, sizeof(table_type));
  }
};
