/*
 * Turns names into numbers and checksums, and map element numbers back into names. The constant
 * arrays are the source; the first call that needs derived data builds one shared instance, which
 * loads the pair arrays into look-up tables and hashes the team, map element and item names. After
 * that the data is read-only, and a query is an index, a slot search or a short scan. Array
 * positions must follow the header's enums and element numbers, since no key ties a row to its id.
 */
#include "world/name_tables.h"

namespace {

using pair = str_value_table::pair;

// Each value is a separate bit, so flags combine by OR: casts_shadows with show_on_map is 0x1 |
// 0x4 = 0x5. The null name ends the list; insert_pairs is given only a pointer, so every pair
// array here needs that last row.
const pair CHUNK_FLAGS[] = {{"casts_shadows", 0x1},
                            {"regenerate", 0x2},
                            {"show_on_map", 0x4},
                            {"force_dynamic", 0x8},
                            {"disable_collapse_effect", 0x10},
                            {"casts_drop_shadows", 0x20},
                            {"regrow_on_stream", 0x40},
                            {"inherit_damage_pct", 0x80},
                            {"invulnerable", 0x100},
                            {"plume_on_death", 0x200},
                            {"one_of_many", 0x400},
                            {"mining", 0x800},
                            {"supply_crate", 0x1000},
                            {"touch_terrain", 0x2000},
                            {"kiosk", 0x4000},
                            {"propaganda", 0x8000},
                            {"no_cover", 0x10000},
                            {"world_anchor", 0x20000},
                            {"dynamic_link", 0x40000},
                            {"building", 0x80000},
                            {"child_gives_control", 0x100000},
                            {nullptr, 0}};
const pair BUILDING_TYPES[] = {{"Communications", 0x1}, {"Player_Base", 0x2},  {"House", 0x4},    {"Raid", 0x8},
                               {"Bridge", 0x10},        {"Force_Field", 0x20}, {"Dynamic", 0x40}, {nullptr, 0}};
const pair SALVAGE_MATERIALS[] = {{"metal", 0}, {"ore", 1}, {"chemical", 2}, {nullptr, 0}};
// Values are not row positions: they run from 0 to 16, then jump to 22, so "road bridge" sits in
// the eighteenth row yet means 22.
const pair NAVPOINT_TYPES[] = {{"ground", 0},
                               {"patrol", 1},
                               {"pedestrian", 2},
                               {"floating", 3},
                               {"supply dropoff", 4},
                               {"road", 5},
                               {"road jump", 6},
                               {"road jump dest", 7},
                               {"road jump start", 8},
                               {"road checkpoint", 9},
                               {"path", 10},
                               {"transition", 11},
                               {"ladder transition", 12},
                               {"ladder", 13},
                               {"stairs", 14},
                               {"transition jump", 15},
                               {"transition leap over", 16},
                               {"road bridge", 22},
                               {"path door", 23},
                               {"transition door", 24},
                               {nullptr, 0}};
const pair DUMMY_TYPES[] = {{"None", 0},        {"Demolition", 1},  {"Smoke Plume", 2},       {"Reinforced_Fence", 3},
                            {"Barricade", 4},   {"Rally", 5},       {"Air Bomb", 6},          {"Cutscene", 7},
                            {"Demo Master", 8}, {"VRail Spawn", 9}, {"Tech Reponse Pos", 10}, {nullptr, 0}};
const pair BOUNDING_BOX_TYPES[] = {{"None", 0}, {"GPS Target", 1}, {nullptr, 0}};
const pair CONVOY_ROLES[] = {
    {"Target", 0}, {"Defender", 1}, {"Break and Attack", 2}, {"On-Foot Escort", 3}, {nullptr, 0}};
const pair CONVOY_TYPES[] = {{"Capture", 0}, {"Destroy", 1}, {"Mission", 2}, {nullptr, 0}};
const pair LIGHT_TYPES[] = {{"omni", 0}, {"spot", 2}, {nullptr, 0}};
const pair LIGHT_FLAGS[] = {{"daytime", 1}, {"nighttime", 2}, {"use_clipping", 4}, {nullptr, 0}};
const pair TRIGGER_REGION_FLAGS[] = {{"not_in_mission", 1}, {"not_in_activity", 2}, {nullptr, 0}};

// Indexed by world_name_table_id, so the order must match that enum: NAMES_LIGHT_TYPES is 8 and
// LIGHT_TYPES stands at index 8. The compiler rejects too many entries but fills a short list with
// null pointers, and two swapped rows go unnoticed until look-ups answer wrongly.
const pair* const PAIRS[NAMES_TABLE_COUNT] = {
    CHUNK_FLAGS,  BUILDING_TYPES, SALVAGE_MATERIALS, NAVPOINT_TYPES, DUMMY_TYPES,          BOUNDING_BOX_TYPES,
    CONVOY_ROLES, CONVOY_TYPES,   LIGHT_TYPES,       LIGHT_FLAGS,    TRIGGER_REGION_FLAGS,
};

// The position is the element number, counted from 0: MAP_ELEMENT_AMMO_BOX is 13. Inserting a name
// in the middle renumbers every later element.
const char* const MAP_ELEMENTS[MAP_ELEMENT_COUNT] = {
    "MAP_ELEMENT_STAR_RED_ICON",
    "MAP_ELEMENT_STAR_BLUE_ICON",
    "MAP_ELEMENT_STAR_GREEN_ICON",
    "MAP_ELEMENT_STAR_WHITE_ICON",
    "MAP_ELEMENT_CIRCLE_BLUE_ICON",
    "MAP_ELEMENT_CIRCLE_BLUE_1_ICON",
    "MAP_ELEMENT_CIRCLE_BLUE_2_ICON",
    "MAP_ELEMENT_CIRCLE_BLUE_3_ICON",
    "MAP_ELEMENT_CIRCLE_BLUE_4_ICON",
    "MAP_ELEMENT_CIRCLE_VIOLET_1_ICON",
    "MAP_ELEMENT_CIRCLE_VIOLET_2_ICON",
    "MAP_ELEMENT_CIRCLE_VIOLET_3_ICON",
    "MAP_ELEMENT_CIRCLE_VIOLET_4_ICON",
    "MAP_ELEMENT_AMMO_BOX",
    "MAP_ELEMENT_CONVOY_ICON",
    "MAP_ELEMENT_CONVOY_CAPTURE_ICON",
    "MAP_ELEMENT_RIDING_SHOTGUN",
    "MAP_ELEMENT_AREA_DEFENSE",
    "MAP_ELEMENT_COURIER_ICON",
    "MAP_ELEMENT_RAID_ICON",
    "MAP_ELEMENT_RAID_ICON_ALWAYS_SHOW",
    "MAP_ELEMENT_DEF_RAID_ICON",
    "MAP_ELEMENT_BASE_ICON",
    "MAP_ELEMENT_HOUSE_ICON",
    "MAP_ELEMENT_HOUSE_ICON_ALWAYS_SHOW",
    "MAP_ELEMENT_DEMOLITIONS_MASTER",
    "MAP_ELEMENT_KORRID_EXPRESS",
    "MAP_ELEMENT_GENERIC_ACTIVITY",
    "MAP_ELEMENT_ARROW_ICON",
    "MAP_ELEMENT_CIRCLE_FILLED_OUTLINE",
    "MAP_ELEMENT_CONVOY_END_POINT",
    "MAP_ELEMENT_KORID_EXP_END_POINT",
    "MAP_ELEMENT_MISSION_START",
    "MAP_ELEMENT_TARGET",
    "MAP_ELEMENT_TARGET_PRIORITY_1",
    "MAP_ELEMENT_TARGET_PRIORITY_2",
    "MAP_ELEMENT_TARGET_PRIORITY_3",
    "MAP_ELEMENT_TARGET_PRIORITY_4",
    "MAP_ELEMENT_SAFE_HOUSE",
    "MAP_ELEMENT_DIRECTIONAL_ARROW",
    "MAP_ELEMENT_MISSION_OBJECTIVE",
    "MAP_ELEMENT_MISSION_OBJECTIVE_UP",
    "MAP_ELEMENT_MISSION_OBJECTIVE_DOWN",
    "MAP_ELEMENT_TANK_ICON",
    "MAP_ELEMENT_FLAG_ICON",
    "MAP_ELEMENT_KOTH_KORRID",
    "MAP_ELEMENT_KOTH_VIZ",
    "MAP_ELEMENT_KOTH_NEUTRAL",
    "MAP_ELEMENT_CARBOMB",
    "MAP_ELEMENT_BLIP",
    "MAP_ELEMENT_BLIP_HUMAN",
    "MAP_ELEMENT_PLAYER",
    "MAP_ELEMENT_STRUCTURE_VIZ",
    "MAP_ELEMENT_VEHICLE",
    "MAP_ELEMENT_IMPORTANCE_MEDIUM",
    "MAP_ELEMENT_IMPORTANCE_HIGH",
    "MAP_ELEMENT_NORTH",
    "MAP_ELEMENT_RING_ICON",
    nullptr,  // the 59th element has no name yet
};

const char* const ITEMS[ITEM_CHECKSUM_COUNT] = {
    "propane_tank",       "hydrogen_tank", "thermobaric_rockets", "rpg_launcher", "Hydrogen_Tanks",
    "Thermobaric_Rocket", "Multi_Rockets", "viz_pistol",          "upgrades",
};

struct checksums {
  str_value_table tables[NAMES_TABLE_COUNT];
  // Rows pair up by team: team t has rows 2t and 2t + 1, so team 2 is at 4 and 5. The checksums
  // start empty and the constructor fills them.
  team_name_entry teams[TEAM_NAME_ENTRIES] = {
      {"Korid", {}, 0},    {"MENU_KORRID", {}, 0},   {"VIZ", {}, 1},      {"MENU_VIZ", {}, 1},
      {"Civilian", {}, 2}, {"MENU_CIVILIAN", {}, 2}, {"Vururedo", {}, 3}, {"MENU_VURUREDO", {}, 3},
  };
  checksum_stri map_elements[MAP_ELEMENT_COUNT];
  checksum_stri items[ITEM_CHECKSUM_COUNT];

  checksums() {
    for (int i = 0; i < NAMES_TABLE_COUNT; ++i)
      if (!tables[i].insert_pairs(PAIRS[i])) debug_printf("world name tables: %s\n", thread_scratch_text());
    for (team_name_entry& team : teams) team.checksum = checksum_stri(team.name);
    // The last element passes a null name; its checksum is the header's 0, which
    // map_element_from_checksum refuses to look up.
    for (int i = 0; i < MAP_ELEMENT_COUNT; ++i) map_elements[i] = checksum_stri(MAP_ELEMENTS[i]);
    for (int i = 0; i < ITEM_CHECKSUM_COUNT; ++i) items[i] = checksum_stri(ITEMS[i]);
  }
};

// Built on the first call, exactly once even if several threads arrive together, as C++ guarantees
// for a local static. Later calls share that instance, so the references and pointers given out
// below point into storage that is not rebuilt.
const checksums& tables() {
  static const checksums instance;
  return instance;
}

}  // namespace

const str_value_table& world_name_table(world_name_table_id id) { return tables().tables[id]; }

// A miss leaves *value untouched, so callers must test the result: "omni" is legitimately 0, and a
// zero alone cannot tell a hit from a miss.
bool world_name_value(world_name_table_id id, const char* name, uint32_t* value) {
  const str_value_table& table = tables().tables[id];
  uint32_t slot = table.find_slot(name);
  if (slot == str_value_table::NONE) return false;
  *value = table.value(slot);
  return true;
}

const team_name_entry* team_name_table() { return tables().teams; }

// Null means either a number outside 0 to 58 or element 58 itself, which has no name.
const char* map_element_name(int element) {
  return element >= 0 && element < MAP_ELEMENT_COUNT ? MAP_ELEMENTS[element] : nullptr;
}

checksum_stri map_element_checksum(int element) {
  return element >= 0 && element < MAP_ELEMENT_COUNT ? tables().map_elements[element] : checksum_stri();
}

// Scans in element order, so the lowest number wins if two checksums are equal. Zero is turned
// away first; otherwise it would match the unnamed element and return 58 instead of -1.
int map_element_from_checksum(checksum_stri checksum) {
  if (checksum.value == 0) return -1;
  for (int i = 0; i < MAP_ELEMENT_COUNT; ++i)
    if (tables().map_elements[i] == checksum) return i;
  return -1;
}

checksum_stri world_item_checksum(world_item_checksum_id id) { return tables().items[id]; }
