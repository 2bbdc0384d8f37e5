#pragma once
// Squad loadouts: what a spawned squad member carries, one weapon and optionally a kind and number
// of grenades, read from "squad_loadout.xtbl" (or a content package's copy, which replaces the
// whole table) into a table of at most 20 addressed by index. The squad progression tables name
// loadouts; the spawned character is equipped from the chosen one.

#include <cstdint>

class human;
struct inventory_item_info;
struct table_problems;
struct xml_node;

constexpr int LOADOUTS_MAX = 20;
constexpr const char* LOADOUT_TABLE = "squad_loadout.xtbl";

struct loadout {
  uint32_t name_checksum = 0;  // name_crc of the name (any case), seed 0
  const inventory_item_info* weapon = nullptr;
  const inventory_item_info* grenades = nullptr;  // null: none
  int32_t grenade_count = 0;
};

// How the loadouts find items and equip a character; the defaults use the inventory item table
// and the character inventory.
struct loadout_sources {
  const inventory_item_info* (*item_find)(const char* name);
  bool (*add_weapon)(human* h, const inventory_item_info* item, int32_t count);
};
loadout_sources& loadout_sources_get();
void loadout_sources_reset();

// Empties the table and reads the package's "dlc%02d_squad_loadout.xtbl" when the package has one,
// else the base table. False only for a damaged file.
bool loadout_table_load(int package);
// Empties the table and reads a parsed one; the loadouts kept. A refused element (no name, a
// name already read, an unknown weapon, grenades without type or count, a negative count, the
// 21st) is noted in `problems` when given.
int loadout_table_read(const xml_node* table, table_problems* problems = nullptr);
void loadout_table_clear();
int loadout_count();
const loadout* loadout_at(int index);
// The index of the loadout of that name (any case), -1 for none.
int loadout_index(const char* name);
// Gives the human the loadout's weapon (its default count) and its grenades; false (nothing done)
// for -1, an index outside the table or no human.
bool loadout_equip(int index, human* h);
bool loadout_table_check(const xml_node* table, const char* label);
