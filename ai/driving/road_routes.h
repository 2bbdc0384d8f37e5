#pragma once
// Road routes for drivers that must get from one place to another over the road network: the
// ordered road segments from the road nearest the start to the road nearest the goal. The search
// runs best-first over (road, node) pairs: along a road to the next and (unless the road is one
// way) the previous node at the distance between them, through junction links for free; disabled
// roads are never entered and a road's link kinds close a direction. The route is rebuilt from the
// goal back through a stack of at most 512 pairs, so a longer route keeps the pairs nearest the goal.

#include <cstdint>

#include "ai/civilian/ambient_road_routes.h"
#include "base/vector.h"

class object_path_road;
struct road_search;

constexpr float ROAD_ROUTE_END_RADIUS = 60.0f;
constexpr int ROAD_ROUTE_STACK_MAX = 512;

// The route between the roads nearest the two points (within 60 m each); false when either has
// none or no route joins them.
bool road_route_between_points(const vector3& start, const vector3& goal, road_route* out);
// The route from one road position to another; true when it holds at least one segment.
bool road_route_find(road_route* out, const road_position& start, const road_position& goal);
// The route a finished search found back from `goal` (at most 512 pairs, those nearest the goal).
bool road_route_rebuild(const road_search* search, const road_position& goal, road_route* out);

// The uniform-cost step of a road search: a cheaper way to an open (road, node) pair, or a new
// pair (a full search takes no more).
void road_search_relax_cost(road_search* s, object_path_road* road, int node, const object_path_road* from,
                            int from_node, float cost);

// A bounded array of two-word entries.
struct array8_entry {
  uint32_t a = 0;
  uint32_t b = 0;
};
struct array8 {
  array8_entry* items = nullptr;
  int capacity = 0;
  int count = 0;
};
// The new entry's index, or -1 when the array is full (its count unchanged).
int array8_push(array8* array, const array8_entry& entry);
// Removes the entry by moving the last one into its place (nothing for a bad index).
void array8_remove_swap(array8* array, int index);
