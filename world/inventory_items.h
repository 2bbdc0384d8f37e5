#pragma once
// "items_inventory.xtbl": the items a character carries besides its weapons (upgrades, tools and
// pick-ups), at most 64 with the content package's items appended behind the base table's; the
// pool of 200 inventory entries that every character's ring takes from; and the searches over a
// character's inventory ring.

#include <cstddef>
#include <cstdint>

#include "world/object_handle.h"

class human_actor;
struct table_problems;
struct xml_node;

constexpr int INVENTORY_ITEMS_MAX = 64;
constexpr int INVENTORY_ENTRIES = 200;
// Entries held back beside the shared pool for the local player, so a crowd that takes every
// shared entry never leaves it without its weapons.
constexpr int INVENTORY_PLAYER_ENTRIES = 16;
constexpr size_t INVENTORY_ITEM_TEXT_SIZE = 1024;
// Room for every copied name, display name and description.
constexpr size_t INVENTORY_ITEM_ARENA_SIZE = 96 * 1024;

// The use scripts an item may name; "none" is the only one and gives no script.
using inventory_use_script = void (*)(human_actor* user);

struct inventory_item_info {
  const char* name = nullptr;
  uint32_t name_checksum = 0;  // checksum_stri of the name (seed 0)
  const char* display_name = nullptr;
  int32_t cost = -1;
  int32_t default_count = 1;
  int32_t max_inventory = 1;          // the default count when absent
  const char* description = nullptr;  // input tags replaced; null when absent or empty
  int32_t reserved = 0;
  uint8_t id = 0;  // the record's position in the table
  inventory_use_script use_script = nullptr;
};

// A ring link (an inner ring that is empty points to itself).
struct inventory_ring_link {
  inventory_ring_link* next = nullptr;
  inventory_ring_link* previous = nullptr;
};

// An entry of a character's inventory ring.
// `held` is the weapon object made for the entry, `info` its row (null while the record lies in
// the pool).
struct inventory_entry {
  inventory_entry* next = nullptr;
  inventory_entry* previous = nullptr;
  uint32_t key = 0;
  object_handle held = OBJECT_HANDLE_NONE;
  const inventory_item_info* info = nullptr;
  int32_t count = 0;
  int32_t slot = -1;          // a player's weapon slot 0..3, -1 none
  int32_t attach_point = -1;  // the rig tag or bone the weapon hangs on, -1 none
  inventory_ring_link rings[3];
};

// The table: the records in order and the texts they point at.
struct inventory_item_table {
  inventory_item_info items[INVENTORY_ITEMS_MAX];
  int count = 0;
  char arena[INVENTORY_ITEM_ARENA_SIZE];
  size_t arena_used = 0;
};

// Reads the "Inventory_Item" records of a parsed table, appending behind those already in the
// table. Missing required names, bad numbers, unknown use scripts and records beyond the 64th
// are noted (the game reads on; the table check refuses). False only when the texts do not fit.
bool inventory_items_read(inventory_item_table& table, const xml_node* parsed, table_problems& problems);

const inventory_item_info* inventory_item_table_find(const inventory_item_table& table, const char* name);

// The program's table: the base table for -1, else the package's "dlc%02d_items_inventory.xtbl"
// (a package without one: true, no change). A package's load remembers the base count;
// inventory_items_drop_package puts it back.
bool inventory_items_load(int package);
void inventory_items_drop_package();
const inventory_item_table& inventory_items();
void inventory_items_clear();
const inventory_item_info* inventory_item_info_from_name(const char* name);
const inventory_item_info* inventory_item_info_from_checksum(uint32_t checksum);

// The base table at start-up and each package's items at its load and unload (gameplay hooks).
bool inventory_items_install();

// ---- the entry pool ----
void inventory_entry_pool_init();
inventory_entry* inventory_entry_alloc();
// For the local player: a held-back entry while one is free, else one of the shared pool.
inventory_entry* inventory_entry_alloc_for_player();
void inventory_entry_free(inventory_entry* entry);
int inventory_entries_used();
// Appends the entry to the ring that starts at *first.
void inventory_ring_append(inventory_entry** first, inventory_entry* entry);
// Takes the entry out of the ring that starts at *first (the head moves on; a lone entry empties
// the ring); the entry links to itself after.
void inventory_ring_remove(inventory_entry** first, inventory_entry* entry);

// ---- searches over the human's inventory ring ----
inventory_entry* human_inventory_find_object(const human_actor* h, object_handle held);
inventory_entry* human_inventory_find_weapon_class(const human_actor* h, int32_t weapon_class);
inventory_entry* human_inventory_find_weapon_info(const human_actor* h, int32_t weapon_info_index);
inventory_entry* human_inventory_find_firearm(const human_actor* h);
inventory_entry* human_inventory_find_melee(const human_actor* h);
inventory_entry* human_inventory_find_best_weapon(const human_actor* h, bool fallback_first);
inventory_entry* human_inventory_find_item(const human_actor* h, uint32_t key);

// Registers the table check of the inventory item table (world's registry).
bool inventory_items_check_register();
