#pragma once
// The "navpoint" level object (type 10): one point of the navigation graph, linked to up to ten
// others into networks that characters walk and drive along and that patrols follow. It reads and
// writes its data, links and unlinks, numbers its network, places itself on the navigation mesh
// when its zone streams in (cell chains, a generated partner for a transition off the mesh), and
// gives the graph search its per-node step.

#include <cstdint>

#include "world/nav_hooks.h"
#include "world/object.h"

class prop_block;

constexpr uint8_t NAVPOINT_TYPE = OBJECT_TYPE_NAVPOINT;
constexpr uint16_t NAVPOINT_CAPACITY = 3272;
constexpr int NAVPOINT_LINKS_MAX = 10;
constexpr int NAVPOINT_DATA_BYTES = 28;
constexpr int32_t NAVPOINT_DATA_VERSION = 3;
constexpr int NAVPOINT_HEAP_MAX = 512;

enum navpoint_kind : uint8_t {
  NAVPOINT_GROUND = 0,
  NAVPOINT_PATROL = 1,
  NAVPOINT_PEDESTRIAN = 2,
  NAVPOINT_FLOATING = 3,
  NAVPOINT_SUPPLY_DROPOFF = 4,
  NAVPOINT_ROAD = 5,
  NAVPOINT_ROAD_JUMP = 6,
  NAVPOINT_ROAD_JUMP_DEST = 7,
  NAVPOINT_ROAD_JUMP_START = 8,
  NAVPOINT_ROAD_CHECKPOINT = 9,
  NAVPOINT_PATH = 10,
  NAVPOINT_TRANSITION = 11,
  NAVPOINT_LADDER_TRANSITION = 12,
  NAVPOINT_LADDER = 13,
  NAVPOINT_STAIRS = 14,
  NAVPOINT_TRANSITION_JUMP = 15,
  NAVPOINT_TRANSITION_LEAP_OVER = 16,
  NAVPOINT_TRANSITION_PLACED = 17,  // a transition whose partner was made on the mesh
  NAVPOINT_ROAD_BRIDGE = 22,
  NAVPOINT_PATH_DOOR = 23,
  NAVPOINT_TRANSITION_DOOR = 24,
};

// navpoint_flags.
constexpr uint8_t NAVPOINT_END = 0x01;  // exactly one link
constexpr uint8_t NAVPOINT_DONT_FOLLOW_ROAD = 0x02;
constexpr uint8_t NAVPOINT_IGNORE_LANES = 0x04;
constexpr uint8_t NAVPOINT_DOOR = 0x08;
constexpr uint8_t NAVPOINT_BRANCH = 0x10;
constexpr uint8_t NAVPOINT_BRANCH_TYPE_3 = 0x20;
constexpr uint8_t NAVPOINT_PREFERRED = 0x40;  // with NAVPOINT_BRANCH

// The type of a name ("path door" and the rest, any case), -1 for none.
int navpoint_type_from_name(const char* name);

class navpoint : public object {
 public:
  const char* get_class_name() override { return "navpoint"; }
  bool serialize_prop_block(prop_block* block, bool read) override;
  int get_save_kind() override;
  bool stream_in_out(bool in) override;
  void detach_all() override;
  void get_local_bbox(vector3* min, vector3* max) override;
  void get_world_bbox(vector3* min, vector3* max) override;
  void on_parent_event(int event) override;
  void release() override;

  int64_t nav_cell = NAV_CELL_NONE;
  navpoint* links[NAVPOINT_LINKS_MAX] = {};
  float outer_radius = 0.5f;
  float speed_limit = 10.0f;
  navpoint* route_prev = nullptr;  // also the graph search's predecessor
  navpoint* route_next = nullptr;
  float search_cost = 0.0f;
  float search_heuristic = 0.0f;
  uint32_t search_id = 0;
  uint16_t heap_index = 0;
  uint8_t search_flags = 0;  // bit 0: has predecessor data
  uint8_t blocked = 0;
  uint16_t network_id = 0;
  int16_t link_count = 0;
  uint8_t link_flags[NAVPOINT_LINKS_MAX] = {};
  uint8_t navpoint_type = NAVPOINT_GROUND;
  uint8_t navpoint_flags = 0;
  object_handle chain_next = OBJECT_HANDLE_NONE;
  // The world's changed mark: its links changed since it was read.
  bool changed = false;
  bool counted = false;       // in the loaded-navpoint count
  bool made_in_play = false;  // in the count of navpoints made during play
};

navpoint* navpoint_from_object(object* o);
navpoint* navpoint_from_handle(object_handle handle);

// Links both ways: nothing when a is a ground navpoint and b is not, when either has ten links or
// when they are linked already. With mark_changed both take the changed mark. True when linked.
bool navpoint_link(navpoint* a, navpoint* b, bool mark_changed);
void navpoint_unlink(navpoint* a, navpoint* b);
bool navpoint_linked(const navpoint* a, const navpoint* b);
void navpoint_spread_network_id(navpoint* n);
uint16_t navpoint_new_network_id();
// The counter and the number of loaded navpoints (tests set the counter).
uint16_t& navpoint_network_counter();
int navpoint_loaded_count();
// The creation properties of a new navpoint of the type and radius at a position.
bool navpoint_creation_block(prop_block* block, const vector3& at, int type, float radius);
// Navpoints the navigation makes during play (breaches) are counted until they are destroyed.
void navpoint_mark_made_in_play(navpoint* n);
int navpoint_made_in_play_count();

// The graph search's open heap: at most 512 navpoints, ordered by cost + heuristic.
struct navpoint_heap {
  navpoint* items[NAVPOINT_HEAP_MAX] = {};
  int count = 0;
  uint32_t search_id = 0;
  bool overflowed = false;  // a navpoint was refused (said once per search)
};
// The step for navpoint n reached from `data` (null: a start) at `cost`.
void navpoint_relax(const vector3& goal, navpoint* n, navpoint_heap* heap, navpoint* data, float cost);
// The open navpoint of least cost + heuristic, taken off the heap; null when empty.
navpoint* navpoint_heap_pop(navpoint_heap* heap);

// Destroys every navpoint hanging from the object.
void object_destroy_child_navpoints(object* o);

// What the reader takes from a block before it touches the world (type, flags, link handles), as
// a sum that keeps the reads.
uint32_t navpoint_block_check(const prop_block* block);

bool navpoint_class_install();
