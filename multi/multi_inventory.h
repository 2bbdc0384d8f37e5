#pragma once
// The match's per-player weapon table as the host keeps it: the inventory changes of each player,
// mirrored to the clients.

class human;

// MINIMAL: the multiplayer modes subsystem: the game modes; the host's changes go nowhere, nothing
// is sent.
void multi_inventory_slot_added(const human* player, int slot);
void multi_inventory_slot_ammo_changed(const human* player, int slot);
void multi_inventory_slot_removed(const human* player, int slot);

// MINIMAL: the multiplayer networking subsystem: the replication; no match runs, so a player's
// replicated weapon slot (its entry's slot, 7 with bare hands) and the worn backpack's notice of a
// weapon change do nothing.
void multi_replicated_weapon_slot_set(const human* player, int slot);
void multi_backpack_weapon_changed(const human* player);
