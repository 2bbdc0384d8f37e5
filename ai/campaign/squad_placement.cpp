/*
 * Places a squad by a chain of tries that ends at the first success: the requested point if it is
 * far enough from the player, then the cached place of that team and travel mode, then a fresh
 * search of the ring. The search asks three finders in turn (roads, spawn nodes, mesh), and each
 * writes to the result only when it succeeds, so the next one starts from a cleared result. A
 * successful search fills the cache slot that later calls read. The road queue and the mesh work
 * lists are file-level arrays overwritten by every search that uses them, so searches must run one
 * at a time.
 */
#include "ai/campaign/squad_placement.h"

#include <cfloat>
#include <cmath>
#include <cstdint>

#include "ai/navigation/nav_cell_geometry.h"
#include "ai/navigation/nav_point_queries.h"
#include "base/message.h"
#include "base/random.h"
#include "characters/player.h"
#include "characters/teams.h"
#include "world/level_objects/path_road.h"
#include "world/level_objects/spawn_nodes.h"
#include "world/nav_mesh_records.h"
#include "world/world.h"

namespace {

constexpr uint32_t PICK_SEED = 0x5eed2117u;
constexpr float FOOT_NEAR_SQUARED = SQUAD_PLACEMENT_FOOT_INNER * SQUAD_PLACEMENT_FOOT_INNER;
constexpr float VEHICLE_NEAR_SQUARED = SQUAD_PLACEMENT_VEHICLE_INNER * SQUAD_PLACEMENT_VEHICLE_INNER;
constexpr int ATTITUDE_ABOVE = 2;    // the team must look on the node's team better than this
constexpr int VISITED_SLOTS = 4096;  // twice the cells of one walk: short probe chains

// The second index is the travel mode: 0 on foot, 1 with vehicles. The two modes have different
// rings, so a place found for one may lie outside the other.
squad_placement_cache g_caches[SQUAD_PLACEMENT_TEAMS][2];
int32_t g_searches = 0;
// The mesh search's pick draws from a generator of its own, so that placing a squad never shifts
// the draws of the rest of the game.
mt_random_generator g_pick{PICK_SEED};

struct ring {
  vector3 player;
  float inner_squared;
  float outer_squared;
};

// Roads use this test and accept nodes exactly on either edge; spawn nodes and mesh cells use the
// strict one below.
bool in_ring_inclusive(const ring& r, const vector3& p) {
  const float d = vector3_distance_squared(p, r.player);
  return d >= r.inner_squared && d <= r.outer_squared;
}

bool in_ring_strict(const ring& r, const vector3& p) {
  const float d = vector3_distance_squared(p, r.player);
  return d > r.inner_squared && d < r.outer_squared;
}

// Facing along the ground from one point toward another (identity for no direction).
matrix33 facing(const vector3& from, const vector3& to) {
  matrix33 m;
  matrix33_from_direction(m, vector3{to.x - from.x, 0.0f, to.z - from.z});
  return m;
}

// ---- roads ----

// A road path reached by the walk: where it was entered and the road distance there. A node at or
// below `entry_param` lies on the entry's near side (it faces the next node), the others face the
// node before them.
struct road_entry {
  object_path_road* road;
  vector3 at;
  float distance;
  // Position along the path counted in nodes. It may be fractional for the first road, while a
  // road entered through a junction gets the whole index of the joining node.
  float entry_param;
};

struct road_pick {
  const object_path_road* road = nullptr;
  int node = -1;
  // The largest float lets the first node inside the ring win and keeps junctions from being cut
  // off by distance until one is found.
  float distance = FLT_MAX;
  float entry_param = 0.0f;
};

road_entry g_road_queue[SQUAD_PLACEMENT_ROAD_PATHS_MAX];

bool road_queued(const object_path_road* road, int count) {
  for (int i = 0; i < count; ++i)
    if (g_road_queue[i].road == road) return true;
  return false;
}

// The nodes of one path: the nearest in the ring by road distance (ties: the later), then the
// junctions worth following.
void walk_road(const road_entry& e, const ring& r, road_pick* best, int* count) {
  // The entry is a reference into the queue this function appends to. That works because the queue
  // is a fixed array whose elements do not move.
  const object_path_road* road = e.road;
  for (int i = 0; i < road->node_count; ++i) {
    const vector3& p = road->nodes[i].position;
    // The leg on this path is the straight line from the entry point to the node, not the sum of
    // the segments between, so the distance is an approximation on winding roads.
    const float d = e.distance + vector3_distance(p, e.at);
    if (in_ring_inclusive(r, p) && d <= best->distance) *best = road_pick{road, i, d, e.entry_param};
  }
  for (int j = 0; j < road->junction_count; ++j) {
    const path_road_junction& link = road->junctions[j];
    object_path_road* other = path_road_from_handle(link.road);
    if (!other || other->is_being_destroyed() || link.node_a >= road->node_count || link.node_b >= other->node_count)
      continue;
    const vector3& p = road->nodes[link.node_a].position;
    const float d = e.distance + vector3_distance(p, e.at);
    // Junctions inside the inner radius are followed too, since the way to the ring usually starts
    // there. One beyond the outer radius, or already no nearer than the best node, is cut; as the
    // best is shared by the whole walk, the cut tightens as nodes are found.
    if (vector3_distance_squared(p, r.player) > r.outer_squared || d >= best->distance) continue;
    // A path enters the queue once, by the first junction that reaches it, which also ends the
    // walk on roads that loop.
    if (*count >= SQUAD_PLACEMENT_ROAD_PATHS_MAX || road_queued(other, *count)) continue;
    g_road_queue[(*count)++] = {other, other->nodes[link.node_b].position, d, static_cast<float>(link.node_b)};
  }
}

bool place_by_road(const ring& r, squad_placement* out) {
  vector3 nearest;
  float param = -1.0f;
  const float outer = std::sqrt(r.outer_squared);
  object_path_road* start =
      path_road_find_near(r.player, false, &nearest, &param, outer, false, nullptr, nullptr, false);
  if (!start || start->is_being_destroyed() || param < 0.0f ||
      vector3_distance_squared(nearest, r.player) > r.outer_squared)
    return false;
  int count = 0;
  g_road_queue[count++] = {start, nearest, 0.0f, param};
  road_pick best;
  // The count is read again on each turn because the walk appends paths while it runs.
  for (int at = 0; at < count; ++at) walk_road(g_road_queue[at], r, &best, &count);
  if (!best.road) return false;
  const int n = best.road->node_count;
  // With entry 3.4, node 3 faces node 4 and node 4 faces node 3, so the squad looks back toward
  // the entry. At the end of a path of 5 nodes, node 4 entered at 4 would face node 5 and is
  // turned to node 3 instead. A path of one node has no neighbour, and the orientation keeps its
  // default.
  int toward = static_cast<float>(best.node) <= best.entry_param ? best.node + 1 : best.node - 1;
  if (toward >= n) toward = best.node - 1;
  if (toward < 0) toward = best.node + 1;
  out->road = const_cast<object_path_road*>(best.road);
  out->position = best.road->nodes[best.node].position;
  if (toward >= 0 && toward < n) out->orientation = facing(out->position, best.road->nodes[toward].position);
  return true;
}

// ---- squad spawn nodes ----

bool place_by_node(const ring& r, int32_t team, bool with_vehicles, squad_placement* out) {
  const world& w = world_main();
  const world_object_list& list = w.type_lists[SQUAD_SPAWN_NODE_TYPE];
  // The first node that passes every test wins, in list order; it need not be the nearest.
  for (int i = 0; i < list.count; ++i) {
    object_squad_spawn_node* node = squad_spawn_node_from_object(w.objects[list.items[i]]);
    if (!node || node->is_being_destroyed()) continue;
    const int32_t node_team = squad_spawn_node_team(node);
    if (node_team < 0 || node_team >= SQUAD_PLACEMENT_TEAMS) continue;
    if (team_get_attitude(team, node_team) <= ATTITUDE_ABOVE) continue;
    if (with_vehicles && !node->vehicle_group) continue;
    if (!in_ring_strict(r, node->position)) continue;
    out->node = node;
    out->position = node->position;
    out->orientation = node->orientation;
    return true;
  }
  return false;
}

// ---- the walkable mesh ----

nav_cell* g_walk[SQUAD_PLACEMENT_CELLS_MAX];
nav_cell* g_collected[SQUAD_PLACEMENT_CELLS_MAX];
const nav_cell* g_visited[VISITED_SLOTS];

// Marks the cell visited; false when it was already (or the set is full, which a walk of 2048
// cells in 4096 slots never reaches).
bool visit(const nav_cell* cell) {
  // Linear probing from a hash of the address. Entries are not removed during a walk, so an empty
  // slot proves the cell is new. The slot count is a power of two, so the probe order holds even
  // if the unsigned sum wraps.
  uintptr_t h = reinterpret_cast<uintptr_t>(cell);
  h ^= h >> 17;
  h *= 0x9e3779b1u;
  for (int probe = 0; probe < VISITED_SLOTS; ++probe) {
    const int slot = static_cast<int>((h + static_cast<uintptr_t>(probe)) % VISITED_SLOTS);
    if (g_visited[slot] == cell) return false;
    if (!g_visited[slot]) {
      g_visited[slot] = cell;
      return true;
    }
  }
  return false;
}

bool place_on_mesh(const ring& r, const vector3& requested, squad_placement* out) {
  nav_cell* start = nav_find_nearest_cell(requested, NAV_MESH_FOOT, nullptr, true, NAV_ALLOW_ALL, nullptr);
  if (!start) start = nav_find_nearest_cell(r.player, NAV_MESH_FOOT, nullptr, true, NAV_ALLOW_ALL, nullptr);
  if (!start) return false;
  // The set must be emptied before each walk, or cells from the last search would count as visited
  // and be passed over.
  for (const nav_cell*& v : g_visited) v = nullptr;
  int walked = 0, collected = 0;
  visit(start);
  g_walk[walked++] = start;
  for (int at = 0; at < walked; ++at) {
    nav_cell* cell = g_walk[at];
    const vector3 centre = nav_cell_center(cell);
    // A free cell in the ring is collected but not walked through, so the walk stops at the first
    // free cells it meets on each way. A blocked cell in the ring is not collected, yet its
    // neighbours are still followed.
    if (!(cell->flags & NAV_CELL_BLOCKED) && in_ring_strict(r, centre)) {
      if (collected < SQUAD_PLACEMENT_CELLS_MAX) g_collected[collected++] = cell;
      continue;
    }
    if (vector3_distance_squared(centre, r.player) >= r.outer_squared) continue;
    // Room in the walk list is tested before the cell is marked, so the set holds no more cells
    // than the list.
    for (nav_cell* next : cell->neighbours)
      if (next && walked < SQUAD_PLACEMENT_CELLS_MAX && visit(next)) g_walk[walked++] = next;
  }
  if (collected == 0) return false;
  // Only the position is set here; the orientation stays at the default the caller gave the
  // result.
  out->position = nav_cell_center(g_collected[mt_random_int_range(g_pick, 0, collected - 1)]);
  return true;
}

// ---- the ring and the caches ----

bool search_ring(const ring& r, int32_t team, const vector3& requested, bool with_vehicles, squad_placement* out) {
  // Counted before the outcome is known, so failed searches are included.
  ++g_searches;
  // Vehicles try roads first, squads on foot try spawn nodes first. The mesh is the last resort
  // for both and the only finder that uses the requested point.
  const bool found = with_vehicles ? place_by_road(r, out) || place_by_node(r, team, true, out)
                                   : place_by_node(r, team, false, out) || place_by_road(r, out);
  return found || place_on_mesh(r, requested, out);
}

// The node or road of the handle while it exists and is not on its way out.
object_squad_spawn_node* live_node(object_handle h) {
  object_squad_spawn_node* n = squad_spawn_node_from_handle(h);
  return n && !n->is_being_destroyed() ? n : nullptr;
}

object_path_road* live_road(object_handle h) {
  object_path_road* r = path_road_from_handle(h);
  return r && !r->is_being_destroyed() ? r : nullptr;
}

bool cache_holds(const squad_placement_cache& c, const vector3& player) {
  // A zero player position marks an empty slot, so it must be tested before the distance: a player
  // near the origin would otherwise match a slot that was never filled.
  if (vector3_is_zero(c.player_position) ||
      vector3_distance_squared(player, c.player_position) > SQUAD_PLACEMENT_KEEP_SQUARED)
    return false;
  if (c.node != OBJECT_HANDLE_NONE && !live_node(c.node)) return false;
  return c.road == OBJECT_HANDLE_NONE || live_road(c.road) != nullptr;
}

}  // namespace

bool squad_placement_near(const vector3& player, int32_t team, const vector3& requested, bool with_vehicles,
                          squad_placement* out, const matrix33& requested_orientation) {
  if (!out) return false;
  if (team < 0 || team >= SQUAD_PLACEMENT_TEAMS) {
    msg_set("squad placement: team %d is not 0..3", team);
    return false;
  }
  *out = squad_placement{};
  // At exactly the inner radius, 80 m on foot (6400 squared), the request is not granted and the
  // ring is used. A granted request neither reads nor changes the cache.
  const float d = vector3_distance_squared(player, requested);
  if (d > (with_vehicles ? VEHICLE_NEAR_SQUARED : FOOT_NEAR_SQUARED)) {
    out->position = requested;
    out->orientation = requested_orientation;
    return true;
  }
  squad_placement_cache& c = g_caches[team][with_vehicles ? 1 : 0];
  if (cache_holds(c, player)) {
    // A hit does not move the remembered player position, so drift is measured from where the
    // search ran: after steps of 6 m and 6 m in one direction the player is 12 m away and a new
    // search runs.
    out->node = live_node(c.node);
    out->road = live_road(c.road);
    out->position = c.position;
    out->orientation = c.orientation;
    return true;
  }
  const ring r = with_vehicles
                     ? ring{player, VEHICLE_NEAR_SQUARED, SQUAD_PLACEMENT_VEHICLE_OUTER * SQUAD_PLACEMENT_VEHICLE_OUTER}
                     : ring{player, FOOT_NEAR_SQUARED, SQUAD_PLACEMENT_FOOT_OUTER * SQUAD_PLACEMENT_FOOT_OUTER};
  // A failure is not cached. The slot keeps its old contents and the next call searches again.
  if (!search_ring(r, team, requested, with_vehicles, out)) {
    *out = squad_placement{};
    msg_set("squad placement: no road, spawn node or free cell around the player for team %d", team);
    return false;
  }
  c.player_position = player;
  c.position = out->position;
  c.orientation = out->orientation;
  // Handles are stored instead of pointers, so a node or road destroyed later can be noticed when
  // the slot is checked.
  c.node = out->node ? out->node->handle : OBJECT_HANDLE_NONE;
  c.road = out->road ? out->road->handle : OBJECT_HANDLE_NONE;
  return true;
}

bool squad_placement_near_player(int32_t team, const vector3& requested, bool with_vehicles, squad_placement* out,
                                 const matrix33& requested_orientation) {
  const player* p = local_player_get();
  if (!p) {
    if (out) *out = squad_placement{};
    msg_set("squad placement: no player");
    return false;
  }
  return squad_placement_near(p->position, team, requested, with_vehicles, out, requested_orientation);
}

// Restarting the generator makes the mesh picks repeat the same sequence after each clear.
void squad_placement_caches_clear() {
  for (auto& team : g_caches)
    for (squad_placement_cache& c : team) c = squad_placement_cache{};
  g_searches = 0;
  g_pick.seed_with(PICK_SEED);
}

const squad_placement_cache& squad_placement_cache_of(int32_t team, bool with_vehicles) {
  static const squad_placement_cache none;
  // A team out of range gets a shared empty slot, so the caller always has a valid reference.
  return team >= 0 && team < SQUAD_PLACEMENT_TEAMS ? g_caches[team][with_vehicles ? 1 : 0] : none;
}

int32_t squad_placement_searches() { return g_searches; }
