#pragma once
// vehicle_interactions.xtbl: the boarding graph of each vehicle kind, one "Vehicle" record of
// waypoints (seats, entry and exit nodes) and the transitions between them with their door and
// animation steps. Records live in one arena filled front to back (the record array first, with
// three spare records for a content package, then each record's waypoints, transitions and their
// interactions); their names live in the table's own string pool. A package's records are dropped
// again by rolling the arena and the pool back to what they were before it loaded.

#include <cstddef>
#include <cstdint>

#include "base/string_pool.h"

struct table_problems;
struct xml_node;

constexpr const char* VEHICLE_INTERACTIONS_FILE = "vehicle_interactions.xtbl";
constexpr size_t VEHICLE_INTERACTION_ARENA_SIZE = 65536;
constexpr size_t VEHICLE_INTERACTION_STRINGS_SIZE = 8192;
// Records a content package may add past the base table's.
constexpr int VEHICLE_INTERACTION_PACKAGE_MAX = 3;
// Waypoints of one record: a vehicle keeps one use byte per waypoint and has room for 44.
constexpr int VEHICLE_INTERACTION_WAYPOINT_MAX = 44;
// Interactions of one transition: the count is a signed byte.
constexpr int VEHICLE_INTERACTION_STEP_MAX = 127;

// `vehicle_interaction_info::flags`.
constexpr uint8_t VEHICLE_INTERACTION_PARTS_RESOLVED = 0x01;
constexpr uint8_t VEHICLE_INTERACTION_PROMPT_AT_ENTRY = 0x02;

// Node types: the low four bits of `vehicle_interaction_waypoint::node_flags`.
enum vehicle_node_type : uint8_t {
  VEHICLE_NODE_PLAIN = 0,
  VEHICLE_NODE_SEAT = 1,
  VEHICLE_NODE_ENTER = 2,
  VEHICLE_NODE_EXIT = 3,
  VEHICLE_NODE_EXIT_MOVING = 4,
  VEHICLE_NODE_EXIT_MOVING_REVERSE = 5,
  VEHICLE_NODE_EXIT_UPSIDE_DOWN = 6,
  VEHICLE_NODE_EXIT_ONSIDE_RIGHT = 7,
  VEHICLE_NODE_EXIT_ONSIDE_LEFT = 8,
  VEHICLE_NODE_EXIT_DIVE = 9,
  VEHICLE_NODE_EXIT_CORPSE = 10,
};
constexpr uint8_t VEHICLE_NODE_TYPE_MASK = 0x0F;
constexpr uint8_t VEHICLE_NODE_SHORT_RANGE = 0x10;
constexpr uint8_t VEHICLE_NODE_RESTRICT_VERTICAL = 0x20;
constexpr uint8_t VEHICLE_NODE_LAST_CHOICE = 0x40;
constexpr uint8_t VEHICLE_NODE_EJECT_ON_EXPLOSION = 0x80;

constexpr int VEHICLE_SEAT_NAME_COUNT = 11;
extern const char* const VEHICLE_SEAT_NAMES[VEHICLE_SEAT_NAME_COUNT];  // "driver", "passenger_1" ..
constexpr int VEHICLE_INTERACTION_ACTION_COUNT = 8;
extern const char* const VEHICLE_INTERACTION_ACTION_NAMES[VEHICLE_INTERACTION_ACTION_COUNT];
// "Enter Node" .. "Exit Corpse": node types 2 .. 10.
constexpr int VEHICLE_NODE_TYPE_NAME_COUNT = 9;
extern const char* const VEHICLE_NODE_TYPE_NAMES[VEHICLE_NODE_TYPE_NAME_COUNT];

struct vehicle_interaction_waypoint {
  const char* name;
  float position[3];             // in the vehicle's space
  float heading;                 // degrees about the vehicle's up axis
  int32_t seat;                  // -1: none
  const char* parent_component;  // null: none
  int32_t component_index;       // -1 until a vehicle of this kind streams its model in
  uint8_t node_flags;
};

struct transition_interaction {
  int32_t action;       // VEHICLE_INTERACTION_ACTION_NAMES index, 0 for an unknown text
  int32_t anim_action;  // -1 unknown
  int32_t anim_state;   // -1 unknown
};

struct vehicle_interaction_transition {
  int8_t from;  // waypoint indices, -1 when no waypoint has the name
  int8_t to;
  const char* door;  // null: no door
  int8_t door_part;  // -1 until resolved against the model
  int32_t door_open_foley;
  int32_t door_close_foley;
  int8_t interaction_count;
  transition_interaction* interactions;
};

struct vehicle_interaction_info {
  const char* name;
  uint8_t flags;
  int32_t anim_set;  // -1 unknown
  int32_t waypoint_count;
  vehicle_interaction_waypoint* waypoints;
  int32_t transition_count;
  vehicle_interaction_transition* transitions;
  int32_t seat_count;  // one more than the highest seat a waypoint names
};

struct vehicle_interaction_table {
  unsigned char* arena = nullptr;
  size_t arena_size = 0;
  size_t used = 0;  // bytes of the arena in use
  vehicle_interaction_info* records = nullptr;
  int count = 0;
  int capacity = 0;  // records the reserved array holds
  string_pool strings;
  // The fill state before the package loaded last.
  bool package_loaded = false;
  int saved_count = 0;
  size_t saved_used = 0;
};

// Uses the two buffers from now on and empties the table.
void vehicle_interactions_attach(vehicle_interaction_table* table, void* arena, size_t arena_size, void* strings,
                                 size_t strings_size);
// Reads a parsed table: `package` -1 fills the emptied table, else appends at most three records.
// Records the table cannot hold (a full arena, more than 44 waypoints, a package's fourth record)
// are refused with a message naming them and noted; the ones before stay. False when a record was
// refused or a required element was missing.
bool vehicle_interactions_read(vehicle_interaction_table* table, const xml_node* root, int package,
                               table_problems* problems);
// Opens vehicle_interactions.xtbl (-1) or its "dlcNN_" variant and reads it; a missing file
// leaves the table as it was.
bool vehicle_interactions_parse(vehicle_interaction_table* table, int package, table_problems* problems);
// The base table: empties the table first.
bool vehicle_interactions_load(vehicle_interaction_table* table);
// Remembers the count, the bytes used and the pool's mark for the package about to load (a package
// still loaded is rolled back first).
void vehicle_interactions_mark(vehicle_interaction_table* table);
// A package's table: vehicle_interactions_mark, then reads it.
bool vehicle_interactions_load_dlc(vehicle_interaction_table* table, int package);
// Rolls the table back to what it was before the last package loaded (nothing without one).
void vehicle_interactions_unload_dlc(vehicle_interaction_table* table);
// The first record whose name equals `name` (any case), null when none.
const vehicle_interaction_info* vehicle_interaction_find_in(const vehicle_interaction_table* table, const char* name);

// The program's table, in static memory of its own (attached on first use).
vehicle_interaction_table& vehicle_interactions();
// vehicle_interaction_find_in over the program's table: the vehicle parser's lookup.
const vehicle_interaction_info* vehicle_interaction_find(const char* name);
