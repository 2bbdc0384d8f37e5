/*
 * Gives declared names slot numbers and keeps a handle with a set flag for each slot. Names sit in
 * their own table, so clearing them between files leaves the handles and the running count alone;
 * only the full reset clears all three.
 */
#include "script/script_variables.h"

#include "base/hash_table.h"

namespace {

struct variable_slot {
  bool set = false;
  uint32_t value = 0xffffffffu;
};

// The table is built on the first call, so it is ready whenever a caller first needs it.
str_data_hash_table_cached<int32_t, SCRIPT_VARIABLE_SLOTS>& names() {
  static str_data_hash_table_cached<int32_t, SCRIPT_VARIABLE_SLOTS> table;
  return table;
}

variable_slot g_slots[SCRIPT_VARIABLE_SLOTS];
int g_declared = 0;

}  // namespace

void script_variable_names_clear() { names().clear(); }

int script_variable_declare(const char* name) {
  // The count rises before any test: declaring "a", "b", "a", "c" gives 0, 1, 0, 3 and leaves the
  // count at 4.
  int slot = g_declared++;
  if (!name) return -1;
  if (int32_t* known = names().find(name)) return *known;
  if (slot >= SCRIPT_VARIABLE_SLOTS || names().full()) return -1;
  if (names().insert(name, slot) == names().NONE) return -1;
  return slot;
}

int script_variable_slot(const char* name) {
  if (!name) return -1;
  int32_t* slot = names().find(name);
  return slot ? *slot : -1;
}

void script_variables_reset() {
  for (variable_slot& slot : g_slots) slot = {};
  g_declared = 0;
  names().clear();
}

int script_variable_declared_count() { return g_declared; }

uint32_t script_variable_value(int slot) {
  if (slot < 0 || slot >= SCRIPT_VARIABLE_SLOTS || !g_slots[slot].set) return 0xffffffffu;
  return g_slots[slot].value;
}

bool script_variable_set(int slot, uint32_t handle) {
  if (slot < 0 || slot >= SCRIPT_VARIABLE_SLOTS) return false;
  // A handle of 0xffffffff still marks the slot set; script_variable_value cannot tell that from
  // an unset slot, script_variable_is_set can.
  g_slots[slot] = {true, handle};
  return true;
}

bool script_variable_is_set(int slot) { return slot >= 0 && slot < SCRIPT_VARIABLE_SLOTS && g_slots[slot].set; }

// Ignores the set flag, unlike script_variable_value.
uint32_t script_variable_stored(int slot) {
  return slot >= 0 && slot < SCRIPT_VARIABLE_SLOTS ? g_slots[slot].value : 0xffffffffu;
}

bool script_variable_restore(int slot, bool set, uint32_t value) {
  if (slot < 0 || slot >= SCRIPT_VARIABLE_SLOTS) return false;
  g_slots[slot] = {set, value};
  return true;
}

bool script_variable_declared_restore(int count) {
  if (count < 0 || count > SCRIPT_VARIABLE_SLOTS) return false;
  g_declared = count;
  return true;
}

bool script_variable_clear(int slot) {
  if (slot < 0 || slot >= SCRIPT_VARIABLE_SLOTS) return false;
  g_slots[slot] = {};
  return true;
}
