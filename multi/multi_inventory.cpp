/*
 * Takes each inventory notice and changes no state, so the order of calls does not matter.
 */
#include "multi/multi_inventory.h"

void multi_inventory_slot_added(const human*, int) {}
void multi_inventory_slot_ammo_changed(const human*, int) {}
void multi_inventory_slot_removed(const human*, int) {}
void multi_replicated_weapon_slot_set(const human*, int) {}
void multi_backpack_weapon_changed(const human*) {}
