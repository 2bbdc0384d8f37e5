#pragma once
// Name-to-value tables (32 entries, case-insensitive) read by property and table readers, and
// the name checksum tables of teams, map elements and a few items.

#include "base/hash.h"
#include "base/hash_table.h"

enum world_name_table_id {
  NAMES_CHUNK_FLAGS,
  NAMES_BUILDING_TYPES,
  NAMES_SALVAGE_MATERIALS,
  NAMES_NAVPOINT_TYPES,
  NAMES_DUMMY_TYPES,
  NAMES_BOUNDING_BOX_TYPES,
  NAMES_CONVOY_ROLES,
  NAMES_CONVOY_TYPES,
  NAMES_LIGHT_TYPES,
  NAMES_LIGHT_FLAGS,
  NAMES_TRIGGER_REGION_FLAGS,
  NAMES_TABLE_COUNT
};
const str_value_table& world_name_table(world_name_table_id id);
// The value of a name (any case); false when the table does not hold it.
bool world_name_value(world_name_table_id id, const char* name, uint32_t* value);

struct team_name_entry {
  const char* name;
  checksum_stri checksum;
  int team;
};
constexpr int TEAM_NAME_ENTRIES = 8;
// Two entries per team 0..3: the name used in tables, then its display-name identifier.
const team_name_entry* team_name_table();

// Elements 0 to 58; 58 names are known, element 58 has none (checksum 0) for now.
constexpr int MAP_ELEMENT_COUNT = 59;
const char* map_element_name(int element);
checksum_stri map_element_checksum(int element);
// The element number of a checksum, -1 when none has it.
int map_element_from_checksum(checksum_stri checksum);

// Item names the character, weapon and player code compare by checksum.
enum world_item_checksum_id {
  ITEM_PROPANE_TANK,
  ITEM_HYDROGEN_TANK,
  ITEM_THERMOBARIC_ROCKETS,
  ITEM_RPG_LAUNCHER,
  ITEM_HYDROGEN_TANKS,
  ITEM_THERMOBARIC_ROCKET,
  ITEM_MULTI_ROCKETS,
  ITEM_VIZ_PISTOL,
  ITEM_UPGRADES,
  ITEM_CHECKSUM_COUNT
};
checksum_stri world_item_checksum(world_item_checksum_id id);
