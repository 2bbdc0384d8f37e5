/*
 * Turns a spawn request, a list of members with character types, into characters standing on free
 * spots. Running a request checks that its zone and types are loaded and marks the members ready,
 * which spawning requires. Spawning then goes through a fixed cascade: vehicle seats, a location
 * object, npc spawn nodes, navpoint links, action nodes, a region and last the navigation mesh.
 * The strategies share the request: they take open members, find a spot and pass it to the create
 * step, which closes the member whether or not a character results. The cascade has nothing left
 * to do once no member is open.
 */
#include "ai/population/human_spawn.h"

#include <cmath>

#include "ai/navigation/nav_cell_geometry.h"
#include "ai/navigation/nav_level_queries.h"
#include "ai/navigation/nav_mesh.h"
#include "ai/navigation/nav_point_queries.h"
#include "ai/navigation/navpoint_graph.h"
#include "ai/population/spawn_groups.h"
#include "ai/population/spawn_helpers.h"
#include "ai/population/spawn_request_counts.h"
#include "ai/population/spawn_types.h"
#include "app/match_state.h"
#include "app/stream2.h"
#include "base/mempool.h"
#include "base/message.h"
#include "base/random.h"
#include "base/thread.h"
#include "characters/character_table.h"
#include "characters/human.h"
#include "physics/casts.h"
#include "physics/queries.h"
#include "vehicles/interaction/entering.h"
#include "vehicles/vehicle.h"
#include "world/level_objects/action_node.h"
#include "world/level_objects/bounding_box.h"
#include "world/level_objects/cover_node.h"
#include "world/level_objects/guard_node.h"
#include "world/level_objects/navpoint.h"
#include "world/level_objects/spawn_nodes.h"
#include "world/object_attach.h"
#include "world/object_stream.h"
#include "world/object_type_registry.h"
#include "world/prop_keys.h"
#include "world/spatial_index.h"
#include "world/world.h"
#include "world/world_zone.h"
#include "world/zone_grid.h"

namespace {

// The spot queries see what blocks a standing character; the terrain is left to the ground tests.
constexpr collision_filter_info SPAWN_COLLISION_FILTER = COLLISION_INFO_AI_STANDING;

// Offsets in grid steps, sorted by distance from the centre: 0, then 1, then the diagonals, out to
// the corners of a 7 by 7 square. A caller that stops at the first free point relies on this order
// to get the one closest to the centre.
constexpr int8_t GRID[HUMAN_SPAWN_GRID_POINTS][2] = {
    {0, 0},   {1, 0},  {-1, 0},  {0, 1},   {0, -1},  {1, 1},  {-1, 1},  {-1, -1}, {1, -1}, {2, 0},
    {-2, 0},  {0, 2},  {0, -2},  {2, 1},   {2, -1},  {-2, 1}, {-2, -1}, {1, 2},   {-1, 2}, {1, -2},
    {-1, -2}, {2, 2},  {2, -2},  {-2, -2}, {-2, 2},  {3, 0},  {0, 3},   {-3, 0},  {0, -3}, {3, 1},
    {3, -1},  {1, 3},  {-1, 3},  {-3, 1},  {-3, -1}, {1, -3}, {-1, -3}, {3, 2},   {3, -2}, {2, 3},
    {-2, 3},  {-3, 2}, {-3, -2}, {2, -3},  {-2, -3}, {3, 3},  {3, -3},  {-3, 3},  {-3, -3}};

// Statistics of the latest mesh search. They are reset when that strategy starts, so a request
// filled by an earlier strategy leaves the previous numbers in place.
int g_last_mesh_visits = 0;
int g_last_mesh_depth = 0;

// Open means that creation has not been tried yet. A member whose creation failed is done without
// an object, so it is not open and no later strategy picks it up again.
bool member_open(const human_spawn_member& m) {
  return !(m.flags & HUMAN_MEMBER_DONE) && m.object == OBJECT_HANDLE_NONE;
}

human_spawn_member* next_open(human_spawn_request* r) {
  for (int i = 0; i < r->member_count; ++i)
    if (member_open(r->members[i])) return &r->members[i];
  return nullptr;
}

void set_nav_cell(human_spawn_member* m, nav_handle cell) {
  // The low half goes first: handle 0x0000000200000005 is stored as {5, 2}.
  m->nav_cell[0] = static_cast<uint32_t>(cell);
  m->nav_cell[1] = static_cast<uint32_t>(cell >> 32);
}

// Places the member (a strategy's spot) and creates it; whether a character was made.
bool place_and_create(human_spawn_request* r, human_spawn_member* m, const vector3& at, const matrix33& orientation,
                      nav_handle cell) {
  m->position = at;
  m->orientation = orientation;
  set_nav_cell(m, cell);
  // This flag makes the create step write the nav cell property, even when the cell is
  // NAV_HANDLE_NONE. Position and orientation must be stored before the call, because creation
  // reads them from the member.
  m->flags |= HUMAN_MEMBER_PLACED;
  return human_spawn_member_create(r, m) != OBJECT_HANDLE_NONE;
}

bool usable_orientation(const matrix33& m) { return matrix33_is_finite(m) && matrix33_is_rotation(m); }

// Hits on zone objects count as terrain and do not block a spot; a handle that no longer resolves
// is ignored too.
bool not_terrain(object* o, uint32_t, void*) { return o && o->type != OBJECT_TYPE_ZONE; }

bool descends_from(object* o, object_handle ancestor) {
  // The object counts as its own descendant. The limit of 64 steps ends the walk even if the
  // parent links form a loop.
  for (int guard = 0; o && guard < 64; ++guard) {
    if (o->handle == ancestor) return true;
    o = o->parent_handle != OBJECT_HANDLE_NONE ? object_from_handle(o->parent_handle) : nullptr;
  }
  return false;
}

// Goes through the world's whole human list, so it also sees characters that earlier members of
// the same request have just become. This keeps members from being stacked on one spot.
bool npc_near(const vector3& point) {
  world& w = world_main();
  const world_object_list& list = w.type_lists[OBJECT_TYPE_HUMAN];
  for (int i = 0; w.objects && i < list.count; ++i) {
    const object* o = w.objects[list.items[i]];
    if (o && o->subtype == OBJECT_SUBTYPE_NPC &&
        vector3_distance_squared(o->position, point) < HUMAN_SPOT_NPC_DISTANCE_SQ)
      return true;
  }
  return false;
}

// The ground under a point (the terrain; the point itself where no terrain is loaded).
vector3 on_ground(const vector3& point) { return point_snap_to_terrain(point); }

// A type is high when its first inventory slot holds an item; such members get first choice of the
// cover and guard nodes.
bool type_high(const character_info* type) { return type && type->inventory[0].item != nullptr; }

// ---- npc spawn nodes ----

// Whether the node's human spawn group holds the type; a node that names no population group
// holds its one character.
bool node_holds(const object_npc_spawn_node* node, const character_info* type) {
  if (!node || (node->flags & SPAWN_NODE_DISABLED_ANY)) return false;
  const spawn_group_human* group = node->group_checksum ? spawn_group_human_find_crc(node->group_checksum) : nullptr;
  // This also covers a node whose group checksum finds no group: it then falls back to its own
  // character.
  if (!group) return node->character == type;
  for (int i = 0; i < group->members.count; ++i)
    if (group->members.items[i] == type) return true;
  return false;
}

// Takes the nearest node of the list holding the type; none: null.
object_npc_spawn_node* take_nearest_node(object_handle* nodes, int* count, const vector3& from,
                                         const character_info* type) {
  int best = -1;
  float best_d = 0.0f;
  for (int i = 0; i < *count; ++i) {
    const object_npc_spawn_node* n = npc_spawn_node_from_object(object_from_handle(nodes[i]));
    if (!node_holds(n, type)) continue;
    const float d = vector3_distance_squared(n->position, from);
    if (best < 0 || d < best_d) best = i, best_d = d;
  }
  if (best < 0) return nullptr;
  object_npc_spawn_node* n = npc_spawn_node_from_object(object_from_handle(nodes[best]));
  // The last entry fills the gap, so the list order is not kept. Nodes that do not hold the type
  // stay in the list for later members of another type.
  nodes[best] = nodes[--*count];
  return n;
}

// Members on npc spawn nodes of the list; the capsule test and the ground drop with `general`.
void strategy_npc_nodes(human_spawn_request* r, object_handle* nodes, int count, bool general) {
  for (int i = 0; i < r->member_count && !human_spawn_request_complete(*r); ++i) {
    human_spawn_member* m = &r->members[i];
    if (!member_open(*m)) continue;
    // A taken node is gone for the whole request, even when its spot is blocked; the member then
    // tries the next nearest. The loop ends at the first free spot, whether or not creation
    // succeeds there, since the member is closed by then.
    while (object_npc_spawn_node* n = take_nearest_node(nodes, &count, r->position, m->character_type)) {
      // The general search drops the node to the ground and uses the request's orientation, while
      // nodes of a location keep their exact position and their own orientation.
      vector3 at = general ? on_ground(n->position) : n->position;
      const bool free = general ? human_spot_capsule_test(&at, r->ignore) : human_spot_box_test(at, r->ignore);
      if (!free) continue;
      place_and_create(r, m, at, general ? r->orientation : n->orientation, NAV_HANDLE_NONE);
      break;
    }
  }
}

int npc_nodes_without_parent(const vector3& centre, object_handle* out) {
  const vector3 half{HUMAN_SPAWN_NODE_BOX, HUMAN_SPAWN_NODE_BOX, HUMAN_SPAWN_NODE_BOX};
  world& w = world_main();
  const world_object_list& list = w.type_lists[NPC_SPAWN_NODE_TYPE];
  int n = 0;
  // A long list is answered by the spatial index, a short one by a direct scan. Both paths keep
  // only nodes without a parent; nodes attached to a location object are gathered by the location
  // strategy instead.
  if (list.count > HUMAN_SPAWN_NODE_SCAN_MAX) {
    object_handle found[HUMAN_SPAWN_NODES_MAX];
    const int k = object_query_aabb(centre - half, centre + half, SPATIAL_STATIC, NPC_SPAWN_NODE_TYPE, -1, found,
                                    HUMAN_SPAWN_NODES_MAX, nullptr, nullptr);
    for (int i = 0; i < k; ++i) {
      const object* o = object_from_handle(found[i]);
      if (o && o->parent_handle == OBJECT_HANDLE_NONE) out[n++] = found[i];
    }
    return n;
  }
  for (int i = 0; w.objects && i < list.count && n < HUMAN_SPAWN_NODES_MAX; ++i) {
    const object* o = w.objects[list.items[i]];
    if (!o || o->parent_handle != OBJECT_HANDLE_NONE) continue;
    const vector3 d = o->position - centre;
    if (std::fabs(d.x) <= half.x && std::fabs(d.y) <= half.y && std::fabs(d.z) <= half.z) out[n++] = o->handle;
  }
  return n;
}

// ---- navpoints ----

bool navpoint_on(const navpoint* p) { return p && (!p->blocked || nav_override_switch()); }

nav_handle walk_cell(const navpoint* from, const navpoint* other, const vector3& point) {
  // Tries to reach the point from the cell of the first navpoint, then from that of the second. If
  // neither walk arrives, the member is still created, just without a cell.
  for (const navpoint* p : {from, other}) {
    nav_cell* start = p ? nav_cell_from_handle(static_cast<nav_handle>(p->nav_cell)) : nullptr;
    nav_cell* end = nullptr;
    if (start && nav_cell_walk_to_point(start, point, NAV_AVOID_BLOCKED, &end) && end) return nav_cell_to_handle(end);
  }
  return NAV_HANDLE_NONE;
}

// Members along the links of the navpoint, nearest link first, every 1.25 m.
void strategy_path(human_spawn_request* r, navpoint* p) {
  navpoint* links[NAVPOINT_LINKS_MAX];
  int count = 0;
  for (int i = 0; i < p->link_count && i < NAVPOINT_LINKS_MAX; ++i)
    if (navpoint_on(p->links[i])) links[count++] = p->links[i];
  // Each pass removes one link from the local array, so the loop ends even if no spot along any
  // link is free.
  while (count > 0 && !human_spawn_request_complete(*r)) {
    int best = 0;
    for (int i = 1; i < count; ++i)
      if (vector3_distance_squared(links[i]->position, r->position) <
          vector3_distance_squared(links[best]->position, r->position))
        best = i;
    navpoint* n = links[best];
    links[best] = links[--count];
    const vector3 along = n->position - p->position;
    const float length = vector3_length(along);
    // The steps start at the navpoint itself, and the far end is reached only when the length is a
    // multiple of the step. With 1.25 m steps, a 4 m link gives floor(3.2) = 3, so spots at 0,
    // 1.25, 2.5 and 3.75 m.
    const int steps = static_cast<int>(std::floor(length / HUMAN_SPAWN_PATH_STEP));
    for (int s = 0; s <= steps && !human_spawn_request_complete(*r); ++s) {
      // Two navpoints at the same place give a length of 0 and a single step; the test avoids
      // dividing by that length.
      vector3 at = length > 0.0f ? p->position + along * (s * HUMAN_SPAWN_PATH_STEP / length) : p->position;
      if (!human_spot_capsule_test(&at, r->ignore)) continue;
      human_spawn_member* m = next_open(r);
      if (m) place_and_create(r, m, at, r->orientation, walk_cell(p, n, at));
    }
  }
}

// ---- cover and guard nodes (location strategy) ----

// A cover or guard node of the location's lists: standing (cover only) and its height order.
struct spot_node {
  object* node;
  bool standing;
};

// What makes a node of one kind usable and how a member is put on it.
struct spot_kind {
  // Lets one drawing routine serve both cover and guard nodes. The usable test comes first and
  // leaves the member open when it fails, while placing closes the member.
  bool (*usable)(object* node, object_handle ignore);
  bool (*place)(human_spawn_request* r, human_spawn_member* m, object* node);
};

bool cover_usable(object* node, object_handle ignore) {
  const cover_node* c = cover_node_from_object(node);
  // The node's timestamp must be set and already past, nobody may be using the node, and its spot
  // must be clear. The cheap tests come first, the physics query last.
  return c && timestamp_valid(c->available_from) && timestamp_elapsed(c->available_from) &&
         cover_node_find_other_user(c, OBJECT_HANDLE_NONE) == OBJECT_HANDLE_NONE &&
         human_spot_box_test(c->position, ignore);
}

bool cover_place(human_spawn_request* r, human_spawn_member* m, object* node) {
  const cover_node* c = cover_node_from_object(node);
  // The node stores -1 for no cell, which has to be translated before it is used as a handle.
  const nav_handle cell = c->nav_cell == -1 ? NAV_HANDLE_NONE : static_cast<nav_handle>(c->nav_cell);
  return place_and_create(r, m, c->position, c->orientation, cell);
}

// A guard node is out of use with either of its two lowest state flags, or while another
// character holds it.
bool guard_usable(object* node, object_handle ignore) {
  const guard_node* g = guard_node_from_object(node);
  if (!g || (g->guard_flags & (GUARD_NODE_UNUSABLE | GUARD_NODE_DESTROYED))) return false;
  const object* holder = object_from_handle(g->holder);
  // A holder keeps the node only while it still exists, is not being destroyed and the hold timer
  // is running. Once any of these fails, the node can be given out even though the holder handle
  // is still set.
  if (holder && !holder->is_being_destroyed() && !timestamp_elapsed(g->hold_timer)) return false;
  return human_spot_box_test(g->position, ignore);
}

bool guard_place(human_spawn_request* r, human_spawn_member* m, object* node) {
  return place_and_create(r, m, node->position, node->orientation, NAV_HANDLE_NONE);
}

constexpr spot_kind COVER_SPOTS = {cover_usable, cover_place};
constexpr spot_kind GUARD_SPOTS = {guard_usable, guard_place};

// Standing nodes first, then the highest first (a stable insertion sort: equal nodes keep their
// list order).
void spot_sort(spot_node* nodes, int count) {
  // Standing outranks height: a standing node at 2 m comes before a low one at 9 m. Equal nodes
  // compare false both ways, which is what keeps the sort stable.
  auto before = [](const spot_node& a, const spot_node& b) {
    if (a.standing != b.standing) return a.standing;
    return a.node->position.y > b.node->position.y;
  };
  for (int i = 1; i < count; ++i) {
    const spot_node c = nodes[i];
    int j = i - 1;
    while (j >= 0 && before(c, nodes[j])) nodes[j + 1] = nodes[j], --j;
    nodes[j + 1] = c;
  }
}

// Shifts the rest down instead of moving the last entry in, because the leading group is read from
// the front of a list that must stay sorted.
void remove_keep_order(spot_node* nodes, int* count, int index) {
  for (int i = index; i + 1 < *count; ++i) nodes[i] = nodes[i + 1];
  --*count;
}

// The count must be at least 1. A single entry is returned without drawing a random number.
int draw_index(int count) { return count == 1 ? 0 : random_int_range(0, count - 1); }

// The leading group of the sorted list: the nodes of the first node's standing flag within
// 1.5 m below its height.
int spot_leading_group(const spot_node* nodes, int count) {
  int group = 1;
  // The drop is measured from the first node, not from the previous one. With heights 10, 9 and
  // 8.4 the group holds two nodes, because the third lies 1.6 m below the first.
  while (group < count && nodes[group].standing == nodes[0].standing &&
         nodes[0].node->position.y - nodes[group].node->position.y <= HUMAN_SPAWN_COVER_GROUP_HEIGHT)
    ++group;
  return group;
}

// High members draw within the leading group of the sorted list, then every other member draws
// from what remains.
void strategy_spots(human_spawn_request* r, spot_node* nodes, int count, const spot_kind& kind) {
  spot_sort(nodes, count);
  for (int i = 0; i < r->member_count && count > 0; ++i) {
    human_spawn_member* m = &r->members[i];
    if (!member_open(*m) || !type_high(m->character_type)) continue;
    // An unusable node is dropped and the member draws again from the new leading group. Placing
    // closes the member and ends the loop, even if no character was made.
    while (count > 0 && member_open(*m)) {
      const int k = draw_index(spot_leading_group(nodes, count));
      object* node = nodes[k].node;
      remove_keep_order(nodes, &count, k);
      if (kind.usable(node, r->ignore)) kind.place(r, m, node);
    }
  }
  // The order no longer matters here, so the last node can fill the gap. High members that found
  // nothing above are still open and take part in this draw as well.
  while (count > 0 && !human_spawn_request_complete(*r)) {
    const int k = draw_index(count);
    object* node = nodes[k].node;
    nodes[k] = nodes[--count];
    human_spawn_member* m = next_open(r);
    if (m && kind.usable(node, r->ignore)) kind.place(r, m, node);
  }
}

// ---- action nodes ----

// A node belongs to the request's action group when its type names that ambient action.
bool action_node_in_group(const action_node* n, int32_t group) {
  return n && n->node_type && n->node_type->ambient_action_type == group;
}

bool action_candidate(const action_node* n, int32_t group) {
  // Checked once, while the candidates are being sorted into the two lists. The on switch and the
  // group are tested again right before a node is used.
  return action_node_in_group(n, group) && n->disabled == 0 && action_node_get_user(n) == OBJECT_HANDLE_NONE;
}

// Creates the member at the node's entry point with its animation transform when the node is
// still on, still of the group and its spot is clear of everything but the node's own root.
bool action_try(human_spawn_request* r, human_spawn_member* m, action_node* n) {
  if (!action_node_in_group(n, r->action_group) || n->disabled != 0) return false;
  // The object that carries the node may overlap the spot: a node attached to a bench, for
  // instance, is not blocked by that bench. A failure before creation leaves the member open for
  // the next node.
  object* root = object_root(n);
  if (!human_spot_box_test(n->position, root ? root->handle : n->handle)) return false;
  vector3 entry;
  matrix33 transform;
  if (!action_node_get_entry_point(n, 0, &entry) || !action_node_get_anim_transform(n, 0, &transform)) return false;
  return place_and_create(r, m, entry, transform, NAV_HANDLE_NONE);
}

int nearest_action(action_node* const* nodes, int count, const vector3& from) {
  int best = 0;
  for (int i = 1; i < count; ++i)
    if (vector3_distance_squared(nodes[i]->position, from) < vector3_distance_squared(nodes[best]->position, from))
      best = i;
  return best;
}

// Members on the candidates: nodes with the first flag nearest first, one member at a time; then
// the others drawn at random while members are left.
void strategy_action_nodes(human_spawn_request* r, action_node* const* candidates, int count) {
  action_node* first[HUMAN_SPAWN_ACTION_NODES_MAX];
  action_node* second[HUMAN_SPAWN_ACTION_NODES_MAX];
  int first_count = 0, second_count = 0;
  for (int i = 0; i < count; ++i) {
    if (!action_candidate(candidates[i], r->action_group)) continue;
    if (candidates[i]->node_flags & ACTION_NODE_HIGH_PRIORITY) {
      if (first_count < HUMAN_SPAWN_ACTION_NODES_MAX) first[first_count++] = candidates[i];
    } else if (second_count < HUMAN_SPAWN_ACTION_NODES_MAX) {
      second[second_count++] = candidates[i];
    }
  }
  // One member goes through the nearest nodes until it is closed or the list is empty, and only
  // then does the next member start. Each node is removed before it is tried, so none is tried
  // twice.
  for (int i = 0; i < r->member_count && first_count > 0; ++i) {
    human_spawn_member* m = &r->members[i];
    while (member_open(*m) && first_count > 0) {
      const int k = nearest_action(first, first_count, r->position);
      action_node* n = first[k];
      first[k] = first[--first_count];
      action_try(r, m, n);
    }
  }
  while (second_count > 0 && !human_spawn_request_complete(*r)) {
    const int k = draw_index(second_count);
    action_node* n = second[k];
    second[k] = second[--second_count];
    if (human_spawn_member* m = next_open(r)) action_try(r, m, n);
  }
}

// Action nodes of the world within `range` of the point (squared distance at most range²; below
// it with `strict`), in the world list's order.
int action_nodes_near(const vector3& point, float range, bool strict, action_node** out, int capacity) {
  world& w = world_main();
  const world_object_list& list = w.type_lists[ACTION_NODE_OBJECT_TYPE];
  const float range_sq = range * range;
  int n = 0;
  // When more nodes are in range than fit, the first ones in list order are kept, not the nearest.
  // Callers that want the nearest have to choose among what was kept.
  for (int i = 0; w.objects && i < list.count && n < capacity; ++i) {
    action_node* a = action_node_from_object(w.objects[list.items[i]]);
    if (!a || a->is_being_destroyed()) continue;
    const float d = vector3_distance_squared(a->position, point);
    if (strict ? d < range_sq : d <= range_sq) out[n++] = a;
  }
  return n;
}

// ---- the location object ----

struct location_lists {
  // Everything the location strategy can draw from, collected once up front. The block lives in
  // the scratch pool, so pointers into it must not outlive that strategy.
  object_handle npc_nodes[HUMAN_SPAWN_NODES_MAX];
  int npc_node_count = 0;
  spot_node cover[HUMAN_SPAWN_COVER_MAX];
  int cover_count = 0;
  spot_node guards[HUMAN_SPAWN_GUARD_MAX];
  int guard_count = 0;
  action_node* actions[HUMAN_SPAWN_LOCATION_ACTIONS_MAX];
  int action_count = 0;
  navpoint* navpoints[HUMAN_SPAWN_NAVPOINTS_MAX];
  int navpoint_count = 0;
};

void add_cover(location_lists* l, object* c) {
  const cover_node* n = cover_node_from_object(c);
  // A cover node counts as standing unless its low flag is set.
  if (n && l->cover_count < HUMAN_SPAWN_COVER_MAX) l->cover[l->cover_count++] = {c, !(n->state_flags & COVER_NODE_LOW)};
}

void add_guard(location_lists* l, object* g) {
  // Guard nodes are marked as standing throughout, so their sort comes down to height alone.
  if (guard_node_from_object(g) && l->guard_count < HUMAN_SPAWN_GUARD_MAX) l->guards[l->guard_count++] = {g, true};
}

void collect_child(location_lists* l, object* c, bool deep) {
  if (c->type == NPC_SPAWN_NODE_TYPE && l->npc_node_count < HUMAN_SPAWN_NODES_MAX) {
    l->npc_nodes[l->npc_node_count++] = c->handle;
  } else if (c->type == GUARD_NODE_TYPE) {
    add_guard(l, c);
  } else if (deep) {
    // The spawn and guard node tests must stay above this return, since those two kinds are
    // gathered from the tree in both modes.
    return;  // a bounding box finds its cover nodes and navpoints by its box
  } else if (c->type == OBJECT_TYPE_COVER_NODE) {
    add_cover(l, c);
  } else if (navpoint* p = c->type == OBJECT_TYPE_NAVPOINT ? navpoint_from_object(c) : nullptr) {
    if (p->navpoint_type == NAVPOINT_PATH && l->navpoint_count < HUMAN_SPAWN_NAVPOINTS_MAX)
      l->navpoints[l->navpoint_count++] = p;
  }
}

// The children form a ring: walk it once, by the parent's child count.
void collect_descendants(location_lists* l, object* o, bool deep, int depth) {
  object* c = o->first_child;
  // Counting the children ends the walk, because the sibling links lead back to the first child
  // rather than to null. From depth 32 on, the count is taken as 0, which bounds the recursion.
  for (int n = depth < 32 ? object_child_count(o) : 0; n > 0 && c; --n, c = c->next_sibling) {
    collect_child(l, c, deep);
    if (deep) collect_descendants(l, c, deep, depth + 1);
  }
}

// A bounding box object: its npc spawn nodes and guard nodes among every descendant, cover nodes
// and path navpoints in its box; any other object: its direct children. Both: the action nodes
// within 35 m.
void location_fill(location_lists* l, object* location) {
  l->action_count = action_nodes_near(location->position, HUMAN_SPAWN_LOCATION_ACTION_RANGE, true, l->actions,
                                      HUMAN_SPAWN_LOCATION_ACTIONS_MAX);
  if (location->type != BOUNDING_BOX_TYPE) {
    collect_descendants(l, location, false, 0);
    return;
  }
  collect_descendants(l, location, true, 0);
  vector3 lo, hi;
  location->get_world_bbox(&lo, &hi);
  // One buffer serves the cover query and the navpoint query, so its size must cover the limit
  // passed to each of them.
  object_handle found[HUMAN_SPAWN_COVER_MAX];
  const int k = cover_node_query_box(lo, hi, found, COVER_NODE_QUERY_MAX);
  for (int i = 0; i < k; ++i) add_cover(l, object_from_handle(found[i]));
  const int p = object_query_aabb(lo, hi, SPATIAL_NAVPOINTS, OBJECT_TYPE_NAVPOINT, -1, found, HUMAN_SPAWN_NAVPOINTS_MAX,
                                  nullptr, nullptr);
  for (int i = 0; i < p && l->navpoint_count < HUMAN_SPAWN_NAVPOINTS_MAX; ++i) {
    navpoint* n = navpoint_from_handle(found[i]);
    if (n && n->navpoint_type == NAVPOINT_PATH) l->navpoints[l->navpoint_count++] = n;
  }
}

void strategy_location(human_spawn_request* r, object* location) {
  // The mark is released on every way out, which gives the scratch memory back. Without a pool or
  // memory the strategy does nothing, and the cascade goes on with the members still open.
  mempool_mark mark;
  mempool_mark_init(&mark, nullptr);
  mempool_base* pool = thread_scratch_pool();
  auto* l =
      pool ? static_cast<location_lists*>(pool->allocate(sizeof(location_lists), alignof(location_lists))) : nullptr;
  if (!l) {
    mempool_mark_release(&mark);
    return;
  }
  *l = location_lists{};
  location_fill(l, location);
  // The four node kinds run only when the request asks for them by flag; the navpoints below need
  // no flag. The order decides which spots are used up first.
  if ((r->flags & HUMAN_SPAWN_USE_NPC_NODES) && !human_spawn_request_complete(*r))
    strategy_npc_nodes(r, l->npc_nodes, l->npc_node_count, false);
  if ((r->flags & HUMAN_SPAWN_USE_COVER) && !human_spawn_request_complete(*r))
    strategy_spots(r, l->cover, l->cover_count, COVER_SPOTS);
  if ((r->flags & HUMAN_SPAWN_USE_GUARD) && !human_spawn_request_complete(*r))
    strategy_spots(r, l->guards, l->guard_count, GUARD_SPOTS);
  if ((r->flags & HUMAN_SPAWN_USE_ACTION_NODES) && !human_spawn_request_complete(*r)) {
    strategy_action_nodes(r, l->actions, l->action_count);
    l->action_count = 0;
  }
  if (!human_spawn_request_complete(*r)) {
    // A zero position stands for one that was not given, so distances are then measured from the
    // location object.
    const vector3 from = vector3_is_zero(r->position) ? location->position : r->position;
    while (l->navpoint_count > 0 && !human_spawn_request_complete(*r)) {
      int best = 0;
      for (int i = 1; i < l->navpoint_count; ++i)
        if (vector3_distance_squared(l->navpoints[i]->position, from) <
            vector3_distance_squared(l->navpoints[best]->position, from))
          best = i;
      navpoint* p = l->navpoints[best];
      l->navpoints[best] = l->navpoints[--l->navpoint_count];
      if (navpoint_on(p)) strategy_path(r, p);
    }
  }
  // Gives the later strategies a centre to search around; the mesh search in particular is skipped
  // while the position is zero.
  if (!human_spawn_request_complete(*r) && vector3_is_zero(r->position)) r->position = location->position;
  mempool_mark_release(&mark);
}

// ---- navigation cells ----

// Tries the grid around the cell's centre: every free point gives the next open member (all of
// them with `all`, else the first).
void cell_grid(human_spawn_request* r, nav_cell* cell, bool all) {
  const vector3 centre = nav_cell_center(cell);
  const nav_handle handle = nav_cell_to_handle(cell);
  for (int k = 0; k < HUMAN_SPAWN_GRID_POINTS && !human_spawn_request_complete(*r); ++k) {
    float x, z;
    human_spawn_grid_offset(k, &x, &z);
    vector3 at{centre.x + x, centre.y, centre.z + z};
    // Tests the cell outline before the costlier ground and collision tests. A grid point that
    // falls outside this cell is simply skipped.
    if (!nav_cell_contains_point_xz(cell, at.x, at.z)) continue;
    at = on_ground(at);
    if (!human_spot_capsule_test(&at, OBJECT_HANDLE_NONE)) continue;
    human_spawn_member* m = next_open(r);
    if (m) place_and_create(r, m, at, r->orientation, handle);
    // Leaving after the first free point puts at most one member into each cell, which spreads a
    // group over the region. The mesh search passes true and fills a cell before it moves on.
    if (!all) return;
  }
}

void strategy_region(human_spawn_request* r, object* region) {
  vector3 lo, hi;
  region->get_local_bbox(&lo, &hi);
  nav_cell* cells[HUMAN_SPAWN_REGION_CELLS];
  // The region's local box is passed with its position and orientation, so a rotated region is
  // searched as a rotated box. The cells found are then drawn at random, each at most once.
  int count = nav_cells_query_box(region->position, region->orientation, lo, hi, cells, HUMAN_SPAWN_REGION_CELLS,
                                  NAV_MESH_FOOT, nullptr);
  while (count > 0 && !human_spawn_request_complete(*r)) {
    const int k = count == 1 ? 0 : random_int_range(0, count - 1);
    nav_cell* c = cells[k];
    cells[k] = cells[--count];
    cell_grid(r, c, false);
  }
}

// One entry of the mesh search. Entries are marked as taken but not removed, so a visited cell is
// still found by the duplicate check and cannot be queued again.
struct mesh_entry {
  nav_cell* cell;
  float distance_sq;
  int32_t depth;
  bool taken;
};

bool mesh_queued(const mesh_entry* q, int n, const nav_cell* c) {
  for (int i = 0; i < n; ++i)
    if (q[i].cell == c) return true;
  return false;
}

void mesh_push(mesh_entry* q, int* n, nav_cell* c, const vector3& from, int depth) {
  // A full queue drops further cells without notice, so the search then ends with those already
  // queued.
  if (!c || *n >= HUMAN_SPAWN_MESH_QUEUE || mesh_queued(q, *n, c)) return;
  q[(*n)++] = mesh_entry{c, vector3_distance_squared(nav_cell_center(c), from), depth, false};
}

// Best-first over the cells around the position, at most five links from the first cells.
void strategy_mesh(human_spawn_request* r) {
  g_last_mesh_visits = g_last_mesh_depth = 0;
  const vector3 from = on_ground(r->position);
  mempool_mark mark;
  mempool_mark_init(&mark, nullptr);
  mempool_base* pool = thread_scratch_pool();
  auto* q =
      pool ? static_cast<mesh_entry*>(pool->allocate(sizeof(mesh_entry) * HUMAN_SPAWN_MESH_QUEUE, alignof(mesh_entry)))
           : nullptr;
  if (!q) {
    mempool_mark_release(&mark);
    return;
  }
  int n = 0;
  nav_cell* first[HUMAN_SPAWN_MESH_CELLS];
  // The search starts from the foot cells within 10 m to each side and 50 m above or below the
  // ground point. Their depth is 0.
  const int found = nav_cells_query_box(from, matrix33{}, vector3{-10.0f, -50.0f, -10.0f}, vector3{10.0f, 50.0f, 10.0f},
                                        first, HUMAN_SPAWN_MESH_CELLS, NAV_MESH_FOOT, nullptr);
  for (int i = 0; i < found; ++i) mesh_push(q, &n, first[i], from, 0);
  // With no cell in the box, the nearest cell is used, or failing that the cell belonging to the
  // nearest border point. If neither exists, nothing is queued and the loop below ends at once.
  if (n == 0) {
    nav_handle h = NAV_HANDLE_NONE;
    nav_cell* c = nav_find_nearest_cell(from, NAV_MESH_FOOT, &h, true, NAV_ALLOW_ALL, nullptr);
    if (!c) {
      vector3 border;
      nav_find_nearest_border_point(from, NAV_MESH_FOOT, &border, &c);
    }
    mesh_push(q, &n, c, from, 0);
  }
  while (!human_spawn_request_complete(*r)) {
    int best = -1;
    // Picks the untaken cell whose centre is nearest to the start, whatever its depth, so members
    // gather around the position.
    for (int i = 0; i < n; ++i)
      if (!q[i].taken && (best < 0 || q[i].distance_sq < q[best].distance_sq)) best = i;
    if (best < 0) break;
    q[best].taken = true;
    ++g_last_mesh_visits;
    if (q[best].depth > g_last_mesh_depth) g_last_mesh_depth = q[best].depth;
    nav_cell* c = q[best].cell;
    // A blocked cell gets no members, but its neighbours are still queued, so the search can pass
    // through it to open ground beyond.
    if (!(c->flags & NAV_CELL_BLOCKED)) cell_grid(r, c, true);
    const int depth = q[best].depth + 1;
    // Cells at the depth limit are still tried but not expanded. With a limit of 5, a cell five
    // links out can take members while its unseen neighbours are not queued.
    if (depth > HUMAN_SPAWN_MESH_DEPTH) continue;
    for (nav_cell* next : c->neighbours) mesh_push(q, &n, next, from, depth);
  }
  mempool_mark_release(&mark);
}

// ---- the vehicle strategy ----

bool seat_taken(const vehicle* v, int seat) {
  // A seat number outside the occupant table counts as free, which also keeps the array access in
  // range.
  return seat >= 0 && seat < VEHICLE_SEAT_KEYS && v->seat_occupants[seat] != OBJECT_HANDLE_NONE;
}

void strategy_vehicle(human_spawn_request* r, vehicle* v) {
  // Overwrites the request's position, so members that find no seat are placed around the vehicle
  // by the later strategies.
  r->position = v->position;
  const int seats = vehicle_get_seat_count(v);
  int taken = 0;
  for (int s = r->first_seat; s < seats; ++s) taken += seat_taken(v, s) ? 1 : 0;
  // Seats below the first seat are not counted at all. With 4 seats, first seat 1 and one of seats
  // 1 to 3 taken, 4 - 1 - 1 = 2 members can enter.
  const int free_seats = seats - r->first_seat - taken;
  if (free_seats <= 0) return;
  int entered = 0;
  int next_seat = r->first_seat;
  for (int i = 0; i < r->member_count && entered < free_seats; ++i) {
    human_spawn_member* m = &r->members[i];
    // A failed creation uses up no seat: the loop goes on to the next member without raising the
    // count.
    if (!member_open(*m) || !place_and_create(r, m, v->position, v->orientation, NAV_HANDLE_NONE)) continue;
    human* h = human_from_handle(m->object);
    vehicle_enter_request entry;
    entry.flags = 0x1 | 0x4;  // at once, without the readiness checks
    if (r->first_seat > 0) {
      while (next_seat < seats && seat_taken(v, next_seat)) ++next_seat;
      // Moves past the seat just given, so the next member gets another one even if the occupant
      // table does not show this entry yet. With a first seat of 0, the choice is left to the
      // entering code.
      entry.seat = next_seat++;
    } else {
      entry.any_seat = 1;
    }
    if (h) human_enter_vehicle(h, v, &entry);
    ++entered;
  }
}

bool request_finite(const human_spawn_request& r) {
  return vector3_is_finite(r.position) && matrix33_is_finite(r.orientation);
}

}  // namespace

void human_spawn_grid_offset(int k, float* x, float* z) {
  // An index out of range gives the centre point instead of reading past the table.
  if (k < 0 || k >= HUMAN_SPAWN_GRID_POINTS) k = 0;
  *x = GRID[k][0] * HUMAN_SPAWN_GRID_STEP;
  *z = GRID[k][1] * HUMAN_SPAWN_GRID_STEP;
}

int human_spawn_last_mesh_visits() { return g_last_mesh_visits; }
int human_spawn_last_mesh_depth() { return g_last_mesh_depth; }

void human_spawn_request_init(human_spawn_request* request, int32_t manager) {
  *request = human_spawn_request{};
  request->manager = manager;
}

bool human_spawn_request_add(human_spawn_request* request, const character_info* type, int32_t load_out) {
  if (request->member_count >= HUMAN_SPAWN_MEMBERS_MAX) return false;
  human_spawn_member& m = request->members[request->member_count++];
  m = human_spawn_member{};
  m.character_type = type;
  m.load_out = load_out;
  return true;
}

bool human_spawn_member_failed(const human_spawn_member& m) {
  return (m.flags & HUMAN_MEMBER_DONE) && m.object == OBJECT_HANDLE_NONE;
}

// Complete only means that no member is open. Failed members count as complete and so does an
// empty request, so success has to be checked separately.
bool human_spawn_request_complete(const human_spawn_request& r) {
  for (int i = 0; i < r.member_count; ++i)
    if (member_open(r.members[i])) return false;
  return true;
}

bool human_spawn_request_valid(const human_spawn_request* r) {
  if (!r || r->member_count <= 0 || r->member_count > HUMAN_SPAWN_MEMBERS_MAX || r->manager == -1) return false;
  // A zero position is accepted only together with a region. Members that already have an object
  // make the request invalid, so the same request cannot be spawned twice.
  if (vector3_is_zero(r->position) && r->region == OBJECT_HANDLE_NONE) return false;
  for (int i = 0; i < r->member_count; ++i)
    if (!r->members[i].character_type || r->members[i].object != OBJECT_HANDLE_NONE) return false;
  return true;
}

namespace {

// Returns 0 when each member was created, 1 when the zone or a type's container is not loaded yet
// and a later try may succeed, and 2 when the request is refused or spawning fails.
int request_answer(human_spawn_request* r) {
  if (multi_match_active() || !human_spawn_request_valid(r)) return 2;
  if (!vector3_is_finite(r->position)) {
    msg_set("human spawn: the request's position is not finite");
    return 2;
  }
  world& w = world_main();
  const world_zone* zone = zone_from_position(&w, r->position);
  if (!zone || zone->state != ZONE_STATE_OBJECTS_CREATED) return 1;
  const spawn_type_services& services = spawn_type_services_get();
  for (int i = 0; i < r->member_count; ++i) {
    const spawn_type_record* record = spawn_type_record_human(r->members[i].character_type);
    if (!spawn_type_record_present(record)) return 2;
    if (!record->container || services.container_state(record->container) != STREAM2_LOADED) return 1;
    // The flags are set one by one while the loop runs, so an answer of 1 may leave some members
    // marked. That does no harm, because the next run checks every type again.
    r->members[i].flags |= HUMAN_MEMBER_TYPE_READY;
  }
  return human_spawn_request_spawn(r) ? 0 : 2;
}

}  // namespace

int human_spawn_request_run(human_spawn_request* r) {
  const int answer = request_answer(r);
  spawn_request_count_human(answer);
  return answer;
}

// Returns true only if each member got its character. On false some of them may already exist, and
// the caller decides whether to destroy them. Callers that skip the run step must mark the members
// as ready themselves.
bool human_spawn_request_spawn(human_spawn_request* r) {
  if (!human_spawn_request_valid(r) || !request_finite(*r)) return false;
  for (int i = 0; i < r->member_count; ++i)
    if (!(r->members[i].flags & HUMAN_MEMBER_TYPE_READY)) return false;
  r->zone_cell = zone_cell_byte_at(r->position);
  bool cascade = true;
  // Only the first member is put at the exact position, with no spot test and no nav cell. Its
  // attempt is final, so a request with one member skips the cascade even when creation failed;
  // further members go through it.
  if (r->flags & HUMAN_SPAWN_EXACT) {
    human_spawn_member* m = &r->members[0];
    m->position = r->position;
    m->orientation = r->orientation;
    human_spawn_member_create(r, m);
    cascade = !human_spawn_request_complete(*r);
  }
  if (cascade) {
    if (vehicle* v = vehicle_from_handle(r->vehicle)) strategy_vehicle(r, v);
    object* location = object_from_handle(r->location);
    if (location && !human_spawn_request_complete(*r)) strategy_location(r, location);
    if ((r->flags & HUMAN_SPAWN_USE_NPC_NODES) && !human_spawn_request_complete(*r)) {
      object_handle nodes[HUMAN_SPAWN_NODES_MAX];
      strategy_npc_nodes(r, nodes, npc_nodes_without_parent(r->position, nodes), true);
    }
    navpoint* p = navpoint_from_handle(r->navpoint);
    // A navpoint attached to a parent ends the cascade after the path strategy: action nodes,
    // region and mesh are skipped, and members still open make the request fail. This holds even
    // if the navpoint itself is switched off.
    const bool stop = p && p->parent_handle != OBJECT_HANDLE_NONE;
    if (p && navpoint_on(p) && !human_spawn_request_complete(*r)) strategy_path(r, p);
    if (!stop && (r->flags & HUMAN_SPAWN_USE_ACTION_NODES) && !human_spawn_request_complete(*r)) {
      action_node* near[HUMAN_SPAWN_ACTION_NODES_MAX];
      strategy_action_nodes(
          r, near, action_nodes_near(r->position, HUMAN_SPAWN_ACTION_RANGE, false, near, HUMAN_SPAWN_ACTION_NODES_MAX));
    }
    if (!stop) {
      object* region = object_from_handle(r->region);
      if (region && !human_spawn_request_complete(*r)) strategy_region(r, region);
      if (!vector3_is_zero(r->position) && !human_spawn_request_complete(*r)) strategy_mesh(r);
    }
  }
  for (int i = 0; i < r->member_count; ++i)
    if (!(r->members[i].flags & HUMAN_MEMBER_DONE) || human_spawn_member_failed(r->members[i])) return false;
  return true;
}

object_handle human_spawn_member_create(human_spawn_request* r, human_spawn_member* m) {
  // Calling again is harmless: a created member returns its existing handle, and a failed one
  // returns none without another attempt.
  if (m->object != OBJECT_HANDLE_NONE) return m->object;
  if (m->flags & HUMAN_MEMBER_DONE) return OBJECT_HANDLE_NONE;
  // Set before the checks below, so each failure from here on is final. Loops that wait for a
  // member to close depend on this.
  m->flags |= HUMAN_MEMBER_DONE;
  if (!m->character_type || !m->character_type->name || vector3_is_zero(m->position)) return OBJECT_HANDLE_NONE;
  // A character is never made at a position that is not finite.
  if (!vector3_is_finite(m->position)) {
    msg_set("human spawn: member position is not finite");
    return OBJECT_HANDLE_NONE;
  }
  // Takes the member's own orientation if it is a finite rotation, else the request's, else the
  // default matrix, so a bad matrix does not reach the new object.
  const matrix33 orientation = usable_orientation(m->orientation)   ? m->orientation
                               : usable_orientation(r->orientation) ? r->orientation
                                                                    : matrix33{};
  prop_block block;
  const int32_t ambient = r->ambient_behavior;
  bool ok = prop_block_make_transform(m->position, &block, orientation, nullptr) &&
            prop_block_add_string(m->character_type->name, &block, pk_npc_type) &&
            prop_block_set_value(&block, pk_npc_flags.hash, r->npc_flags, sizeof r->npc_flags) &&
            prop_block_set_value(&block, pk_human_flags.hash, r->human_flags, sizeof r->human_flags) &&
            prop_block_set_value(&block, pk_manager.hash, &r->manager, sizeof r->manager) &&
            prop_block_set_value(&block, pk_load_out.hash, &m->load_out, sizeof m->load_out);
  // A negative ambient behavior means none, and the property is then left out of the block.
  if (ok && ambient >= 0) ok = prop_block_set_value(&block, pk_ambient_behavior.hash, &ambient, sizeof ambient);
  if (ok && (m->flags & HUMAN_MEMBER_PLACED))
    ok = prop_block_set_value(&block, pk_nav_cell.hash, m->nav_cell, sizeof m->nav_cell);
  object* o = nullptr;
  if (ok) {
    world& w = world_main();
    o = object_create(&w, object_type_id("npc"), &block, zone_from_position(&w, m->position), OBJECT_HANDLE_NONE);
  }
  // The block is freed whether or not the object was made, and only after creation has read it.
  prop_block_free(&block);
  if (!o) return OBJECT_HANDLE_NONE;
  // Without the keep flag, the character is marked as one that may be despawned.
  if (!(r->flags & HUMAN_SPAWN_KEEP)) o->flags_d |= OBJECT_D_DESPAWNABLE;
  m->object = o->handle;
  return m->object;
}

void human_spawn_request_destroy_created(human_spawn_request* r) {
  for (int i = 0; i < r->member_count; ++i) {
    if (r->members[i].object == OBJECT_HANDLE_NONE) continue;
    object_destroy_by_handle(r->members[i].object, &world_main(), false);
    // The done flag stays set, so the member now counts as failed rather than open. The request
    // has to be initialised and filled again before it can spawn anything.
    r->members[i].object = OBJECT_HANDLE_NONE;
  }
}

object_handle human_spawn_fill_vehicle_seat(const character_info* type, object_handle vehicle_handle, int32_t seat) {
  const vehicle* v = vehicle_from_handle(vehicle_handle);
  if (!v || !spawn_type_human_ready(type)) return OBJECT_HANDLE_NONE;
  human_spawn_request r;
  human_spawn_request_init(&r, HUMAN_SPAWN_MANAGER_NODES);
  r.position = v->position;
  r.orientation = v->orientation;
  r.vehicle = vehicle_handle;
  // This is the lowest seat to consider, not a fixed one: if seat 2 is asked for but taken, a free
  // seat 3 is used. A value of 0 allows any seat.
  r.first_seat = seat;
  human_spawn_request_add(&r, type);
  // An answer of 1 is treated like a failure here; nothing is queued, so the caller has to ask
  // again later.
  if (human_spawn_request_run(&r) != 0) {
    human_spawn_request_destroy_created(&r);
    return OBJECT_HANDLE_NONE;
  }
  return r.members[0].object;
}

bool human_spot_box_test(const vector3& point, object_handle ignore) {
  // The point is at the feet: the box starts at its height and extends upward only, with the half
  // width on both horizontal axes.
  const vector3 lo{point.x - HUMAN_SPOT_HALF_WIDTH, point.y, point.z - HUMAN_SPOT_HALF_WIDTH};
  const vector3 hi{point.x + HUMAN_SPOT_HALF_WIDTH, point.y + HUMAN_SPOT_HEIGHT, point.z + HUMAN_SPOT_HALF_WIDTH};
  object_handle hits[HUMAN_SPOT_HITS_MAX];
  const int n =
      physics_query_aabb(lo, hi, hits, HUMAN_SPOT_HITS_MAX, SPAWN_COLLISION_FILTER, not_terrain, nullptr, nullptr);
  for (int i = 0; i < n; ++i) {
    // With nothing to ignore, the first hit that is not terrain blocks the spot. Otherwise every
    // hit must be the ignored object or belong to its tree.
    if (ignore == OBJECT_HANDLE_NONE) return false;
    if (!descends_from(object_from_handle(hits[i]), ignore)) return false;
  }
  return !npc_near(point);
}

bool human_spot_capsule_test(vector3* point, object_handle ignore) {
  // Without an object to ignore, this is the plain box test, and the point is not moved.
  if (ignore == OBJECT_HANDLE_NONE) return human_spot_box_test(*point, ignore);
  object_handle hits[OBJECT_QUERY_STANDING_CAPSULE_CAPACITY];
  const int found =
      object_query_standing_capsule(*point, HUMAN_SPOT_HALF_WIDTH, HUMAN_SPOT_HEIGHT, SPAWN_COLLISION_FILTER, hits);
  int n = 0;
  object* hit = nullptr;
  for (int i = 0; i < found; ++i) {
    object* o = object_from_handle(hits[i]);
    if (!not_terrain(o, 0, nullptr)) continue;
    hit = o;
    ++n;
  }
  // Two or more objects block the spot even if one of them is the ignored object. Unlike the box
  // test, a single hit passes freely only if it is that very object; its children do not count.
  if (n > 1) return false;
  if (n == 1 && hit->handle != ignore) {
    // A mover may serve as floor. The ray looks down onto it from above the point, and a ray that
    // meets nothing means no footing was found.
    if (hit->subtype != OBJECT_SUBTYPE_ZVK_MOVER) return false;
    physics_ray_request ray;
    ray.from = *point + vector3{0.0f, HUMAN_SPOT_RAY_HEIGHT, 0.0f};
    ray.to = *point;
    ray.filter_info = SPAWN_COLLISION_FILTER;
    physics_hit_list list;
    if (!physics_ray_cast(&ray, &list) || list.count() == 0) return false;
    const float rise = list[0].position.y - point->y;
    if (rise >= HUMAN_SPOT_STEP_MAX) return false;
    // Lifts the caller's point onto the surface: a point at 10.0 with a hit at 10.2 becomes 10.2,
    // provided the 0.2 rise is below the step limit. The distance to other characters is then
    // measured from the new height.
    point->y = list[0].position.y;
  }
  return !npc_near(*point);
}
