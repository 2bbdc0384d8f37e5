#pragma once
// The match's per-player weapon table as the host keeps it: the inventory changes of each player,
// mirrored to the clients.

class human;

// MINIMAL: the multiplayer game modes are not built: the host's changes are recorded (a count per
// kind and the last player and slot), nothing is sent.
void multi_inventory_slot_added(const human* player, int slot);
void multi_inventory_slot_ammo_changed(const human* player, int slot);
void multi_inventory_slot_removed(const human* player, int slot);

// MINIMAL: no match runs, so nothing is replicated: a player's replicated weapon slot (its
// entry's slot, 7 with bare hands) and the worn backpack's notice of a weapon change are recorded.
void multi_replicated_weapon_slot_set(const human* player, int slot);
void multi_backpack_weapon_changed(const human* player);

struct multi_inventory_record {
  int added = 0;
  int ammo_changed = 0;
  int removed = 0;
  const human* last_player = nullptr;
  int last_slot = -1;
  int replicated_slot = -1;  // the last replicated weapon slot set
  int backpack_notices = 0;
};
const multi_inventory_record& multi_inventory_recorded();
void multi_inventory_clear();
