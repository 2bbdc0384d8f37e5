#pragma once
// The weapon inventory of a human: the ring of inventory entries (one per inventory item row, from
// the world's shared pool), the weapon slots 0..3 of a player, and the selection history: the
// entry to be equipped next, the one used before the equipped one and the one before that. Adding
// by row, by name or by picking up a world item, using up counts, removing entries, repairing
// pointers to entries whose weapons vanished, selecting the next weapon and putting it away.
//
// On a multiplayer client counts are not used up and entries leave only when the caller allows
// it; the host mirrors every change of a player's inventory into the match's weapon table.

#include <cstdint>

class human;
class object;
struct inventory_entry;
struct inventory_item_info;

constexpr int INVENTORY_PLAYER_SLOTS = 4;

// Adds the row (Algorithm of adding): the held entry takes ammunition instead; null when the row
// has no weapon, the pool is empty, a player has no free or a taken slot, or the weapon cannot be
// made (the inventory stays as it was).
inventory_entry* inventory_add_weapon(human* h, const inventory_item_info* item, int32_t count, int32_t ammo,
                                      int32_t slot, bool raise_event, bool zero_count, bool open_overlay);
inventory_entry* inventory_add_weapon_by_name(const char* name, human* h, int32_t count, int32_t ammo, int32_t slot,
                                              bool raise_event, bool zero_count);
// Takes a world item: ammunition for a held row, else a new entry with the picked weapon itself.
inventory_entry* inventory_pickup_item(object* item, human* h);
// Uses up `amount` of the entry's count; true when the entry was used up and removed.
bool inventory_use_ammo(human* h, inventory_entry* entry, int32_t amount);
void inventory_remove_entry(human* h, inventory_entry* entry, bool allow_on_client, bool keep_selection);
void inventory_clear(human* h, bool allow_on_client, bool keep_grenades);
// Removes every entry with a weapon object, except a player's slot-3 entry.
void inventory_remove_weapons(human* h);
int inventory_count(const human* h);
// Repairs the selection pointers whose weapons vanished and forgets vanished weapon handles.
void inventory_validate_entries(human* h);
inventory_entry* inventory_find_by_info(const human* h, const inventory_item_info* item);
inventory_entry* inventory_find_by_name(const char* name, const human* h);
inventory_entry* inventory_find_by_weapon_class(const human* h, int32_t weapon_class);
int inventory_first_free_slot(const human* h);
bool human_has_usable_weapon(const human* h);
// Makes the entry the pending one and rotates the history.
void human_select_inventory_entry(human* h, inventory_entry* entry);
void human_put_away_weapon(human* h);
// Asks the weapon-switch logic to put the weapon away: the equipped entry becomes the previous one,
// the selection is cleared and the alert timer is unset.
void human_request_holster(human* h);
// Links the entry into the human's ring (the owner of its weapon becomes the human) and fills a
// player's empty history pointers.
void inventory_link_entry(human* h, inventory_entry* entry);

// The human's instance released (characters/human_instance.h: the animation controller back to
// its ring, the record given back), its inventory cleared and the equipped entry with it. True.
bool human_detach_all(human* h);
