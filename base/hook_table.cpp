/*
 * Keeps an append-only array of table records and compares live slots with their defaults.
 * Registration checks the arguments, then the name, then the room left; each refusal sets a
 * message and raises a counter. Records hold the caller's pointers, not copies, so names and
 * tables must outlive their use here.
 */
#include "base/hook_table.h"

#include <cstring>

#include "base/message.h"

namespace {

// Zero-initialised storage, ready before anything registers a table.
hook_table_record g_tables[HOOK_TABLE_CAPACITY];
int g_count;
int g_refused;

using slot_word = void (*)();

// Copies the pointer out as bytes because the table's type is not known here. The caller checks
// the range first.
slot_word slot_at(const void* table, int slot) {
  slot_word word;
  memcpy(&word, static_cast<const char*>(table) + static_cast<size_t>(slot) * sizeof(slot_word), sizeof word);
  return word;
}

}  // namespace

bool hook_table_register(const char* name, const void* live, const void* defaults, size_t size) {
  if (!name || !live || !defaults || size == 0 || size % sizeof(slot_word) != 0) {
    msg_set("hook table %s: a table needs a name, both tables and a size in whole function pointers",
            name ? name : "(null)");
    ++g_refused;
    return false;
  }
  if (hook_table_find(name)) {
    msg_set("hook table %s: registered already", name);
    ++g_refused;
    return false;
  }
  if (g_count >= HOOK_TABLE_CAPACITY) {
    msg_set("hook table %s: all %d registry slots are in use", name, HOOK_TABLE_CAPACITY);
    ++g_refused;
    return false;
  }
  g_tables[g_count++] = {name, live, defaults, size};
  return true;
}

bool hook_tables_register(const hook_table_record* tables, int count) {
  bool all = true;
  for (int i = 0; i < count; ++i) {
    const hook_table_record& t = tables[i];
    // The call stands left of && so it runs even after an earlier refusal; swapped, the first
    // failure would skip every later table.
    all = hook_table_register(t.name, t.live, t.defaults, t.size) && all;
  }
  return all;
}

int hook_table_count() { return g_count; }

int hook_table_refused() { return g_refused; }

const hook_table_record* hook_table_at(int index) { return index >= 0 && index < g_count ? &g_tables[index] : nullptr; }

const hook_table_record* hook_table_find(const char* name) {
  if (!name) return nullptr;
  for (int i = 0; i < g_count; ++i) {
    if (strcmp(g_tables[i].name, name) == 0) return &g_tables[i];
  }
  return nullptr;
}

// With 8-byte pointers, a 24-byte table has 3 slots.
int hook_table_slots(const hook_table_record& table) { return static_cast<int>(table.size / sizeof(slot_word)); }

bool hook_table_slot_is_default(const hook_table_record& table, int slot) {
  if (slot < 0 || slot >= hook_table_slots(table)) return false;
  // Compares the current contents, so putting a default back makes the slot count as default
  // again.
  return slot_at(table.live, slot) == slot_at(table.defaults, slot);
}
