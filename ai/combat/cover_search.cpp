/*
 * Finds a cover node by spreading a lowest-cost-first walk from the searcher over mesh cells and
 * linked navpoints, with steps toward a near threat priced above their length. A request is filled
 * by one of the init functions, then ai_cover_search_run collects nodes that pass cheap geometric
 * tests and walks the graph. The costly tests of a node wait until the walk reaches its cell or
 * navpoint. All working data sits in one static scratch, so searches cannot nest, and cells and
 * navpoints carry stamps that tie their marks to one search. A per-frame table caps the searches
 * until ai_cover_search_frame_reset clears it.
 */
#include "ai/combat/cover_search.h"

#include <algorithm>
#include <cmath>

#include "ai/combat/attack_action.h"
#include "ai/combat/combat_target.h"
#include "ai/navigation/nav_cell_geometry.h"
#include "ai/navigation/nav_mesh.h"
#include "ai/navigation/nav_point_queries.h"
#include "ai/navigation/nav_route_queries.h"
#include "ai/navigation/nav_search_scratch.h"
#include "ai/navigation/nav_walks.h"
#include "ai/navigation/navpoint_graph.h"
#include "ai/npc_ai_info.h"
#include "ai/perception/ai_checks.h"
#include "ai/perception/ai_helpers.h"
#include "ai/perception/awareness_checks.h"
#include "ai/search/search_helpers.h"
#include "base/geometry.h"
#include "base/message.h"
#include "characters/human.h"
#include "characters/human_queries.h"
#include "characters/npc.h"
#include "physics/queries.h"
#include "weapons/weapon.h"
#include "weapons/weapon_table.h"
#include "world/inventory_items.h"
#include "world/level_objects/cover_node.h"
#include "world/level_objects/navpoint.h"
#include "world/object_attach.h"
#include "world/spatial_index.h"
#include "world/world.h"
#include "world/world_hooks.h"

namespace {

constexpr float NO_FIREARM_MIN = 10.0f;
constexpr float NO_FIREARM_MAX = 50.0f;
// Applied to a squared distance, so the distance itself shrinks to 0.6 of its value.
constexpr float INDOOR_MIN_SQUARED_SCALE = 0.36f;
constexpr float INDOOR_DANGER_SCALE = 0.75f;
constexpr float ON_GROUND_TOLERANCE = 1.25f;
constexpr float NEAR_THREAT = 10.0f;
constexpr float FAR_THREAT = 40.0f;
constexpr float FAR_FACTOR = 1.5f;
constexpr float QUERY_SHARE = 0.6f;
constexpr float AHEAD_LIMIT = 0.5f;
constexpr float SEARCH_COS_80 = 0.17367f;  // cos 1.39624 rad
constexpr float SEARCH_NAVPOINT_HEIGHT = 1.0f;
constexpr float SHORTCUT_SLACK = 1.0f;
constexpr float MIN_STEP = 0.001f;
constexpr int NAVPOINT_CHAIN_MAX = 64;
// Node indices are kept in 16 bits in cells, navpoints and candidates, so the node pool has to
// stay smaller than this marker.
constexpr uint16_t INDEX_NONE = 0xffff;
// The spot a node's user takes.
constexpr float SPOT_SIDE = 0.3f;
constexpr float SPOT_BACK = 0.45f;
constexpr float SPOT_FRONT = 0.3f;
constexpr float SPOT_HIGH = 1.8f;
constexpr float SPOT_LOW = 1.325f;
constexpr int SPOT_MOVERS_MAX = 8;

enum node_kind : uint8_t { KIND_START = 0, KIND_CELL = 1, KIND_NAVPOINT = 2, KIND_CANDIDATE = 3 };

// HAS_NODE says that the candidate's search_node index is valid; EVALUATED says that the costly
// tests have run, with REJECTED and PARTIAL holding their result.
constexpr uint8_t CAND_HAS_NODE = 0x1;
constexpr uint8_t CAND_EVALUATED = 0x2;
constexpr uint8_t CAND_PARTIAL = 0x4;
constexpr uint8_t CAND_REJECTED = 0x8;

// A cover node that passed the collecting tests. The navpoint is set for building nodes alone, and
// decides whether the walk reaches the node through that navpoint or through its mesh cell.
struct candidate {
  cover_node* node = nullptr;
  navpoint* point = nullptr;
  float added = 0.0f;
  uint16_t search_node = INDEX_NONE;
  uint8_t flags = 0;
};

// One place reached by the walk. g is the walked cost from the start and f is g plus the added
// cost, which is non-zero for partly protecting candidates alone; there is no estimate of the
// remaining way. open_index is the node's heap slot, or -1 while it is not in the heap.
struct search_node {
  uint8_t kind = KIND_START;
  nav_cell* cell = nullptr;
  navpoint* point = nullptr;
  int32_t candidate = -1;
  vector3 position;
  int32_t parent = -1;
  float g = 0.0f;
  float added = 0.0f;
  float f = 0.0f;
  int32_t open_index = -1;
  bool closed = false;
};

// Fixed pools reused by every search. The counts decide which entries are live; anything past them
// is left over from an earlier search.
struct scratch {
  ai_cover_search_request request;
  candidate candidates[COVER_SEARCH_CANDIDATES_MAX];
  int candidate_count = 0;
  search_node nodes[COVER_SEARCH_NODES_MAX];
  int node_count = 0;
  int32_t heap[COVER_SEARCH_NODES_MAX];
  int heap_count = 0;
  int32_t best = -1;
  uint32_t cell_stamp = 0;
  uint32_t navpoint_stamp = 0;
  bool running = false;
};

scratch& scratch_get() {
  static scratch s;
  return s;
}

// The NPCs that searched since the last reset. A limit of zero or less lifts the cap, and handles
// past the end of the array are then no longer recorded.
struct frame_table {
  object_handle npcs[COVER_SEARCHES_PER_FRAME * 64] = {};
  int count = 0;
  int limit = COVER_SEARCHES_PER_FRAME;
};

frame_table g_frame;
ai_cover_search_stats g_stats;

// ---- the open heap ----

float key(int32_t node) { return scratch_get().nodes[node].f; }

// Every move inside the heap goes through here so that open_index matches the slot; relax depends
// on it to find an open node whose cost has dropped.
void heap_place(int index, int32_t node) {
  scratch& s = scratch_get();
  s.heap[index] = node;
  s.nodes[node].open_index = index;
}

void heap_up(int index) {
  scratch& s = scratch_get();
  const int32_t node = s.heap[index];
  while (index > 0) {
    const int parent = (index - 1) / 2;
    if (!(key(node) < key(s.heap[parent]))) break;
    heap_place(index, s.heap[parent]);
    index = parent;
  }
  heap_place(index, node);
}

void heap_down(int index) {
  scratch& s = scratch_get();
  const int32_t node = s.heap[index];
  for (;;) {
    const int left = index * 2 + 1, right = left + 1;
    if (left >= s.heap_count) break;
    int child = left;
    // On equal keys the right child is preferred, which fixes the order in which equally costly
    // places are expanded.
    if (right < s.heap_count && key(s.heap[right]) <= key(s.heap[left])) child = right;
    if (!(key(s.heap[child]) < key(node))) break;
    heap_place(index, s.heap[child]);
    index = child;
  }
  heap_place(index, node);
}

void heap_push(int32_t node) {
  scratch& s = scratch_get();
  heap_place(s.heap_count++, node);
  heap_up(s.heap_count - 1);
}

int32_t heap_pop() {
  scratch& s = scratch_get();
  if (s.heap_count <= 0) return -1;
  const int32_t top = s.heap[0];
  // Marks the node as out of the heap before the last entry takes the root and sinks to its place.
  s.nodes[top].open_index = -1;
  if (--s.heap_count > 0) {
    heap_place(0, s.heap[s.heap_count]);
    heap_down(0);
  }
  return top;
}

// ---- the request ----

void weapon_distances(ai_cover_search_request* r, npc* n) {
  // Without a firearm, or without its weapon data, the fixed 10 m and 50 m limits stand in. Both
  // limits are stored squared, so later tests compare them with squared distances.
  const weapon* w = weapon_from_object(npc_get_firearm(n));
  const float min_distance = w && w->winfo ? w->winfo->min_engagement_distance : NO_FIREARM_MIN;
  const float max_distance = w && w->winfo ? w->winfo->range : NO_FIREARM_MAX;
  r->min_distance_squared = min_distance * min_distance;
  r->max_distance_squared = max_distance * max_distance;
}

// Centre, direction and distance from the threat; no point at all leaves them as they were.
void threat_geometry(ai_cover_search_request* r) {
  // A threat object takes precedence over points. Several points are averaged: (0, 0, 0) and (10,
  // 0, 0) give the centre (5, 0, 0). The searcher must be set, since its position is read below.
  if (r->threat_object) {
    r->threat_centre = r->threat_object->position;
  } else if (r->threat_point_count > 0) {
    vector3 sum{0.0f, 0.0f, 0.0f};
    for (int i = 0; i < r->threat_point_count; ++i) sum = sum + r->threat_points[i];
    r->threat_centre = sum * (1.0f / static_cast<float>(r->threat_point_count));
  } else {
    return;
  }
  const vector3 offset = r->threat_centre - r->searcher->position;
  r->threat_distance = vector3_length(offset);
  r->threat_direction = vector3_normalized_safe(offset);
}

// The order matters here: the weapon distances must exist before the indoor scaling changes them,
// and the threat distance must be known before the search distance is stretched by it. A null NPC
// leaves the distances at their defaults.
void request_common(ai_cover_search_request* r, npc* n, cover_node* excluded, float desired) {
  r->searcher = n;
  r->excluded = excluded;
  r->bound_object = n && n->ai_info ? ai_get_squad_target_object(n->ai_info) : nullptr;
  r->danger_base = COVER_SEARCH_DANGER_BASE;
  if (!n) return;
  weapon_distances(r, n);
  // Inside a building and off the navmesh ground, fighting distances shrink: a 10 m minimum
  // becomes 6 m and the danger radius drops to three quarters.
  if (n->ai_info && ai_building_distance(&n->ai_info->awareness) == 0.0f &&
      !ai_object_on_navmesh_ground(n, ON_GROUND_TOLERANCE, nullptr)) {
    r->min_distance_squared *= INDOOR_MIN_SQUARED_SCALE;
    r->danger_radius *= INDOOR_DANGER_SCALE;
  }
  threat_geometry(r);
  // The search distance grows from 1 to 1.5 times the desired one as the threat goes from 10 m to
  // 40 m away. At 25 m, t is 0.5, so a desired 20 m becomes 25 m and the query radius 15 m.
  const float t = std::clamp((r->threat_distance - NEAR_THREAT) / (FAR_THREAT - NEAR_THREAT), 0.0f, 1.0f);
  r->search_distance = desired * (1.0f + (FAR_FACTOR - 1.0f) * t);
  r->query_radius = QUERY_SHARE * r->search_distance;
}

// ---- collecting candidates ----

bool inside_building(const cover_node* node) { return (node->firing_flags & COVER_BY_NAVPOINTS) != 0; }

// The seven tests of a queried node; the navpoint of a building node when accepted.
bool node_passes(const ai_cover_search_request& r, cover_node* node, navpoint** out_point) {
  *out_point = nullptr;
  if (!cover_node_available(node) || node == r.excluded) return false;
  const vector3& centre = r.threat_centre;
  const vector3& me = r.searcher->position;
  const float my_squared = vector3_distance_squared(me, centre);
  // With no_retreat, neither the node nor the mesh position where it is entered may lie farther
  // from the threat than the searcher does now.
  if (r.no_retreat) {
    float m = vector3_distance_squared(node->position, centre);
    if (node->nav_cell != -1) m = std::max(m, vector3_distance_squared(node->nav_position, centre));
    if (my_squared < m) return false;
  }
  // The threat has to be in the half space the node faces; cover facing away from it is dropped.
  if (vector3_dot(node->orientation.forward, centre - node->position) < 0.0f) return false;
  const vector3 offset = node->position - me;
  const float offset_squared = vector3_dot(offset, offset);
  if (offset_squared > r.search_distance * r.search_distance) return false;
  // p is how many metres the node lies toward the threat, negative when away from it, and c is the
  // cosine of that direction.
  const float p = vector3_dot(offset, r.threat_direction);
  const float length = std::sqrt(offset_squared);
  const float c = length > 0.0f ? p / length : 0.0f;
  const float d2 = vector3_distance_squared(node->position, centre);
  // Being out of weapon range is not enough to drop a node: it must also lead at least 0.5 m away
  // from the threat, within about 80 degrees of straight back. A far node that closes the distance
  // is kept.
  if (d2 > r.max_distance_squared && p <= -AHEAD_LIMIT && c <= -SEARCH_COS_80) return false;
  // The mirror case: a node closer than the minimum distance is dropped when going there means
  // heading at the threat, but kept when it lies sideways or back.
  if (d2 < r.min_distance_squared && p >= AHEAD_LIMIT && c >= SEARCH_COS_80) return false;
  // A building node is entered through a navpoint, so its mesh cell is not looked at, and without
  // a suitable navpoint it is refused.
  if (inside_building(node)) {
    *out_point = cover_node_building_navpoint(node);
    return *out_point != nullptr;
  }
  return node->nav_cell != -1;  // a node without a cell is never reached over the mesh
}

// Turns the sphere query into candidates, stopping when the candidate array is full. Returning
// zero lets the caller skip the walk.
int collect(scratch& s) {
  object_handle found[COVER_SEARCH_QUERY_MAX];
  const ai_cover_search_request& r = s.request;
  const int count = ai_collect_cover_nodes_near(r.searcher->position, r.query_radius, found, COVER_SEARCH_QUERY_MAX);
  g_stats.last_examined = count;
  for (int i = 0; i < count && s.candidate_count < COVER_SEARCH_CANDIDATES_MAX; ++i) {
    cover_node* node = cover_node_from_handle(found[i]);
    navpoint* point = nullptr;
    if (!node || !node_passes(r, node, &point)) continue;
    candidate& c = s.candidates[s.candidate_count++];
    // The slot still holds the flags of an earlier search, and a stale REJECTED or HAS_NODE would
    // corrupt this one.
    c = candidate{};
    c.node = node;
    c.point = point;
  }
  return s.candidate_count;
}

// ---- evaluating a candidate ----

int rating(const ai_cover_search_request& r, const cover_node* node) {
  // Rates the protection as 0 for none, 1 for partial and 2 for full. A threat object is judged
  // from its eye, or from 1.6 m above its position if it is not a human; for points the best
  // rating counts, so protection from one of them is enough.
  const object_handle me = r.searcher->handle;
  if (r.threat_object) {
    vector3 eye = r.threat_object->position + vector3{0.0f, 1.6f, 0.0f};
    if (human* h = human_from_handle(r.threat_object->handle)) human_get_eye_point(h, &eye);
    return cover_node_rate_against_threat(eye, node, me, true);
  }
  int best = 0;
  for (int i = 0; i < r.threat_point_count && best < 2; ++i)
    best = std::max(best, cover_node_rate_against_point(node, me, r.threat_points[i], true));
  return best;
}

// Runs the tests that are too costly for collecting: squad leash, other users, blocked spot and
// rating. The verdict is kept in the flags, and each test is skipped once an earlier one has
// failed.
bool evaluate(const ai_cover_search_request& r, candidate& c) {
  if (c.flags & CAND_EVALUATED) return !(c.flags & CAND_REJECTED);
  c.flags |= CAND_EVALUATED;
  bool ok = true;
  if (r.bound_object && vector3_is_zero(c.node->position)) ok = false;
  if (ok && r.bound_object && !attack_within_squad_leash(r.searcher, c.node->position)) ok = false;
  if (ok && cover_node_find_other_user(c.node, r.searcher->handle) != OBJECT_HANDLE_NONE) ok = false;
  if (ok && cover_node_spot_blocked(c.node)) ok = false;
  const int rate = ok ? rating(r, c.node) : 0;
  if (rate == 0 || (rate == 1 && !r.accept_partial)) ok = false;
  if (!ok) {
    c.flags |= CAND_REJECTED;
    return false;
  }
  // A partial node stays usable but, for a searcher with a firearm in the inventory, competes as
  // if it lay farther away by the added cost.
  if (rate == 1) {
    c.flags |= CAND_PARTIAL;
    if (human_inventory_find_firearm(r.searcher)) c.added = COVER_SEARCH_PARTIAL_COST;
  }
  return true;
}

// ---- the walk ----

int32_t cell_node(const scratch& s, const nav_cell* cell) {
  // A mark counts only if its stamp belongs to the current search, so marks of earlier searches
  // need no clearing.
  return cell->stamp == s.cell_stamp && cell->node != INDEX_NONE ? cell->node : -1;
}
// The same scheme on navpoints, where heap_index holds an index into this walk's node pool rather
// than a heap slot.
int32_t navpoint_node(const scratch& s, const navpoint* p) {
  return p->search_id == s.navpoint_stamp && p->heap_index != INDEX_NONE ? p->heap_index : -1;
}

bool entrance_kind(const navpoint* p) {
  return p && (p->navpoint_type == NAVPOINT_TRANSITION || p->navpoint_type == NAVPOINT_LADDER_TRANSITION);
}

// The cell a node stands in for the line test across the mesh: a cell, or an entrance navpoint's.
nav_cell* walk_cell(const search_node& n) {
  if (n.kind == KIND_CELL) return n.cell;
  if (n.kind == KIND_NAVPOINT && entrance_kind(n.point)) return nav_cell_from_handle(n.point->nav_cell);
  return nullptr;
}

// Total cost at q when it is reached straight from the given node; the danger pricing applies to
// the whole segment.
float step_cost_from(const scratch& s, int32_t from, const vector3& q) {
  const ai_cover_search_request& r = s.request;
  return s.nodes[from].g +
         ai_cover_search_step_cost(s.nodes[from].position, q, r.threat_centre, r.danger_base, r.danger_radius);
}

// The parent of a new step to q and the cost through it: n, or n's parent when the mesh lets a
// straight walk from it reach q (or stop within 1 m of it). The straight line is taken only when it
// costs no more than the way through n: near the threat it may cut through the danger radius, and
// taking it regardless would price (or, past the search distance, drop) a place the walk reaches
// cheaply round the threat.
int32_t step_parent(scratch& s, int32_t n, const vector3& q, bool may_shortcut, float* out_g) {
  *out_g = step_cost_from(s, n, q);
  const int32_t grand = s.nodes[n].parent;
  // Only a grandparent on the mesh can offer a shortcut; the start node and plain navpoints have
  // no cell to cast from, so the step then stays with n.
  if (!may_shortcut || grand < 0) return n;
  nav_cell* from = walk_cell(s.nodes[grand]);
  if (!from) return n;
  vector3 end;
  nav_cell* end_cell = nullptr;
  const bool reached = nav_mesh_raycast(s.nodes[grand].position, from, q, &end, &end_cell, false, nullptr);
  if (!reached && vector3_distance_squared_xz(end, q) > SHORTCUT_SLACK * SHORTCUT_SLACK) return n;
  const float straight = step_cost_from(s, grand, q);
  if (straight > *out_g) return n;
  *out_g = straight;
  return grand;
}

// Returns -1 when the pool is used up. The slot is reset because it still holds a node of an
// earlier search.
int32_t new_node(scratch& s, uint8_t kind, const vector3& at) {
  if (s.node_count >= COVER_SEARCH_NODES_MAX) return -1;
  const int32_t index = s.node_count++;
  search_node& n = s.nodes[index];
  n = search_node{};
  n.kind = kind;
  n.position = at;
  return index;
}

// Relaxes a cell (kind 1), navpoint (kind 2) or candidate (kind 3) at q from node n.
void relax(scratch& s, int32_t n, uint8_t kind, void* ref, int32_t cand, const vector3& q) {
  // Looks up the node this place may already have, prices the way through n, and then creates the
  // node or lowers its cost. The type behind ref depends on kind; candidates are found by index
  // instead and pass null.
  int32_t existing = -1;
  nav_cell* cell = kind == KIND_CELL ? static_cast<nav_cell*>(ref) : nullptr;
  navpoint* point = kind == KIND_NAVPOINT ? static_cast<navpoint*>(ref) : nullptr;
  if (cell) existing = cell_node(s, cell);
  if (point) existing = navpoint_node(s, point);
  if (kind == KIND_CANDIDATE && (s.candidates[cand].flags & CAND_HAS_NODE)) existing = s.candidates[cand].search_node;
  // A closed place has been expanded with its cost, so it is not reopened.
  if (existing >= 0 && s.nodes[existing].closed) return;
  const bool may_shortcut = cell || entrance_kind(point);
  float g = 0.0f;
  const int32_t parent = step_parent(s, n, q, may_shortcut, &g);
  // The limit applies to the walked cost without the added one, so partial cover can be as far
  // away as full cover.
  if (g > s.request.search_distance) return;
  const float added = kind == KIND_CANDIDATE ? s.candidates[cand].added : 0.0f;
  const float f = g + added;
  if (existing < 0) {
    existing = new_node(s, kind, q);
    if (existing < 0) return;  // the pool is used up: the search goes on with what it holds
    search_node& made = s.nodes[existing];
    made.cell = cell;
    made.point = point;
    made.candidate = cand;
    made.added = added;
    if (cell) {
      // Stamp and index are written together, since cell_node trusts the index as soon as the
      // stamp matches.
      cell->stamp = s.cell_stamp;
      cell->node = static_cast<uint16_t>(existing);
    }
    if (point) {
      point->search_id = s.navpoint_stamp;
      point->heap_index = static_cast<uint16_t>(existing);
    }
    if (kind == KIND_CANDIDATE) {
      s.candidates[cand].flags |= CAND_HAS_NODE;
      s.candidates[cand].search_node = static_cast<uint16_t>(existing);
    }
  } else if (!(s.nodes[existing].f > f)) {
    return;
  }
  search_node& node = s.nodes[existing];
  node.parent = parent;
  node.g = g;
  node.f = f;
  // A node already open can only have become cheaper at this point, so moving it up is enough to
  // restore the heap order.
  if (node.open_index < 0)
    heap_push(existing);
  else
    heap_up(node.open_index);
  if (kind == KIND_CANDIDATE && (s.best < 0 || f < s.nodes[s.best].f)) s.best = existing;
}

// Called with either a cell or a navpoint, the other being null. Building nodes answer to their
// navpoint and all others to their cell, so nodes in places the walk does not reach cost no line
// or occupancy tests.
void relax_candidates(scratch& s, int32_t n, const nav_cell* cell, const navpoint* point) {
  for (int i = 0; i < s.candidate_count; ++i) {
    candidate& c = s.candidates[i];
    if (c.flags & CAND_REJECTED) continue;
    if (cell && (inside_building(c.node) || nav_cell_from_handle(c.node->nav_cell) != cell)) continue;
    if (point && c.point != point) continue;
    if (!evaluate(s.request, c)) continue;
    relax(s, n, KIND_CANDIDATE, nullptr, i, c.node->position);
  }
}

// Edge e joins vertices e and e + 1, wrapping round, so edge 2 joins vertices 2 and 0. The cell
// centre serves when a vertex cannot be read.
vector3 edge_midpoint(const nav_cell* cell, int edge) {
  const vector3* a = nav_cell_vertex(cell, edge, nullptr);
  const vector3* b = nav_cell_vertex(cell, (edge + 1) % 3, nullptr);
  if (!a || !b) return nav_cell_center(cell);
  return (*a + *b) * 0.5f;
}

bool cell_open(const nav_cell* cell) { return cell && !(cell->flags & NAV_CELL_BLOCKED); }

// Spreads to the open neighbours through the middle of the shared edges, then to the navpoints
// chained to the cell, then to the cover nodes in it.
void expand_cell(scratch& s, int32_t n) {
  nav_cell* cell = s.nodes[n].cell;
  for (int e = 0; e < 3; ++e)
    if (cell_open(cell->neighbours[e])) relax(s, n, KIND_CELL, cell->neighbours[e], -1, edge_midpoint(cell, e));
  object_handle h = static_cast<object_handle>(cell->navpoint);
  // The cap ends the loop even if a chain is very long or closes on itself.
  for (int i = 0; i < NAVPOINT_CHAIN_MAX; ++i) {
    navpoint* p = navpoint_from_handle(h);
    if (!p) break;
    relax(s, n, KIND_NAVPOINT, p, -1, p->position);
    h = p->chain_next;
  }
  relax_candidates(s, n, cell, nullptr);
}

// Entrance navpoints lead back onto the mesh, and all navpoints lead on along their links.
// Together with the chains of the cells this joins the mesh and the navpoint graph into one search
// space.
void expand_navpoint(scratch& s, int32_t n) {
  navpoint* p = s.nodes[n].point;
  if (entrance_kind(p)) {
    nav_cell* cell = nav_cell_from_handle(p->nav_cell);
    if (cell_open(cell)) relax(s, n, KIND_CELL, cell, -1, p->position);
  }
  // While this switch is on, blocked links and unusable navpoints are walked as well.
  const bool all = nav_override_switch();
  for (int i = 0; i < p->link_count && i < NAVPOINT_LINKS_MAX; ++i) {
    navpoint* m = p->links[i];
    if (!m) continue;
    if (!all && ((p->link_flags[i] & NAV_LINK_DETOUR_BLOCKED) || !navpoint_usable(m))) continue;
    relax(s, n, KIND_NAVPOINT, m, -1, m->position);
  }
  relax_candidates(s, n, nullptr, p);
}

// The NPC's place in the navigation graph: its foot cell, else its nearest walkable navpoint.
bool add_first_node(scratch& s) {
  npc* me = s.request.searcher;
  vector3 at;
  // Node 0 is the start. The cell is entered at the NPC's own position, a step of zero length and
  // cost.
  if (nav_cell* cell = nav_find_nearest_cell(me->position, NAV_MESH_FOOT, nullptr, false, NAV_AVOID_BLOCKED, &at)) {
    relax(s, 0, KIND_CELL, cell, -1, me->position);
    return s.node_count > 1;
  }
  float distance = 0.0f;
  if (navpoint* p = navpoint_find_nearest(me->position, &distance)) {
    relax(s, 0, KIND_NAVPOINT, p, -1, p->position);
    // relax adds nothing when the navpoint costs more than the search distance, so the node count
    // tells whether the walk has anywhere to begin.
    return s.node_count > 1;
  }
  return false;
}

cover_node* walk(scratch& s) {
  // Fresh stamps have to be taken before the first relax, as they decide which marks on cells and
  // navpoints count.
  s.cell_stamp = static_cast<uint32_t>(nav_search_begin());
  nav_search_end();  // only the stamp is wanted: the walk keeps its own nodes
  s.navpoint_stamp = static_cast<uint32_t>(node_heap_begin());
  const int32_t start = new_node(s, KIND_START, s.request.searcher->position);
  s.nodes[start].closed = true;
  if (!add_first_node(s)) return nullptr;
  int32_t answer = -1;
  // The heap yields the lowest f first and the first candidate to come out ends the walk. With an
  // added cost of 5, a partial node at 10 m loses to a full one at 14 m.
  for (int32_t n = heap_pop(); n >= 0; n = heap_pop()) {
    s.nodes[n].closed = true;
    if (s.nodes[n].kind == KIND_CANDIDATE) {
      answer = n;
      break;
    }
    if (s.nodes[n].kind == KIND_CELL) expand_cell(s, n);
    if (s.nodes[n].kind == KIND_NAVPOINT) expand_navpoint(s, n);
  }
  if (answer < 0) answer = s.best;
  g_stats.last_nodes = s.node_count;
  if (answer < 0) return nullptr;
  g_stats.last_cost = s.nodes[answer].f;
  return s.candidates[s.nodes[answer].candidate].node;
}

// Claims one of the frame's searches and records who made it. The claim is kept even if the search
// then finds nothing.
bool take_place(const npc* n) {
  if (g_frame.limit > 0 && g_frame.count >= g_frame.limit) return false;
  if (g_frame.count < static_cast<int>(sizeof g_frame.npcs / sizeof g_frame.npcs[0]))
    g_frame.npcs[g_frame.count++] = n->handle;
  ++g_stats.searches;
  g_stats.most_in_frame = std::max(g_stats.most_in_frame, g_frame.count);
  return true;
}

// Decides which movers make a spot unusable. The object the node belongs to does not count; for
// subtype 1, building types 0, 4 and 5 are let through, and a mover whose facts cannot be read
// counts as blocking.
bool spot_blocker(object* mover, void* argument) {
  const cover_node* node = static_cast<const cover_node*>(argument);
  if (mover->handle == node->parent_handle) return false;
  if (mover->subtype != 1) return true;  // a general mover
  mover_facts facts;
  if (!world_hooks_get().mover_read_facts || !world_hooks_get().mover_read_facts(mover, &facts)) return true;
  return !(facts.building_type == 0 || facts.building_type == 4 || facts.building_type == 5);
}

}  // namespace

// The building navpoint of kinds 10 to 17 nearest the node (horizontal distance less its radius,
// height within 1 m); null when none lies within 4 m.
navpoint* cover_node_building_navpoint(const cover_node* node) {
  if (!node) return nullptr;
  object* building = object_from_handle(node->parent_handle);
  if (!building) return nullptr;
  navpoint* best = nullptr;
  float best_distance = COVER_SEARCH_NAVPOINT_REACH;
  for (object* child = building->first_child; child; child = object_next_child(building, child)) {
    navpoint* p = navpoint_from_object(child);
    if (!p || p->navpoint_type < NAVPOINT_PATH || p->navpoint_type > NAVPOINT_TRANSITION_PLACED) continue;
    const bool entrance = p->navpoint_type == NAVPOINT_TRANSITION || p->navpoint_type == NAVPOINT_LADDER_TRANSITION;
    // An entrance with a single link is passed over.
    if (entrance && p->link_count == 1) continue;
    if (std::fabs(p->position.y - node->position.y) > SEARCH_NAVPOINT_HEIGHT) continue;
    // A navpoint 5 m away with an outer radius of 1.5 m counts as 3.5 m. A node inside the radius
    // gives a negative value, and on a tie the later child wins.
    const float d = vector3_distance_xz(p->position, node->position) - p->outer_radius;
    if (d <= best_distance) {
      best_distance = d;
      best = p;
    }
  }
  return best;
}

void ai_cover_search_request_init(ai_cover_search_request* r, npc* n, const vector3& point, bool accept_partial,
                                  cover_node* excluded, bool no_retreat, float desired) {
  if (!r) return;
  *r = ai_cover_search_request{};
  // Further points can follow through ai_cover_search_request_add_point before the run.
  r->threat_points[r->threat_point_count++] = point;
  r->accept_partial = accept_partial;
  r->no_retreat = no_retreat;
  request_common(r, n, excluded, desired);
}

void ai_cover_search_request_init_for_object(ai_cover_search_request* r, npc* n, object* threat, cover_node* excluded,
                                             float desired) {
  if (!r) return;
  *r = ai_cover_search_request{};
  r->threat_object = threat;
  // The danger radius follows the minimum engagement distance of the threat's own weapon. It must
  // be set before request_common, which may scale it down indoors.
  human* h = human_from_handle(threat ? threat->handle : OBJECT_HANDLE_NONE);
  const weapon* w = h ? weapon_from_object(npc_get_firearm(h)) : nullptr;
  r->danger_radius = w && w->winfo ? w->winfo->min_engagement_distance : COVER_SEARCH_DANGER_RADIUS;
  request_common(r, n, excluded, desired);
}

bool ai_cover_search_request_add_point(ai_cover_search_request* r, const vector3& point) {
  if (!r || r->threat_point_count >= COVER_SEARCH_THREAT_POINTS_MAX) return false;
  r->threat_points[r->threat_point_count++] = point;
  return true;
}

cover_node* ai_cover_search_run(ai_cover_search_request* r) {
  scratch& s = scratch_get();
  // A nested run would overwrite the pools of the search in progress, so it is refused before
  // anything is touched.
  if (s.running) {
    ++g_stats.refused;
    msg_set("cover search: refused: a search is already running");
    return nullptr;
  }
  if (!r || !r->searcher) return nullptr;
  g_stats.last_examined = g_stats.last_candidates = g_stats.last_nodes = 0;
  g_stats.last_cost = -1.0f;
  if (!take_place(r->searcher)) {
    ++g_stats.refused;
    return nullptr;
  }
  // Computed again because points may have been added or the threat may have moved since the
  // request was filled; the search distance keeps its earlier value.
  threat_geometry(r);
  // The closest to the threat that the search could bring the NPC. With the threat at 100 m and a
  // search distance of 30 m that is 70 m, so a weapon reaching 50 m ends the run here.
  const float beyond = std::max(r->threat_distance - r->search_distance, 0.0f);
  if (beyond * beyond > r->max_distance_squared) return nullptr;
  s.running = true;
  // The walk reads this copy, not the caller's request.
  s.request = *r;
  s.candidate_count = s.node_count = s.heap_count = 0;
  s.best = -1;
  cover_node* answer = nullptr;
  if (collect(s) > 0) answer = walk(s);
  g_stats.last_candidates = s.candidate_count;
  s.running = false;
  return answer;
}

void ai_cover_search_frame_reset() {
  // Has to be checked before the count is cleared, or no frame would be recorded as having hit the
  // limit.
  if (g_frame.limit > 0 && g_frame.count >= g_frame.limit) ++g_stats.frames_at_limit;
  g_frame.count = 0;
}

// True for an NPC whose search was admitted since the last reset, whatever its result; a search
// refused by the limit leaves no entry.
bool cover_search_done_this_frame(const npc* n) {
  if (!n) return false;
  for (int i = 0; i < g_frame.count; ++i)
    if (g_frame.npcs[i] == n->handle) return true;
  return false;
}

const ai_cover_search_stats& ai_cover_search_stats_get() { return g_stats; }
void ai_cover_search_stats_reset() { g_stats = ai_cover_search_stats{}; }
void ai_cover_search_limit_set(int per_frame) { g_frame.limit = per_frame; }

// A step costs its length, multiplied by base raised to a power that grows the more directly it
// heads for the centre and the nearer it passes. With base 4 and radius 10, a 2 m step straight at
// the centre that ends 5 m from it has the power 0.5 and costs 4.
float ai_cover_search_step_cost(const vector3& a, const vector3& b, const vector3& centre, float base, float radius) {
  const vector3 step = b - a;
  const float l = vector3_length(step);
  if (l < MIN_STEP) return 0.0f;
  const vector3 to_centre = centre - a;
  const float to_length = vector3_length(to_centre);
  // Starting exactly on the centre there is no direction to compare, and the division below would
  // be by zero.
  if (to_length <= 0.0f) return l;
  const float c = vector3_dot(step, to_centre) / (l * to_length);
  // Moving away from the threat carries no surcharge, even inside the danger radius.
  if (c < 0.0f) return l;
  const float d = std::sqrt(point_segment_distance_squared(centre, a, b));
  if (radius <= 0.0f || d >= radius) return l;
  return l * std::pow(base, c * (1.0f - d / radius));
}

int ai_collect_cover_nodes_near(const vector3& centre, float radius, object_handle* out, int capacity) {
  return cover_nodes_in_sphere(centre, radius, out, capacity, nullptr, nullptr);
}

bool cover_node_spot_blocked(const cover_node* node) {
  if (!node) return false;
  // A low node that does not allow standing fire needs room for a crouching user only, so its box
  // is 1.325 m high instead of 1.8 m.
  const bool low_only = (node->state_flags & COVER_NODE_LOW) && !(node->firing_flags & COVER_FIRE_STANDING);
  const float height = low_only ? SPOT_LOW : SPOT_HIGH;
  // The box is 0.6 m wide and 0.75 m deep. Its centre lies 0.075 m behind the node, so it reaches
  // 0.45 m back and 0.3 m forward, and it stands on the node's height.
  const vector3 half{SPOT_SIDE, height * 0.5f, (SPOT_BACK + SPOT_FRONT) * 0.5f};
  const vector3 centre = node->position + vector3{0.0f, height * 0.5f, 0.0f} +
                         node->orientation.forward * ((SPOT_FRONT - SPOT_BACK) * 0.5f);
  object_handle found[SPOT_MOVERS_MAX];
  return movers_query_obb(centre, node->orientation, half, found, SPOT_MOVERS_MAX, spot_blocker,
                          const_cast<cover_node*>(node)) > 0;
}

// Collects movers touching an oriented box, up to the capacity. Many movers go through the spatial
// index and few through a plain loop; in both cases the filter has the last say, and a null filter
// accepts everything.
int movers_query_obb(const vector3& centre, const matrix33& orientation, const vector3& half, object_handle* out,
                     int capacity, movers_query_filter filter, void* argument) {
  if (!out || capacity <= 0) return 0;
  world& w = world_main();
  const world_object_list& movers = w.type_lists[OBJECT_TYPE_MOVER];
  if (movers.count > MOVERS_QUERY_BRUTE_FORCE_MAX) {
    struct accept_context {
      movers_query_filter filter;
      void* argument;
    } context{filter, argument};
    // The lambda captures nothing, so filter and argument travel through the context pointer; the
    // context lives on this stack frame and must outlast the query.
    auto accept = [](object* o, uint32_t, void* user) {
      const accept_context* c = static_cast<const accept_context*>(user);
      return !c->filter || c->filter(o, c->argument);
    };
    return object_query_obb(half * -1.0f, half, orientation, centre, SPATIAL_DYNAMIC, OBJECT_TYPE_MOVER, -1, out,
                            capacity, accept, &context);
  }
  const obb box{centre, orientation, half};
  int count = 0;
  for (int i = 0; i < movers.count && count < capacity; ++i) {
    object* mover = w.objects[movers.items[i]];
    if (!mover || mover->is_being_destroyed()) continue;
    vector3 min, max;
    mover->get_world_bbox(&min, &max);
    // The loop tests the mover's world-aligned bounding box, so a rotated mover may count although
    // its actual shape stays clear of the box.
    if (!obb_box_overlap(box, bbox{min, max})) continue;
    if (filter && !filter(mover, argument)) continue;
    out[count++] = mover->handle;
  }
  return count;
}
