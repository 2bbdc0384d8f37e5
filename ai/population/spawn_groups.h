#pragma once
// Spawn groups: named lists of character types ("spawn_group_human.xtbl") or vehicle types
// ("spawn_group_vehicle.xtbl") from which squads, ambient people and traffic draw their members.
// A content package adds groups from its own copies of both tables; they go when it is unmounted.
// Each team 0..3 has a default human and vehicle group: a mounted package's group whose name holds
// "default", else the base group of the team's fallback name. Holders that may outlive a package
// keep a group's name checksum or name and look the group up again.

#include <cstdint>

#include "base/bounded_array.h"

struct character_info;
struct vehicle_info;
struct xml_node;

constexpr int SPAWN_GROUP_HUMAN_MAX = 64;
constexpr int SPAWN_GROUP_VEHICLE_MAX = 136;
constexpr int SPAWN_GROUP_STRINGS_SIZE = 3584;
constexpr int SPAWN_GROUP_MEMBERS_MAX = 256;
constexpr int SPAWN_GROUP_PACKAGE_HUMAN_MAX = 22;
constexpr int SPAWN_GROUP_PACKAGE_VEHICLE_MAX = 32;
constexpr int SPAWN_GROUP_TEAMS = 4;
constexpr const char* SPAWN_GROUP_HUMAN_FILE = "spawn_group_human.xtbl";
constexpr const char* SPAWN_GROUP_VEHICLE_FILE = "spawn_group_vehicle.xtbl";

struct spawn_group_human {
  const char* name = nullptr;
  fixed_array<const character_info*> members;
  uint32_t name_checksum = 0;
  bool single_team = true;
  const character_info* storage[SPAWN_GROUP_MEMBERS_MAX] = {};
};

struct spawn_group_vehicle {
  const char* name = nullptr;
  fixed_array<const vehicle_info*> members;
  uint32_t name_checksum = 0;
  const vehicle_info* storage[SPAWN_GROUP_MEMBERS_MAX] = {};
};

// How a group finds its member types by name; the defaults use the character and vehicle tables.
struct spawn_group_sources {
  const character_info* (*human_find)(const char* name);
  const vehicle_info* (*vehicle_find)(const char* name);
};
spawn_group_sources& spawn_group_sources_get();
void spawn_group_sources_reset();

// Start-up load: empties the names, clears the fallback slots, loads both base tables, then
// resolves the fallback defaults. False when a table is damaged.
bool spawn_groups_load();
// One table from its file (package -1: the base table, which empties the pool first).
bool spawn_group_human_load_table(int package);
bool spawn_group_vehicle_load_table(int package);
// The same from a parsed table; the number of groups kept. A group refused (no name, list or
// member) or one that lists more than 256 types is noted in `problems` when given.
struct table_problems;
int spawn_group_human_read(const xml_node* table, int package, table_problems* problems = nullptr);
int spawn_group_vehicle_read(const xml_node* table, int package, table_problems* problems = nullptr);
// Resolves the fallback defaults from the base groups' names.
void spawn_group_fallbacks_update();
void spawn_group_defaults_update();
// A package's groups: the lists are reset and the names marked before its tables; at unmount the
// groups go back to their pools, the names to the mark and the package defaults are cleared.
void spawn_groups_package_begin();
void spawn_groups_package_unload();
// Empties everything (pools, names, defaults, package lists).
void spawn_groups_clear();

const spawn_group_human* spawn_group_human_find(const char* name);
const spawn_group_vehicle* spawn_group_vehicle_find(const char* name);
const spawn_group_human* spawn_group_human_find_crc(uint32_t checksum);
const spawn_group_vehicle* spawn_group_vehicle_find_crc(uint32_t checksum);
const spawn_group_human* spawn_group_human_default(int team);
const spawn_group_vehicle* spawn_group_vehicle_default(int team);
// The team of the first member when the group is single-team and not empty, else -1.
int spawn_group_human_team(const spawn_group_human* group);
int spawn_groups_human_used();
int spawn_groups_vehicle_used();

// The table check of `zvktool xtbl check`: the groups read through the game's reader.
bool spawn_group_human_check(const xml_node* table, const char* label);
bool spawn_group_vehicle_check(const xml_node* table, const char* label);
bool spawn_groups_check_register();
