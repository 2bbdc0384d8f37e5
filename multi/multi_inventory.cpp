#include "multi/multi_inventory.h"

namespace {

multi_inventory_record g_record;

void note(int* count, const human* player, int slot) {
  ++*count;
  g_record.last_player = player;
  g_record.last_slot = slot;
}

}  // namespace

void multi_inventory_slot_added(const human* player, int slot) { note(&g_record.added, player, slot); }
void multi_inventory_slot_ammo_changed(const human* player, int slot) { note(&g_record.ammo_changed, player, slot); }
void multi_inventory_slot_removed(const human* player, int slot) { note(&g_record.removed, player, slot); }

void multi_replicated_weapon_slot_set(const human* player, int slot) {
  g_record.last_player = player;
  g_record.replicated_slot = slot;
}
void multi_backpack_weapon_changed(const human* player) {
  ++g_record.backpack_notices;
  g_record.last_player = player;
}

const multi_inventory_record& multi_inventory_recorded() { return g_record; }
void multi_inventory_clear() { g_record = multi_inventory_record(); }
