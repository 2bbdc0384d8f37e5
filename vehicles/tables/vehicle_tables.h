#pragma once
// The program's vehicle tables: the fixed array of 163 vehicle records every vehicle points into
// (a reload rewrites them in place, so a pointer stays valid), the 16 group records, the defaults,
// the cover pool and the tyre effects, with the order they load in at start-up, on a reload and for
// a content package, and the lookups other modules find a record with.

#include <cstddef>
#include <cstdint>

#include "vehicles/tables/vehicle_info.h"

class object;
struct vehicle_cover_pool;
struct vehicle_wheel_surface_effects;
struct xml_node;

// Characters of the message vehicle_info_find_fuzzy lists its candidates in.
constexpr size_t VEHICLE_FUZZY_MESSAGE_SIZE = 50;
// Bytes of a display name saved across a reload.
constexpr size_t VEHICLE_DISPLAY_NAME_SAVE = 33;
// Mount and rig strings of a content package's vehicles, dropped when it unloads.
constexpr size_t VEHICLE_PACKAGE_STRING_SIZE = 4096;

struct vehicle_info_list {
  const vehicle_info* items[VEHICLE_INFO_MAX];
  int count = 0;
};

// The records; `vehicle_table_count` of them are in use.
vehicle_info* vehicle_table_records();
int vehicle_table_count();
const vehicle_info* vehicle_info_at(int index);      // null outside the table
int vehicle_info_index(const vehicle_info* record);  // -1 for a pointer outside the table
const vehicle_info* vehicle_group_at(int index);
int vehicle_group_count();
vehicle_cover_pool& vehicle_table_covers();
const vehicle_wheel_surface_effects& vehicle_table_surface_effects();
// Empties every table, the pools and the caches (start of a run, tests).
void vehicle_tables_clear();

// Each reads the table from a parsed file; the load forms open the file (false when it cannot be
// opened).
bool vehicle_table_defaults_read(const xml_node* table);
// Reads the "Vehicle_Group" records; false at a 17th group (named in the message) or a group the
// parser refuses.
bool vehicle_groups_read(const xml_node* table);
bool vehicle_groups_load();
// Reads the "Vehicle" records (package -1: the base table). A record with the name of one in the
// table replaces its values, keeping its spawn resource and stream container; a new one is
// appended, and a 164th is refused with a message naming it. A refused record is skipped.
bool vehicles_table_read(const xml_node* table, int package);
bool vehicles_table_load(int package);
// Each record without cover takes the cover of the first record of its family that has one.
void vehicle_info_share_family_cover();
// The whole load in its order; the live vehicles' record pointers in `live` (count `live_count`)
// are bound again by their display name (see the .cpp for duplicates and names that vanished).
bool vehicle_tables_reload(const vehicle_info** live, int live_count);
// The same around another load (the tables read from text): names saved, `load`, spawn resources,
// rebinding. The result of `load`.
bool vehicle_tables_reload_with(const vehicle_info** live, int live_count, bool (*load)());
// A content package's tables (package -1: the base tables without the start of a reload).
bool vehicle_tables_load_dlc(int package);
// `spawn_resource_index` of every record from its stream container (-1 without one).
void vehicle_spawn_resources_update();

// The start-up step: the interaction table, then the reload. Missing or refused tables are said
// and the game runs without vehicles.
bool vehicle_tables_startup_step();

// The package hooks of the gameplay hub: a package with its own vehicles.xtbl adds its interaction
// records, cover entries and vehicles; unloading it gives them back and restores base records it
// replaced.
bool vehicle_tables_package_load(int package);
bool vehicle_tables_package_unload(int package);
// The package whose vehicles are loaded, -1 none.
int vehicle_tables_active_package();
// Adds the tables' start-up load and the package hooks to the gameplay hub.
bool vehicle_tables_hooks_register();

// Lookups (names any case).
int vehicle_info_index_by_name(const char* name);
const vehicle_info* vehicle_info_find(const char* name);
int vehicle_info_index_by_display_name(const char* text);
// Every record of `family` in table order (resident ones only when asked); false for the null
// family (the list empty) or an empty result.
bool vehicle_family_list(vehicle_info_list* list, const char* family, bool resident_only);
// A record for a loose name: by family or display name first, then by row name; several
// candidates are listed in `message` (VEHICLE_FUZZY_MESSAGE_SIZE bytes).
const vehicle_info* vehicle_info_find_fuzzy(const char* text, char* message);

// Vehicle kinds of a record.
bool vehicle_is_tank(const vehicle_info* record);
// One of the record's mounts carries a turret whose weapon is of the class "thrown_mine".
bool vehicle_has_mine_turret(const vehicle_info* record);
bool vehicle_is_caravan_bus(const vehicle_info* record);
bool vehicle_is_apc(const vehicle_info* record);
bool vehicle_is_min_jetter(const vehicle_info* record);
bool vehicle_is_raider(const vehicle_info* record);
// True while a mission runs, the scripts asked to keep player vehicles and the local player
// drives the vehicle (`driver_handle`).
bool vehicle_is_kept_player_vehicle(uint32_t driver_handle);
// An object filter for queries around a vehicle: false for `excluded` and every object below it,
// for objects of type 0 and for what the character controller pushes aside.
bool object_outside_ancestry_filter(const object* candidate, const object* excluded);
