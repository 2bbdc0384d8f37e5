#pragma once
// What each district's streets hold: the ambient spawn info records of "ambient_spawn_info.xtbl"
// (and a content package's copy), the record of the district the player stands in, and the target
// numbers of ambient pedestrians and cars by alert level, day or night and density. A mission may
// lock the numbers to an alert and density level of its choice.

#include <cstdint>

#include "base/bounded_array.h"

struct character_info;
struct spawn_group_human;
struct spawn_group_vehicle;
struct table_problems;
struct xml_node;

constexpr int AMBIENT_SPAWN_INFO_MAX = 64;
constexpr int AMBIENT_SPAWN_INFO_PACKAGE_MAX = 8;
constexpr int AMBIENT_SPAWN_INFO_STRINGS = 1024;
constexpr int AMBIENT_DENSITY_LEVELS = 4;
constexpr int AMBIENT_ALERT_LEVELS = 4;
constexpr int AMBIENT_SHARED_KINDS_MAX = 256;
constexpr const char* AMBIENT_SPAWN_INFO_FILE = "ambient_spawn_info.xtbl";

// flags.
constexpr uint8_t AMBIENT_PEDS_ENABLED = 0x01;
constexpr uint8_t AMBIENT_VEHICLES_ENABLED = 0x02;

struct ambient_spawn_info {
  const char* name = nullptr;  // in the "Ambient Spawn Info Pool"
  const spawn_group_human* npc_spawn_group = nullptr;
  const spawn_group_vehicle* vehicle_spawn_group = nullptr;
  int32_t ped_density = 0;
  int32_t night_ped_density = 0;
  int32_t veh_density = 0;
  int32_t night_veh_density = 0;
  int32_t default_behavior = -1;
  uint8_t flags = 0;
};

// "None" 0, "Low" 1, "Medium" 2, "High" 3 (any case); any other text 0.
int ambient_density_from_name(const char* text);

// Reads the table (content -1: the base table; otherwise its "dlc%02d_" copy when it exists). False
// only for a damaged table.
bool ambient_spawn_info_load(int content);
// The same from a parsed table (null: none); the number of records kept. Records without a name
// and records beyond the list's room are dropped (noted in `problems` when given), as are the
// densities and groups the table check finds suspect.
int ambient_spawn_info_read(const xml_node* table, int content, table_problems* problems = nullptr);
void ambient_spawn_info_clear();
// The package's list is in use while a package is in play and its list is not empty.
void ambient_spawn_info_set_package(int content);
int ambient_spawn_info_count();
const ambient_spawn_info* ambient_spawn_info_at(int index);

const ambient_spawn_info* ambient_spawn_info_find(const char* name);
// The record of the district of the zone the player stands in; null without a player, a loaded
// zone there or a district record naming one.
const ambient_spawn_info* ambient_spawn_info_current();

int ambient_ped_target(const ambient_spawn_info* record);
int ambient_vehicle_target(const ambient_spawn_info* record);
// The pedestrians allowed in one spawn direction: max(1, ceil(target / 4)).
int ambient_ped_quota(const ambient_spawn_info* record);
// The cell of a kind's table (pedestrians or vehicles), 0 outside it.
int ambient_target_cell(bool vehicles, int alert, int density);

// The mission locks (-1 unlocked); reset at world load and by the mission clean-up.
void ambient_spawn_lock_peds(int alert, int density);
void ambient_spawn_lock_vehicles(int alert, int density);
void ambient_spawn_locks_reset();

// The human kinds in every human group the active records name (world load).
void ambient_spawn_types_collect();
const fixed_array<const character_info*>& ambient_shared_kinds();

// The table check of `zvktool xtbl check`.
bool ambient_spawn_info_check(const xml_node* table, const char* label);
bool ambient_spawn_info_check_register();
