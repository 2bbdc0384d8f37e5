/*
 * Keeps the fixed ragdoll records and a table of pointers to them; lookups give null until the
 * init has filled the table.
 */
#include "physics/ragdoll_slot_state.h"

ragdoll_counters g_ragdoll_counters;

namespace {

ragdoll_slot g_slots[RAGDOLL_SLOT_COUNT];
ragdoll_slot* g_table[RAGDOLL_SLOT_TABLE_SIZE];
int g_used = 0;

}  // namespace

ragdoll_slot* ragdoll_slot_get(int index) {
  if (index < 0 || index >= RAGDOLL_SLOT_TABLE_SIZE) return nullptr;
  return g_table[index];
}

ragdoll_slot* ragdoll_slot_in_use(int index) {
  ragdoll_slot* slot = ragdoll_slot_get(index);
  return slot && slot->owner_rig ? slot : nullptr;
}

int ragdoll_slot_table_count() { return g_used; }

// Pointer subtraction, valid just for an element of g_slots; it matches the table index because
// the init keeps both in one order.
int ragdoll_slot_index(const ragdoll_slot* slot) { return static_cast<int>(slot - g_slots); }

void ragdoll_slot_table_init() {
  for (int i = 0; i < RAGDOLL_SLOT_TABLE_SIZE; ++i) g_table[i] = i < RAGDOLL_SLOT_COUNT ? &g_slots[i] : nullptr;
  g_used = RAGDOLL_SLOT_COUNT;
}
