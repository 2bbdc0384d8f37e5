/*
 * Runs the open lists of the cell, navpoint and road searches on one set of binary heap templates,
 * each given a key reader and a place writer. The place writer stores an element's heap index back
 * in its state, which lets a search re-sort an element after changing its cost. Cell and road
 * states live in pool arrays between begin and end, and navpoint states in the navpoints
 * themselves. The cell and road searches share one pool, so if they are nested they must end in
 * the reverse order of their begins.
 */
#include "ai/navigation/nav_search_scratch.h"

#include <algorithm>
#include <utility>

#include "base/mempool_virtual.h"
#include "base/message.h"
#include "world/level_objects/navpoint.h"
#include "world/level_objects/path_road.h"
#include "world/nav_zones.h"
#include "world/world.h"

namespace {

nav_search_scratch g_cells;
node_heap g_navpoints;
road_search_scratch g_roads;

// ---- the min-heap over an array: children of i at 2i + 1 and 2i + 2 ----

// The entry at i sinks below every child whose key is strictly less, the left child first on a
// tie; the entries it passes move up one level (the one moving entry is written once, at its end).
template <typename entry, typename key_fn, typename place_fn>
void heap_sift_down(entry* heap, int count, int i, key_fn key, place_fn place) {
  // An index outside the heap leaves it unchanged.
  if (i < 0 || i >= count) return;
  const entry held = heap[i];
  const float k = key(held);
  for (;;) {
    int smallest = -1;
    float best = k;
    const int left = 2 * i + 1, right = left + 1;
    // With keys 7, 3, 5 and i at 0, the left child 3 becomes best and 5 does not beat it. 3 moves
    // to slot 0, and 7 is written to slot 1, which has no children.
    if (left < count && key(heap[left]) < best) {
      smallest = left;
      best = key(heap[left]);
    }
    if (right < count && key(heap[right]) < best) smallest = right;
    if (smallest < 0) break;
    heap[i] = heap[smallest];
    // Every move is reported at once; a missed one would leave an element with a wrong index, and
    // a later sift would start from the wrong entry.
    place(heap[i], i);
    i = smallest;
  }
  heap[i] = held;
  place(heap[i], i);
}

// The entry at i rises above every parent whose key is strictly greater; its index, where it rests.
template <typename entry, typename key_fn, typename place_fn>
int heap_rise(entry* heap, int i, key_fn key, place_fn place) {
  const entry held = heap[i];
  const float k = key(held);
  while (i > 0) {
    const int parent = (i - 1) >> 1;
    // An equal key stops the climb, which is what keeps a newcomer behind an older entry of the
    // same key.
    if (!(k < key(heap[parent]))) break;
    heap[i] = heap[parent];
    place(heap[i], i);
    i = parent;
  }
  heap[i] = held;
  place(heap[i], i);
  return i;
}

// Sift up, then down from where the entry came to rest (for a key that may have grown).
template <typename entry, typename key_fn, typename place_fn>
void heap_sift_up(entry* heap, int count, int i, key_fn key, place_fn place) {
  if (i < 0 || i >= count) return;
  // One of the two passes does the work: a lowered key rises and then has no smaller child, a
  // grown key stays put in the rise and then sinks.
  heap_sift_down(heap, count, heap_rise(heap, i, key, place), key, place);
}

// The next id of a counter, never 0; at the wrap the stamps are cleared.
int32_t next_id(int32_t* counter, void (*clear_stamps)()) {
  *counter = static_cast<int32_t>(static_cast<uint32_t>(*counter) + 1u);
  // The addition is unsigned, so 2147483647 steps to the lowest negative id without overflow; ids
  // then climb to -1, and the next step gives 0. Zero is kept out of use because it is the cleared
  // stamp.
  if (*counter == 0) {
    clear_stamps();
    *counter = 1;
  }
  return *counter;
}

template <typename visit_fn>
void for_each_of_type(uint8_t type, visit_fn visit) {
  world& w = world_main();
  if (!w.objects) return;
  const world_object_list& list = w.type_lists[type];
  for (int i = 0; i < list.count; ++i) visit(w.objects[list.items[i]]);
}

void clear_cell_stamps() {
  for (int z = 0; z < nav_zones_count(); ++z)
    for (nav_mesh* m : nav_zones_at(z)->meshes)
      if (m)
        for (nav_cell& c : m->cells) c.stamp = 0;
}

void clear_navpoint_stamps() {
  for_each_of_type(NAVPOINT_TYPE, [](object* o) {
    if (navpoint* n = navpoint_from_object(o)) n->search_id = 0;
  });
}

// Roads without search slots have no stamps to clear and are passed over.
void clear_road_stamps() {
  for_each_of_type(PATH_ROAD_TYPE, [](object* o) {
    object_path_road* r = path_road_from_object(o);
    if (!r || !r->search_slots) return;
    for (int i = 0; i < r->node_count; ++i) r->search_slots[i].generation = 0;
  });
}

// Capacity from the pool's free space (one state per 60 bytes, at most `cap`), and the two arrays.
template <typename state, typename entry>
bool take_arrays(int cap, size_t* mark, state** states, entry** heap, int32_t* capacity) {
  virtual_mempool* pool = common_mempool();
  *states = nullptr;
  *heap = nullptr;
  *capacity = 0;
  if (!pool) return false;
  *mark = pool->get_mark();
  // 120000 free bytes give 2000 states, and the cap of 4096 cells is reached at 245760 bytes. A
  // state and its heap entry must together fit in the 60 bytes, or a nearly full pool could not
  // supply both arrays.
  const size_t n = std::min<size_t>(pool->available() / NAV_SEARCH_BYTES_PER_STATE, static_cast<size_t>(cap));
  *states = static_cast<state*>(pool->allocate(n * sizeof(state), alignof(state)));
  *heap = static_cast<entry*>(pool->allocate(n * sizeof(entry), alignof(entry)));
  // Releasing to the mark also gives back the first array when only the second failed.
  if (!*states || !*heap) {
    pool->release_to_mark(*mark);
    *states = nullptr;
    *heap = nullptr;
    return false;
  }
  *capacity = static_cast<int32_t>(n);
  // The arrays are raw memory, so a push has to fill in the fields of the state it takes.
  return true;
}

// The pages stay committed: searches run many times a frame, and giving the pages back after each
// one cost a system call and the page faults of the next (most of a search's time).
void release_to(size_t mark) {
  if (virtual_mempool* pool = common_mempool()) pool->release_to_mark_keeping_pages(mark);
}

// The keys and places of the three heaps, as function objects so the sifts inline them.
struct cell_key {
  float operator()(const nav_search_heap_entry& e) const { return e.key; }
};
struct cell_place {
  void operator()(const nav_search_heap_entry& e, int i) const {
    g_cells.nodes[e.node].heap_index = static_cast<uint16_t>(i);
  }
};
// The entry's key taken afresh from its node (after a search changed the node's cost).
void cell_rekey(int i) {
  nav_search_heap_entry& e = g_cells.heap[i];
  const nav_search_node& n = g_cells.nodes[e.node];
  e.key = n.cost + n.heuristic;
}

// The key is read live from the navpoint, so a changed cost must be followed by a sift before
// another push or pop relies on the order.
struct navpoint_key {
  float operator()(const navpoint* n) const { return n->search_cost + n->search_heuristic; }
};
struct navpoint_place {
  void operator()(navpoint* n, int i) const { n->heap_index = static_cast<uint16_t>(i); }
};

// Follows the slot without checking its generation, which holds for heap entries because a push
// writes the slot in the same search.
road_search_item& road_item(const road_search_entry& e) { return g_roads.items[e.road->search_slots[e.node].item]; }
struct road_key {
  float operator()(const road_search_entry& e) const {
    const road_search_item& item = road_item(e);
    return item.cost + item.heuristic;
  }
};
struct road_place {
  void operator()(const road_search_entry& e, int i) const { road_item(e).heap_position = static_cast<uint16_t>(i); }
};

}  // namespace

nav_search_scratch& nav_search_scratch_get() { return g_cells; }
node_heap& node_heap_get() { return g_navpoints; }
road_search_scratch& road_search_scratch_get() { return g_roads; }

// ---- cells ----

int32_t nav_search_begin() {
  // Ending a search still held comes first, so the new mark is taken after its memory has gone
  // back to the pool.
  nav_search_end();
  g_cells.node_count = 0;
  g_cells.open_count = 0;
  // If the arrays cannot be had, capacity stays 0: the search is active but each push returns
  // false, pop returns null, and end has nothing to release.
  take_arrays<nav_search_node, nav_search_heap_entry>(NAV_SEARCH_NODES_MAX, &g_cells.pool_mark, &g_cells.nodes,
                                                      &g_cells.heap, &g_cells.capacity);
  next_id(&g_cells.search_id, clear_cell_stamps);
  g_cells.active = 1;
  return g_cells.search_id;
}

void nav_search_end() {
  // A second end does nothing, so the pool is not wound back to an outdated mark.
  if (!g_cells.active) return;
  g_cells.active = 0;
  if (g_cells.nodes) release_to(g_cells.pool_mark);
  g_cells.nodes = nullptr;
  g_cells.heap = nullptr;
  g_cells.capacity = 0;
}

// The caller should look the cell up first. Pushing a cell twice in one search gives it a second
// node, and lookups then find only the newer one.
bool nav_search_push(nav_cell* cell, const vector3& entry_point, float cost, float heuristic, int entry_edge) {
  if (!cell || !g_cells.active || g_cells.node_count >= g_cells.capacity) return false;
  cell->node = static_cast<uint16_t>(g_cells.node_count);
  // The stamp validates the node index beside it; an index from an earlier search is ignored
  // because its stamp differs.
  cell->stamp = static_cast<uint32_t>(g_cells.search_id);
  const int32_t index = g_cells.node_count++;
  nav_search_node& n = g_cells.nodes[index];
  n.cost = cost;
  n.heuristic = heuristic;
  n.entry_point = entry_point;
  n.entry_edge = static_cast<int8_t>(entry_edge);
  n.open = 1;
  n.heap_index = static_cast<uint16_t>(g_cells.open_count);
  n.cell = cell;
  // A pop shortens the heap but never frees a node, so open_count stays within node_count and one
  // capacity serves both arrays.
  g_cells.heap[g_cells.open_count++] = {cost + heuristic, index};
  // A new last entry has no children: rising is the whole of its sift.
  heap_rise(g_cells.heap, g_cells.open_count - 1, cell_key{}, cell_place{});
  return true;
}

nav_cell* nav_search_pop() {
  if (!g_cells.active || g_cells.open_count <= 0) return nullptr;
  // Refers to the node, not the heap entry, so it stays valid when slot 0 is overwritten below.
  nav_search_node& top = g_cells.nodes[g_cells.heap[0].node];
  if (g_cells.open_count > 1) {
    g_cells.heap[0] = g_cells.heap[--g_cells.open_count];
    cell_place{}(g_cells.heap[0], 0);
    heap_sift_down(g_cells.heap, g_cells.open_count, 0, cell_key{}, cell_place{});
  } else {
    g_cells.open_count = 0;
  }
  // The node stays readable after closing, but its heap_index no longer means anything; check open
  // before sifting by it.
  top.open = 0;
  return top.cell;
}

// Takes the node's heap_index after its cost changed, in either direction.
void nav_search_sift_up(int index) {
  if (!g_cells.active || index < 0 || index >= g_cells.open_count) return;
  cell_rekey(index);
  heap_sift_up(g_cells.heap, g_cells.open_count, index, cell_key{}, cell_place{});
}

// Never looks at the parent, so it suits only a key that has not become smaller.
void nav_search_sift_down(int index) {
  if (!g_cells.active || index < 0 || index >= g_cells.open_count) return;
  cell_rekey(index);
  heap_sift_down(g_cells.heap, g_cells.open_count, index, cell_key{}, cell_place{});
}

nav_search_node* nav_search_node_of(const nav_cell* cell) {
  if (!cell || !g_cells.active) return nullptr;
  return nav_search_node_in(g_cells, cell);
}

// ---- navpoints ----

int32_t node_heap_begin() {
  // Old entries are dropped by the count alone, and no pool memory is involved, so this heap needs
  // no matching end.
  g_navpoints.count = 0;
  g_navpoints.active = 1;
  return next_id(&g_navpoints.search_id, clear_navpoint_stamps);
}

// Sharing the counter keeps a walk's stamp distinct from a search's, but it moves search_id on, so
// a search in progress must compare with the id it was given.
int32_t navpoint_stamp_next() { return next_id(&g_navpoints.search_id, clear_navpoint_stamps); }

// Cost and heuristic must be set on the navpoint beforehand, since the sift reads them. The open
// bit is left to the caller, though pop clears it.
bool node_heap_push(navpoint* point) {
  if (!point || g_navpoints.count >= NODE_HEAP_MAX) return false;
  point->heap_index = static_cast<uint16_t>(g_navpoints.count);
  g_navpoints.entries[g_navpoints.count++] = point;
  node_heap_sift_up(g_navpoints.count - 1);
  return true;
}

navpoint* node_heap_pop() {
  if (g_navpoints.count <= 0) return nullptr;
  navpoint* top = g_navpoints.entries[0];
  // With a single entry the count drops to 0 and the slot is copied onto itself; the sift then
  // finds nothing to do.
  g_navpoints.entries[0] = g_navpoints.entries[--g_navpoints.count];
  navpoint_place{}(g_navpoints.entries[0], 0);
  node_heap_sift_down(0);
  top->search_flags &= static_cast<uint8_t>(~NODE_HEAP_OPEN);
  return top;
}

void node_heap_sift_up(int index) {
  heap_sift_up(g_navpoints.entries, g_navpoints.count, index, navpoint_key{}, navpoint_place{});
}

void node_heap_sift_down(int index) {
  if (index < g_navpoints.count)
    heap_sift_down(g_navpoints.entries, g_navpoints.count, index, navpoint_key{}, navpoint_place{});
}

// The hold binds only callers that ask for it: begin, push and pop do not look at busy.
bool node_heap_claim(const char* who) {
  if (g_navpoints.busy) {
    msg_set("%s: the navpoint search heap is held by another search", who ? who : "a search");
    return false;
  }
  g_navpoints.busy = true;
  return true;
}

// Clears the hold whoever has it, so call it only after a claim that returned true.
void node_heap_release() { g_navpoints.busy = false; }

// ---- roads ----

int32_t road_search_begin() {
  road_search_end();
  g_roads.item_count = 0;
  g_roads.open_count = 0;
  // A failed allocation leaves capacity 0, and each push is then refused.
  take_arrays<road_search_item, road_search_entry>(ROAD_SEARCH_ITEMS_MAX, &g_roads.pool_mark, &g_roads.items,
                                                   &g_roads.heap, &g_roads.capacity);
  next_id(&g_roads.search_id, clear_road_stamps);
  g_roads.active = 1;
  return g_roads.search_id;
}

void road_search_end() {
  if (!g_roads.active) return;
  g_roads.active = 0;
  if (g_roads.items) release_to(g_roads.pool_mark);
  g_roads.items = nullptr;
  g_roads.heap = nullptr;
  g_roads.capacity = 0;
}

bool road_search_push(object_path_road* road, uint16_t node, object_path_road* predecessor, float cost, float heuristic,
                      uint16_t predecessor_node) {
  if (!road || !road->search_slots || node >= road->node_count || !g_roads.active ||
      g_roads.item_count >= g_roads.capacity)
    return false;
  // Written before the sift, which reaches the item's cost through this slot.
  road->search_slots[node] = {static_cast<uint16_t>(g_roads.item_count), static_cast<uint32_t>(g_roads.search_id)};
  road_search_item& item = g_roads.items[g_roads.item_count++];
  item.cost = cost;
  item.heuristic = heuristic;
  // A null predecessor marks a starting node. Items keep roads as handles, while the heap entry
  // keeps the pointer that the key reader follows.
  item.previous_road = predecessor ? predecessor->handle : OBJECT_HANDLE_NONE;
  item.previous_node = static_cast<int16_t>(predecessor_node);
  item.open = 1;
  item.heap_position = static_cast<uint16_t>(g_roads.open_count);
  item.road = road->handle;
  item.node = node;
  g_roads.heap[g_roads.open_count++] = {road, node};
  road_search_sift_up(g_roads.open_count - 1);
  return true;
}

road_search_entry road_search_pop() {
  if (!g_roads.active || g_roads.open_count <= 0) return {};
  const road_search_entry top = g_roads.heap[0];
  if (g_roads.open_count > 1) {
    g_roads.heap[0] = g_roads.heap[--g_roads.open_count];
    road_place{}(g_roads.heap[0], 0);
    road_search_sift_down(0);
  } else {
    g_roads.open_count = 0;
  }
  // The popped entry's slot still leads to its item, so the item can be closed here and found by
  // later lookups.
  road_item(top).open = 0;
  return top;
}

void road_search_sift_up(int index) {
  // No key refresh is needed as for cells, because road keys are computed from the item at each
  // comparison.
  if (g_roads.active) heap_sift_up(g_roads.heap, g_roads.open_count, index, road_key{}, road_place{});
}

void road_search_sift_down(int index) {
  if (g_roads.active && index < g_roads.open_count)
    heap_sift_down(g_roads.heap, g_roads.open_count, index, road_key{}, road_place{});
}

road_search_item* road_search_item_of(const object_path_road* road, int node) {
  if (!road || !road->search_slots || node < 0 || node >= road->node_count || !g_roads.active) return nullptr;
  const path_road_search_slot& slot = road->search_slots[node];
  // A slot from another search fails the generation test; the second test keeps the index within
  // the items pushed so far.
  if (slot.generation != static_cast<uint32_t>(g_roads.search_id) || slot.item >= g_roads.item_count) return nullptr;
  return &g_roads.items[slot.item];
}

void nav_search_state_reset() {
  // Must precede the overwrite, which would lose the mark needed to give the arrays back. The road
  // scratch is left as it is.
  nav_search_end();
  g_cells = nav_search_scratch{};
  g_navpoints.count = 0;
  g_navpoints.active = 0;
  g_navpoints.search_id = 0;
  g_navpoints.busy = false;
}

// With -1 the next begin steps to 0, clears the stamps and hands out 1.
void nav_search_ids_set(int32_t id) {
  g_cells.search_id = id;
  g_navpoints.search_id = id;
  g_roads.search_id = id;
}
