#pragma once
// The player's rules over its weapon inventory: selecting a weapon, which record a picked-up
// weapon replaces, dropping a carried non-inventory item, the melee fallback, refills, and the
// saved inventory (a count, then per record its slot, item name, ammunition and rounds) with the
// 1,024-byte snapshot an activity takes when it keeps the inventory aside.

#include <cstddef>
#include <cstdint>

#include "world/inventory_items.h"
#include "world/object_handle.h"

class cfile;
class human;
class object;
class player;
struct inventory_entry;
struct inventory_item_info;
struct weapon_info;

constexpr int PLAYER_INVENTORY_NAME_SIZE = 64;  // item names of at most 63 characters
// The smallest record: slot, a name length of 0, ammunition and rounds.
constexpr int PLAYER_INVENTORY_RECORD_MIN_BYTES = 4 + 2 + 4 + 4;
constexpr int PLAYER_INVENTORY_RECORDS_MAX = INVENTORY_ENTRIES;
constexpr int PLAYER_INVENTORY_SNAPSHOT_SIZE = 1024;
constexpr int32_t PLAYER_PICK_UP_MS = 1000;
constexpr int PLAYER_MULTI_SLOT_NONE = 7;
constexpr int PLAYER_ACTION_STATE_LOCKED = 5;
constexpr int32_t PLAYER_WEAPON_CLASS_MELEE_SLEDGEHAMMER = 7;
constexpr int32_t PLAYER_WEAPON_CLASS_REPAIR = 15;
constexpr int PLAYER_MELEE_SLOT = 3;  // the weapon slot the hammer keeps in single player

struct player_saved_record {
  int32_t slot = -1;
  char name[PLAYER_INVENTORY_NAME_SIZE] = {};
  int32_t ammunition = 0;
  int32_t rounds = 0;
};

struct player_saved_inventory {
  int32_t count = 0;
  player_saved_record records[PLAYER_INVENTORY_RECORDS_MAX];
};

// What the rules ask of the weapons and the items. The game installs them; each default is the
// neutral answer. The activities and the HUD answer through their services tables.
struct player_inventory_hooks {
  // Magazine_Size x Num_Magazines of the row, and whether the row is "never in cabinet".
  int32_t (*default_rounds)(const weapon_info* row);
  bool (*never_in_cabinet)(const weapon_info* row);
  // Loads the weapon object's maximum rounds.
  void (*refill)(object* weapon);
  // The item's own take operation claims it, and its own pick-up of a non-weapon item (no item
  // class has one: the defaults neither claim nor pick up).
  bool (*item_claims)(object* item, player* p);
  bool (*item_own_pick_up)(object* item, player* p);
  // The inventory item of a saved name (the program's item table by default).
  const inventory_item_info* (*item_by_name)(const char* name);
};
player_inventory_hooks& player_inventory_hooks_get();
void player_inventory_hooks_reset();

// ---- the rules ----
bool player_select_weapon(player* p, inventory_entry* entry);
bool inventory_has_free_slot(const human* h);
bool inventory_entry_is_swappable(const inventory_entry* entry);
inventory_entry* inventory_find_replaced_entry(human* h);
void human_fix_previous_weapon(human* h);
bool player_can_pick_up(human* h, object* item);
bool player_pick_up_weapon(player* p, int slot, object_handle item);
// After a landing or a ragdoll: a player left with nothing in the hands takes up the pending
// weapon, else the previous one; one with a weapon, or whose weapons are holstered, keeps them.
void player_select_pending_weapon(human* h);
void player_select_melee(player* p);
// The melee weapon of slot 3 gives way to the named hammer in that slot (an empty slot just takes
// it); the new hammer is selected when the old sledgehammer was in hand. False with a reason when
// there is no such hammer, the slot holds a weapon that is no melee weapon, or the hammer cannot be
// added (the old one is kept then).
bool player_replace_hammer(player* p, const char* hammer);
// The automatic switch away from an empty weapon is switched off: it never switches.
bool player_auto_switch_weapon(player* p);
void player_refill_weapons();
// Set when a pick-up took a non-weapon item; the caller clears it.
bool& player_item_taken();

// ---- the saved inventory ----
// The player's records as they stand.
void player_inventory_capture(const human* h, player_saved_inventory* out);
bool player_inventory_write(const player_saved_inventory& inventory, cfile* file);
// Reads and checks a whole body: the count against the pool and the bytes left, every name
// against the limit and (with `known_names`) the item table. False with a message; `out` is then
// not to be used.
bool player_inventory_read(cfile* file, player_saved_inventory* out, bool known_names = true);
// The records into the player (its inventory replaced), rounds raised to the row's default unless
// `keep_rounds`, then the default weapons selected.
bool player_inventory_apply(player* p, const player_saved_inventory& inventory, bool keep_rounds);
bool player_inventory_save(player* p, cfile* file);
bool player_inventory_copy_snapshot(player* p, cfile* file);
// The records of a 1,024-byte snapshot read, checked and written unchanged.
bool player_inventory_copy_snapshot_bytes(const uint8_t* snapshot, cfile* file);
// Reads the body; a damaged one leaves the inventory empty but valid and answers false.
bool player_inventory_load(player* p, cfile* file, bool keep_rounds);
// The activity's snapshot of the inventory as it stands; false (the old one kept) when it does
// not fit in 1,024 bytes.
bool player_inventory_take_snapshot(player* p);
