/*
 * Searches the road network as a graph of (road, node) pairs and returns the way as segments, each
 * a run of nodes on one road. Points are first snapped to nodes, then pairs are taken in order of
 * cost and expanded to their neighbours until the goal itself is taken. Every pair remembers the
 * one it was reached from, and the rebuild follows these links back from the goal. The road_search
 * record carries all state between the steps, so a rebuild must use the search that reached the
 * goal. Two helpers for bounded arrays stand at the end.
 */
#include "ai/driving/road_routes.h"

#include <cmath>

#include "ai/navigation/road_search.h"
#include "world/level_objects/path_road.h"

namespace {

bool has_node(const object_path_road* r, int node) { return r && node >= 0 && node < r->node_count; }

bool disabled(const object_path_road* r) { return (r->flags & ROAD_FLAG_HIDDEN) != 0; }
bool one_way(const object_path_road* r) { return (r->flags & ROAD_FLAG_RESTRICTED_DIRECTION) != 0; }

// The segment from `node` toward node + 1 (forward) or node - 1 may be driven.
bool direction_open(const object_path_road* r, int node, bool forward) {
  // Link k joins nodes k and k + 1. From node 3, going forward asks about link 3 and going back
  // asks about link 2.
  const int link = forward ? node : node - 1;
  const int kind = path_road_get_link_kind(r, link);
  if (forward && (kind == ROAD_BREAK_FORWARD || kind == ROAD_BREAK_BOTH)) return false;
  if (!forward && (kind == ROAD_BREAK_BACKWARD || kind == ROAD_BREAK_BOTH)) return false;
  return !path_road_has_link(r, link);
}

const vector3& node_point(const object_path_road* r, int node) { return r->nodes[node].position; }

void expand(road_search* s, object_path_road* r, const road_search_item& item) {
  const int node = item.node;
  if (node + 1 < r->node_count && direction_open(r, node, true))
    road_search_relax_cost(s, r, node + 1, r, node,
                           item.cost + vector3_distance(node_point(r, node), node_point(r, node + 1)));
  if (node > 0 && !one_way(r) && direction_open(r, node, false))
    road_search_relax_cost(s, r, node - 1, r, node,
                           item.cost + vector3_distance(node_point(r, node), node_point(r, node - 1)));
  // A junction link adds no cost, so changing road is free and only driven distance counts.
  for (int j = 0; j < r->junction_count; ++j) {
    const path_road_junction& link = r->junctions[j];
    if (link.node_a != node) continue;
    // A link to a road that is gone (unloaded) or to a node it lacks is passed over.
    object_path_road* other = path_road_from_handle(link.road);
    if (!has_node(other, link.node_b)) continue;
    road_search_relax_cost(s, other, link.node_b, r, node, item.cost);
  }
}

// The road parameter counts in nodes: 2.4 gives node 2 and 2.6 gives node 3. The road must have at
// least one node, or the upper clamp would yield -1.
int nearest_node(const object_path_road* r, float param) {
  const int node = static_cast<int>(std::lround(param));
  return node < 0 ? 0 : (node >= r->node_count ? r->node_count - 1 : node);
}

}  // namespace

void road_search_relax_cost(road_search* s, object_path_road* road, int node, const object_path_road* from,
                            int from_node, float cost) {
  if (path_road_search_slot* slot = path_road_slot(road, node, s)) {
    road_search_item& item = s->items[slot->item];
    // A pair that is no longer open was taken at its least cost, since no step has a negative
    // cost, so only open pairs can improve. The cost only ever drops here, which is why sifting up
    // is enough to restore the heap.
    if (item.open && item.cost > cost) {
      item.cost = cost;
      item.previous_road = from->handle;
      item.previous_node = static_cast<int16_t>(from_node);
      road_search_sift_up(s, item.heap_position);
    }
    return;
  }
  road_search_insert(road, static_cast<uint16_t>(node), const_cast<object_path_road*>(from), cost, 0.0f,
                     static_cast<int16_t>(from_node), s);
}

bool road_route_between_points(const vector3& start, const vector3& goal, road_route* out) {
  if (!out) return false;
  out->count = 0;
  road_position ends[2];
  const vector3* points[2] = {&start, &goal};
  for (int i = 0; i < 2; ++i) {
    vector3 nearest;
    float param = -1.0f;
    object_path_road* r =
        path_road_find_near(*points[i], false, &nearest, &param, ROAD_ROUTE_END_RADIUS, false, nullptr, nullptr, true);
    // The parameter starts at -1, so a lookup that leaves it unset counts as no road. The output
    // was emptied beforehand, and a failure at either end leaves it that way.
    if (!r || param < 0.0f || r->node_count <= 0) return false;
    ends[i] = {r, nearest_node(r, param)};
  }
  return road_route_find(out, ends[0], ends[1]);
}

bool road_route_find(road_route* out, const road_position& start, const road_position& goal) {
  if (!out) return false;
  out->count = 0;
  if (!has_node(start.road, start.node) || !has_node(goal.road, goal.node)) return false;
  if (start.road == goal.road) {
    // Both ends on one road make a single segment without a search. Its end may be the lower node,
    // as in 7 to 2.
    road_route_append(out, {start.road->handle, static_cast<int16_t>(start.node), static_cast<int16_t>(goal.node)});
    return out->count > 0;
  }
  road_search search = road_search_open();
  // The start has no previous pair; its previous node of -1 is what later stops the rebuild.
  if (!road_search_insert(start.road, static_cast<uint16_t>(start.node), nullptr, 0.0f, 0.0f, -1, &search))
    return false;
  for (int at = road_search_take_least(&search); at >= 0; at = road_search_take_least(&search)) {
    const road_search_item item = search.items[at];
    object_path_road* r = path_road_from_handle(item.road);
    // Expansion may queue pairs on hidden roads. They are dropped when taken, before they can
    // spread, so no route runs through one.
    if (!r || disabled(r) || !has_node(r, item.node)) continue;
    // The goal is tested when it is taken and not when it is first reached, because a cheaper way
    // to it may still turn up while it is open.
    if (r == goal.road && item.node == goal.node) return road_route_rebuild(&search, goal, out);
    expand(&search, r, item);
  }
  return false;
}

bool road_route_rebuild(const road_search* search, const road_position& goal, road_route* out) {
  if (!search || !out || !goal.road) return false;
  road_path_step stack[ROAD_ROUTE_STACK_MAX];
  int count = 0;
  const path_road_search_slot* slot = path_road_slot(goal.road, goal.node, search);
  for (int at = slot ? slot->item : -1; at >= 0 && at < search->count && count < ROAD_ROUTE_STACK_MAX;) {
    const road_search_item& item = search->items[at];
    stack[count++] = {item.road, item.node};
    object_path_road* previous = path_road_from_handle(item.previous_road);
    // The start pair ends the walk here, as its previous node of -1 is not a node of any road.
    if (!has_node(previous, item.previous_node)) break;
    slot = path_road_slot(previous, item.previous_node, search);
    at = slot ? slot->item : -1;
  }
  // Popped from the top: the start side first, one segment per stretch of one road.
  while (count > 0) {
    const road_path_step first = stack[--count];
    // Consecutive pairs on one road fold into one segment: A2, A3, A4, B0, B1 become A from 2 to 4
    // and B from 0 to 1. A road touched at one node gives a segment with equal ends.
    road_segment segment{first.road, static_cast<int16_t>(first.node), static_cast<int16_t>(first.node)};
    while (count > 0 && stack[count - 1].road == first.road) segment.to = static_cast<int16_t>(stack[--count].node);
    if (!road_route_append(out, segment)) break;
  }
  return out->count > 0;
}

int array8_push(array8* array, const array8_entry& entry) {
  if (!array || !array->items || array->count >= array->capacity) return -1;
  array->items[array->count] = entry;
  return array->count++;
}

// The order of entries is not kept: removing index 1 from a, b, c, d leaves a, d, c. A loop that
// removes while it walks must look at the same index again.
void array8_remove_swap(array8* array, int index) {
  if (!array || index < 0 || index >= array->count) return;
  array->items[index] = array->items[--array->count];
}
