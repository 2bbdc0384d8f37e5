#pragma once
// vehicle_cover.xtbl: the places around a vehicle where a character takes cover, one "Chassis"
// record per vehicle mesh with up to ten "Cover_Node" elements. Entries come from a pool of 163,
// each with its own ten nodes; a vehicle record finds its entry by mesh name. Entries are taken,
// returned and searched under the pool's lock.

#include <cstdint>

#include "base/bounded_array.h"
#include "base/locked_pool.h"
#include "base/sync.h"
#include "base/vector.h"

class string_pool;
struct table_problems;
struct xml_node;

constexpr const char* VEHICLE_COVER_FILE = "vehicle_cover.xtbl";
constexpr int VEHICLE_COVER_MAX = 163;
constexpr int VEHICLE_COVER_NODE_MAX = 10;
// Entries of a content package's table remembered for its unloading.
constexpr int VEHICLE_COVER_PACKAGE_MAX = 5;

// `vehicle_cover_node::flags`.
constexpr uint16_t VEHICLE_COVER_NODE = 0x0040;  // always set
constexpr uint16_t VEHICLE_COVER_CROUCHING = 0x0080;
constexpr uint16_t VEHICLE_COVER_FIRE_POPUP = 0x0100;
constexpr uint16_t VEHICLE_COVER_FIRE_LEFT = 0x0200;
constexpr uint16_t VEHICLE_COVER_FIRE_RIGHT = 0x0400;

struct vehicle_cover_node {
  vector3 offset;     // relative to the vehicle
  vector3 direction;  // the unit axis the cover faces
  uint16_t flags = VEHICLE_COVER_NODE;
  float def_left = 0.0f;
  float def_right = 0.0f;
  float off_left = 0.0f;
  float off_right = 0.0f;
};

struct vehicle_cover_info {
  vehicle_cover_node node_storage[VEHICLE_COVER_NODE_MAX];
  const char* mesh_name = nullptr;  // interned, extension ".ccar_pc"
  fixed_array<vehicle_cover_node> nodes{node_storage, VEHICLE_COVER_NODE_MAX, 0};
};

struct vehicle_cover_pool {
  vehicle_cover_pool();
  ~vehicle_cover_pool();
  vehicle_cover_pool(const vehicle_cover_pool&) = delete;
  vehicle_cover_pool& operator=(const vehicle_cover_pool&) = delete;

  locked_pool_of<vehicle_cover_info, VEHICLE_COVER_MAX> entries{"vehicle cover"};
  critical_section lock;
  // The entries of the content package loaded last, returned when it unloads.
  vehicle_cover_info* package_entries[VEHICLE_COVER_PACKAGE_MAX] = {};
  int package_count = 0;
};

// Takes a free entry (mesh name cleared, no nodes); null when every entry is in use.
vehicle_cover_info* vehicle_cover_alloc(vehicle_cover_pool* pool);
// Returns one entry to the pool.
void vehicle_cover_free(vehicle_cover_pool* pool, vehicle_cover_info* entry);
// Returns every used entry to the pool (the package list is forgotten too).
void vehicle_cover_pool_clear(vehicle_cover_pool* pool);
// Returns the entries of the package list and empties it.
void vehicle_cover_package_release(vehicle_cover_pool* pool);
// The first used entry whose mesh name equals `mesh_name` (any case); null when none.
const vehicle_cover_info* vehicle_cover_find(vehicle_cover_pool* pool, const char* mesh_name);

// Fills an entry from a "Chassis" element; its mesh name is interned in `names`. False, naming the
// record, when "Mesh_Name" is missing or has 32 characters or more, or "Cover_Nodes" is missing. A
// node with a missing field or an "Orientation" other than "forwards", "backwards", "to the left"
// or "to the right" is skipped (noted); nodes past the tenth are not read.
bool vehicle_cover_parse(const xml_node* element, vehicle_cover_info* entry, string_pool* names,
                         table_problems* problems);

// -1: vehicle_cover.xtbl, the pool emptied first; 0 or more: that package's "dlcNN_" table,
// appended, its first five entries remembered. False when the table cannot be opened. A refused
// record returns its entry; with the pool full a record is skipped with a message.
bool vehicle_cover_table_load(int package, vehicle_cover_pool* pool, string_pool* names, table_problems* problems);
// The same from a parsed table.
bool vehicle_cover_table_read(const xml_node* table, int package, vehicle_cover_pool* pool, string_pool* names,
                              table_problems* problems);
