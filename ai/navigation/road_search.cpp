/*
 * Searches for paths over road nodes with a binary heap kept in static arrays. Items are appended
 * and keep their index for the whole search, the heap orders those indexes by cost plus heuristic,
 * and a node's slot on its road records its item. Only one search can run at a time, since
 * road_search_open hands out the same arrays again. The loop takes the least item and relaxes its
 * neighbours through path_road_relax_edge; at the goal, path_back follows the previous nodes to
 * build the steps.
 */
#include "ai/navigation/road_search.h"

#include <algorithm>

#include "base/message.h"

namespace {

road_search_item g_items[ROAD_SEARCH_ITEMS];
uint16_t g_heap[ROAD_SEARCH_ITEMS];
uint32_t g_generation = 0;

float rank(const road_search& s, int heap_position) {
  const road_search_item& item = s.items[s.heap[heap_position]];
  return item.cost + item.heuristic;
}

// Heap entry and item refer to each other; writing both together keeps the item's heap position
// right for a later sift up.
void place(road_search* s, int heap_position, uint16_t item) {
  s->heap[heap_position] = item;
  s->items[item].heap_position = static_cast<uint16_t>(heap_position);
}

void sift_down(road_search* s, int at) {
  for (;;) {
    const int left = 2 * at + 1, right = left + 1;
    int least = at;
    if (left < s->heap_count && rank(*s, left) < rank(*s, least)) least = left;
    if (right < s->heap_count && rank(*s, right) < rank(*s, least)) least = right;
    if (least == at) return;
    const uint16_t moved = s->heap[at];
    place(s, at, s->heap[least]);
    place(s, least, moved);
    at = least;
  }
}

// Whether the search may run along link `link` of the road in that direction.
bool link_open(const object_path_road* r, int link, bool forward, uint32_t permissions) {
  const int kind = path_road_get_link_kind(r, link);
  // A one-way break closes the link in its own direction only: ROAD_BREAK_FORWARD on link 3 stops
  // 3 to 4 and leaves 4 to 3 open.
  if (kind == ROAD_BREAK_BOTH || kind == (forward ? ROAD_BREAK_FORWARD : ROAD_BREAK_BACKWARD)) return false;
  return (permissions & ROAD_SEARCH_HIDDEN) || !path_road_has_link(r, link);
}

bool road_usable(const object_path_road* r, uint32_t permissions) {
  return r && (!(r->flags & ROAD_FLAG_HIDDEN) || (permissions & ROAD_SEARCH_HIDDEN));
}

// Walks from the goal back to the start, whose item has no previous road, then reverses the steps.
// When it answers -1, out already holds the steps nearest the goal.
int path_back(road_search* s, int last, road_path_step* out, int capacity) {
  int count = 0;
  for (int at = last; at >= 0; ++count) {
    const road_search_item& item = s->items[at];
    if (count >= capacity) return -1;
    out[count] = {item.road, item.node};
    object_path_road* previous = path_road_from_handle(item.previous_road);
    const path_road_search_slot* slot = previous ? path_road_slot(previous, item.previous_node, s) : nullptr;
    at = slot ? slot->item : -1;
  }
  std::reverse(out, out + count);
  return count;
}

}  // namespace

bool road_search_insert(object_path_road* road, uint16_t node, object_path_road* previous_road, float cost,
                        float heuristic, int16_t previous_node, road_search* search) {
  if (!road || !search || node >= road->node_count || search->count >= search->capacity) return false;
  const uint16_t index = static_cast<uint16_t>(search->count++);
  search->items[index] = {cost,          heuristic, previous_road ? previous_road->handle : OBJECT_HANDLE_NONE,
                          previous_node, 1,         0,
                          road->handle,  node};
  // The slot carries the generation so that an entry left by an earlier search can be told from
  // this one's without clearing the roads.
  road->search_slots[node] = {index, search->generation};
  place(search, search->heap_count++, index);
  road_search_sift_up(search, search->heap_count - 1);
  return true;
}

void road_search_sift_up(road_search* s, int at) {
  while (at > 0 && at < s->heap_count) {
    // Position 2 has children 5 and 6, and both (5 - 1) / 2 and (6 - 1) / 2 lead back to 2.
    const int parent = (at - 1) / 2;
    if (!(rank(*s, at) < rank(*s, parent))) return;
    const uint16_t moved = s->heap[at];
    place(s, at, s->heap[parent]);
    place(s, parent, moved);
    at = parent;
  }
}

road_search road_search_open() {
  road_search s;
  s.items = g_items;
  s.capacity = ROAD_SEARCH_ITEMS;
  s.heap = g_heap;
  // Generation 0 is skipped when the counter wraps, so no search is stamped with it.
  if (++g_generation == 0) g_generation = 1;
  s.generation = g_generation;
  return s;
}

int road_search_take_least(road_search* s) {
  if (s->heap_count == 0) return -1;
  const uint16_t top = s->heap[0];
  // The last heap entry fills the root and sinks to its place. The taken item stays in the item
  // array, because path_back may still run through it.
  place(s, 0, s->heap[--s->heap_count]);
  sift_down(s, 0);
  s->items[top].open = 0;
  return top;
}

void road_search_relax_neighbours(road_search* s, int at, const vector3& goal, uint32_t permissions) {
  const road_search_item item = s->items[at];
  object_path_road* r = path_road_from_handle(item.road);
  if (!r) return;
  const bool exact = (permissions & ROAD_SEARCH_HIDDEN) != 0;
  const int i = item.node;
  const auto step = [&](object_path_road* road, int node, float cost) {
    path_road_relax_edge(static_cast<uint16_t>(node), goal, road, r, static_cast<int16_t>(i), cost, s, false, exact);
  };
  // The restricted direction bars only forward travel; the backward step is not tested for it.
  // Link i joins nodes i and i + 1, so a backward step from i uses link i - 1.
  const bool forward_allowed = !(r->flags & ROAD_FLAG_RESTRICTED_DIRECTION) || (permissions & ROAD_SEARCH_RESTRICTED);
  if (i + 1 < r->node_count && forward_allowed && link_open(r, i, true, permissions))
    step(r, i + 1, item.cost + vector3_distance(r->nodes[i].position, r->nodes[i + 1].position));
  if (i > 0 && link_open(r, i - 1, false, permissions))
    step(r, i - 1, item.cost + vector3_distance(r->nodes[i].position, r->nodes[i - 1].position));
  for (int j = 0; j < r->junction_count; ++j) {
    const path_road_junction& junction = r->junctions[j];
    object_path_road* other = path_road_from_handle(junction.road);
    // road_usable must come before the node_count test, because it rejects a junction whose road
    // is null.
    if (junction.node_a != i || !road_usable(other, permissions) || junction.node_b >= other->node_count) continue;
    if ((other->flags & ROAD_FLAG_SPECIAL) && !(permissions & ROAD_SEARCH_SPECIAL)) continue;
    step(other, junction.node_b, item.cost);
  }
}

int road_path_find(object_path_road* from, int from_node, object_path_road* to, int to_node, uint32_t permissions,
                   road_path_step* out, int capacity) {
  if (!from || !to || from_node < 0 || from_node >= from->node_count || to_node < 0 || to_node >= to->node_count)
    return -1;
  road_search s = road_search_open();
  const bool exact = (permissions & ROAD_SEARCH_HIDDEN) != 0;
  const vector3 goal = to->nodes[to_node].position;
  // Seeds the start with no previous road, the mark at which path_back stops.
  path_road_relax_edge(static_cast<uint16_t>(from_node), goal, from, nullptr, -1, 0.0f, &s, false, exact);
  for (int at = road_search_take_least(&s); at >= 0; at = road_search_take_least(&s)) {
    const road_search_item& item = s.items[at];
    // The goal is tested when taken, not when first reached, since a cheaper way to it may turn up
    // while it is still open.
    if (item.road == to->handle && item.node == to_node) return path_back(&s, at, out, capacity);
    road_search_relax_neighbours(&s, at, goal, permissions);
  }
  return -1;
}
