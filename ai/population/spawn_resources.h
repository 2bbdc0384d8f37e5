#pragma once
// Spawn resources: how a mission or a zone splits the memory for spawnable types: how many
// characters of each team the world population may keep, and which spawn groups must be kept in
// memory with how many of their types each. Read from "spawn_resource.xtbl" and a content
// package's copy into a pool of 44 records found by name; "Default" always exists and reserves
// nothing, and callers use it for an unknown or missing name.
//
// A record that enters the index keeps its populations summing to at most 16, that sum plus its
// character reservations at most 16, and its vehicle reservations at most 7. An element that
// fails these leaves the record it would have filled as it was. A package entry named like a base
// resource refills it while the package is mounted; at unmount the base contents come back.

#include <cstdint>

#include "base/bounded_array.h"

struct spawn_group_human;
struct spawn_group_vehicle;
struct table_problems;
struct xml_node;

constexpr int SPAWN_RESOURCES_MAX = 44;
constexpr int SPAWN_RESOURCE_NPC_ENTRIES = 16;
constexpr int SPAWN_RESOURCE_VEHICLE_ENTRIES = 7;
constexpr int SPAWN_RESOURCE_TEAMS = 4;
constexpr int SPAWN_RESOURCE_HUMANS_MAX = 16;
constexpr int SPAWN_RESOURCE_VEHICLES_MAX = 7;
constexpr int SPAWN_RESOURCE_STRINGS_SIZE = 512;
constexpr const char* SPAWN_RESOURCE_TABLE = "spawn_resource.xtbl";
constexpr const char* SPAWN_RESOURCE_DEFAULT = "Default";

struct spawn_resource_npc {
  const spawn_group_human* group = nullptr;
  int32_t reservation_count = 0;
};
struct spawn_resource_vehicle {
  const spawn_group_vehicle* group = nullptr;
  int32_t reservation_count = 0;
};

struct spawn_resource_entry {
  const char* name = nullptr;
  int32_t population[SPAWN_RESOURCE_TEAMS] = {};  // by team; team 2 always 0
  spawn_resource_npc npc_entries[SPAWN_RESOURCE_NPC_ENTRIES];
  int32_t npc_count = 0;
  spawn_resource_vehicle vehicle_entries[SPAWN_RESOURCE_VEHICLE_ENTRIES];
  int32_t vehicle_count = 0;
  uint8_t from_package = 0;
};

// Start-up: the pool, names and index emptied, "Default" made, the base table read. False only
// for a damaged file.
bool spawn_resources_load();
// One table from its file (package -1: the base table).
bool spawn_resource_load_table(int package);
// The same from a parsed table; the elements that filled a record. A refused element is noted in
// `problems` when given.
int spawn_resource_read(const xml_node* table, int package, table_problems* problems = nullptr);
// The package's records go; base records it refilled get their base contents back.
void spawn_resources_unload_package();
// Empties everything (pool, names, index, the base copies); "Default" is gone too.
void spawn_resources_clear();

const spawn_resource_entry* spawn_resource_find(const char* name);
// "Default", or null before the first load.
const spawn_resource_entry* spawn_resource_default();
// The record of the name, or the default one.
const spawn_resource_entry* spawn_resource_find_or_default(const char* name);
int spawn_resources_used();

bool spawn_resource_table_check(const xml_node* table, const char* label);
