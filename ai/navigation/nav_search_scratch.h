#pragma once
// The open lists of the best-first searches, one global each: the cell-search scratch (states in
// arrays sized from the free temporary pool, at most 4096), the navpoint heap (512 navpoints, the
// states in the navpoints) and the road-search scratch (at most 3064 road nodes). Every begin
// hands out a new search id that stamps the visited elements, so nothing is cleared between
// searches; when an id counter wraps, the stamps of every loaded element are cleared so that a
// stale stamp never matches. Heaps are keyed by cost + heuristic; ties keep the older entry.
//
// Begin takes a mark of the temporary pool and end (or the next begin) releases the pool back to
// it: a search takes nothing else from the pool between its begin and its end.

#include <cstddef>
#include <cstdint>

#include "ai/navigation/nav_mesh.h"
#include "base/vector.h"
#include "world/level_objects/path_road.h"
#include "world/object_handle.h"

class navpoint;

constexpr int NAV_SEARCH_NODES_MAX = 4096;
constexpr int ROAD_SEARCH_ITEMS_MAX = 3064;
constexpr int NODE_HEAP_MAX = 512;
// One state for every 60 bytes of free pool.
constexpr size_t NAV_SEARCH_BYTES_PER_STATE = 60;
// The navpoint's open bit among its search flags.
constexpr uint8_t NODE_HEAP_OPEN = 0x02;

struct nav_search_node {
  float cost = 0.0f;
  float heuristic = 0.0f;
  vector3 entry_point;
  int8_t entry_edge = -1;
  uint8_t open = 0;
  uint16_t heap_index = 0;
  nav_cell* cell = nullptr;
};

// A heap entry: the node's key (cost + heuristic) held beside its index, so the sifts compare
// keys in one array and touch a node only to write its new heap index.
struct nav_search_heap_entry {
  float key = 0.0f;
  int32_t node = 0;
};

struct nav_search_scratch {
  uint8_t active = 0;
  int32_t search_id = 0;
  int32_t node_count = 0;
  nav_search_node* nodes = nullptr;
  int32_t open_count = 0;
  nav_search_heap_entry* heap = nullptr;
  int32_t capacity = 0;
  size_t pool_mark = 0;
};

struct node_heap {
  navpoint* entries[NODE_HEAP_MAX] = {};
  int32_t count = 0;
  uint8_t active = 0;
  int32_t search_id = 0;
  bool busy = false;  // a search that spans calls holds the heap
};

struct road_search_entry {
  object_path_road* road = nullptr;
  uint16_t node = 0;
};

// The road states are the roads' own search items (predecessor road and node, open, heap position).
struct road_search_scratch {
  uint8_t active = 0;
  int32_t search_id = 0;
  int32_t item_count = 0;
  road_search_item* items = nullptr;
  int32_t open_count = 0;
  road_search_entry* heap = nullptr;
  int32_t capacity = 0;
  size_t pool_mark = 0;
};

nav_search_scratch& nav_search_scratch_get();
node_heap& node_heap_get();
road_search_scratch& road_search_scratch_get();

// ---- cells ----
// A fresh, empty open list and its id (never 0); a scratch still held is released first.
int32_t nav_search_begin();
void nav_search_end();
// False when the scratch is full (nothing changes).
bool nav_search_push(nav_cell* cell, const vector3& entry_point, float cost, float heuristic, int entry_edge);
// The open cell of least key, closed; null when none is open.
nav_cell* nav_search_pop();
void nav_search_sift_up(int index);
void nav_search_sift_down(int index);
// The cell's state in the current search, or null when the search has not reached it.
nav_search_node* nav_search_node_of(const nav_cell* cell);
// The same inside a search that holds the scratch (the searches' inner loops).
inline nav_search_node* nav_search_node_in(const nav_search_scratch& s, const nav_cell* cell) {
  return cell->stamp == static_cast<uint32_t>(s.search_id) && cell->node < s.node_count ? &s.nodes[cell->node]
                                                                                        : nullptr;
}

// ---- navpoints ----
int32_t node_heap_begin();
// A new navpoint search stamp (never 0) from the heap's counter, the heap itself untouched: for
// walks that mark navpoints without ordering them.
int32_t navpoint_stamp_next();
// False when the heap holds 512 navpoints (the search goes on with what it holds).
bool node_heap_push(navpoint* point);
// The navpoint of least key, its open bit cleared; null when empty.
navpoint* node_heap_pop();
void node_heap_sift_up(int index);
void node_heap_sift_down(int index);
// The heap held for one search by a caller that must not share it (the stairwell and hide-spot
// searches): false, with a message, while another holds it.
bool node_heap_claim(const char* who);
void node_heap_release();

// ---- roads ----
int32_t road_search_begin();
void road_search_end();
bool road_search_push(object_path_road* road, uint16_t node, object_path_road* predecessor, float cost, float heuristic,
                      uint16_t predecessor_node);
// The open (road, node) of least key, closed; (null, 0) when none is open.
road_search_entry road_search_pop();
void road_search_sift_up(int index);
void road_search_sift_down(int index);
// The node's item in the current search, or null.
road_search_item* road_search_item_of(const object_path_road* road, int node);

// The cell scratch and the navpoint heap idle with search id 0 (a game's start).
void nav_search_state_reset();
// Sets the three id counters (tests of the wrap).
void nav_search_ids_set(int32_t id);
