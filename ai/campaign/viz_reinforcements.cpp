/*
 * Turns the alert level into two shared hunt orders and into waves of fresh squads.
 * reinforcements_update runs at random intervals, or at once when the level changes; it moves the
 * hunt orders, then runs or stands down each manager. A starting wave goes from choose_profile
 * through claim_reservation to place_and_spawn for each slot, and the slots' trackers later tell
 * when the wave is gone. Both managers draw from the same placement lists, which are gathered on
 * first use within an update. reinforcements_world_reset has to come before the first update,
 * because it seeds the generator and gives the managers their levels and reservation groups.
 */
#include "ai/campaign/viz_reinforcements.h"

#include "ai/campaign/allied_reinforcements.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "ai/campaign/alert_level.h"
#include "ai/campaign/campaign_services.h"
#include "ai/campaign/progression.h"
#include "ai/navigation/nav_cell_geometry.h"
#include "ai/navigation/nav_point_queries.h"
#include "ai/npc_ai_info.h"
#include "ai/perception/ai_checks.h"
#include "ai/population/spawn_groups.h"
#include "ai/population/spawn_reservations.h"
#include "ai/population/spawn_types.h"
#include "ai/road_spawn_points.h"
#include "app/difficulty.h"
#include "app/tweak_switches.h"
#include "base/clock.h"
#include "base/hook_table.h"
#include "base/random.h"
#include "characters/human.h"
#include "characters/npc.h"
#include "characters/teams.h"
#include "physics/queries.h"
#include "services/activity_services.h"
#include "services/interface_services.h"
#include "vehicles/vehicle.h"
#include "world/level_objects/orders.h"
#include "world/level_objects/path_road.h"
#include "world/level_objects/population.h"
#include "world/level_objects/spawn_nodes.h"
#include "world/level_objects/squad.h"
#include "world/level_objects/squad_definitions.h"
#include "world/level_objects/squad_spawn_service.h"
#include "world/nav_mesh_records.h"
#include "world/object_hierarchy.h"
#include "world/world.h"

namespace {

// ---- the default sources ----

bool mission_now() { return progression_sources_get().mission_running(); }
// An activity service with an empty slot counts as no raid, so the pointer is tested before either
// raid type is asked about.
bool raid_now() {
  return activity_services_get().activity_type_running &&
         (activity_services_get().activity_type_running(REINFORCEMENT_RAID_DEFENSIVE) ||
          activity_services_get().activity_type_running(REINFORCEMENT_RAID_OFFENSIVE));
}
// A player standing in a walkable cell is on the mesh (his own point); else the nearest border
// point of the loaded walkable cells.
bool border_point_all(const vector3& near, vector3* out) {
  bool inside = false;
  if (nav_find_nearest_border_point_ex(near, out, nullptr, &inside) && inside) return true;
  return nav_find_nearest_border_point_all(near, out, nullptr);
}

npc* living_npc(object_handle h) {
  npc* n = npc_from_handle(h);
  return n && !(n->flags_b & OBJECT_B_NOT_VALID) && !n->is_dead() ? n : nullptr;
}
// A witness sees the player now (he is in its awareness's first-contact list): one who only
// remembers him would have the point follow a player nobody sees.
bool holds_player(object_handle h) {
  const npc* n = living_npc(h);
  return n && n->ai_info && ai_has_player_first_contact(n->ai_info);
}
// The VIZ looks on the team as allied (the hunts' squads, the spawn nodes).
bool viz_allied_team(int team) {
  // The attitude asked for is that of the VIZ toward the team; team_allied_to_viz asks the
  // opposite direction, so the two can differ. The range test comes first and keeps other team
  // numbers out of the attitude lookup.
  return team >= 0 && team <= 3 && team_get_attitude(TEAM_VIZ, team) == ATTITUDE_ALLIED;
}
// Returns the first match in list order, not the nearest. player_reinforcement_point therefore
// keeps a witness it already has and comes back here only when that one no longer holds the
// player.
object_handle first_witness() {
  world& w = world_main();
  const world_object_list& list = w.type_lists[OBJECT_TYPE_HUMAN];
  for (int i = 0; i < list.count; ++i) {
    object* o = w.objects[list.items[i]];
    const human* h = o ? human_from_handle(o->handle) : nullptr;
    if (h && team_allied_to_viz(h->team) && holds_player(o->handle)) return o->handle;
  }
  return OBJECT_HANDLE_NONE;
}

constexpr const char* MARKER_SWITCH = "debug_minimap_markers";
named_switch g_marker_switch = {MARKER_SWITCH, false, false};
bool markers_on() { return named_switch_get(named_game_switches(), MARKER_SWITCH, false); }
int g_markers = 0;

// The entries are matched to the struct's fields by position. Several fields share a signature
// (alert level, progression and difficulty, or the bool switches), so two swapped entries would
// still compile.
constexpr viz_reinforcement_sources DEFAULT_SOURCES{alert_level_get, viz_progression_get, mission_now,
                                                    raid_now,        difficulty_level,    border_point_all,
                                                    first_witness,   holds_player,        markers_on};
viz_reinforcement_sources g_sources = DEFAULT_SOURCES;

// Does nothing, so the world reset can call the hook before a placement has installed its own.
void no_caches() {}
constexpr reinforcement_placement_hooks DEFAULT_PLACEMENT_HOOKS{no_caches};
reinforcement_placement_hooks g_placement_hooks = DEFAULT_PLACEMENT_HOOKS;

// ---- state ----

// The reinforcements draw from a generator of their own (seeded from the game clock at each world
// load), so that their draws leave the program-wide stream to the systems that share it.
constexpr uint32_t REINFORCEMENT_SEED = 0x52454946u;
mt_random_generator g_rng;
// A range of one value returns it without using up a number from the generator. Callers pass count
// - 1 as the upper end and draw(0, 1) as a coin toss, so both ends must be reachable.
int32_t draw(int32_t min, int32_t max) { return max <= min ? min : mt_random_int_range(g_rng, min, max); }

reinforcement_manager g_managers[REINFORCEMENT_MANAGERS];
reinforcement_point_state g_point;
// Hunt k is at index k - 1, and -1 means no orders. Ids are kept instead of pointers, and
// keep_hunt resolves them again at each update because the orders may have been freed meanwhile.
int32_t g_hunts[2] = {-1, -1};
int32_t g_hunt_orders_given = 0;  // squads handed a hunt order since the world load
bool g_disabled = false;
int g_last_level = 0;
timestamp g_update_timer;
uint32_t g_frame = 0;

// distance is the road distance taken from the road spawn points, while the ring test in
// gather_roads uses the straight line to position. A node 150 m away can thus carry a much larger
// distance.
struct road_candidate {
  object_handle road = OBJECT_HANDLE_NONE;
  int32_t node = 0;
  float distance = 0.0f;
  vector3 position;
};

// Candidates for one ring around the player. The counts and entries of an earlier update stay in
// the arrays until a gather function runs again, so readers must call the gather function first.
struct placement_list {
  bool vehicle;
  float inner, outer;
  road_candidate roads[REINFORCEMENT_ROAD_CANDIDATES] = {};
  int road_count = 0;
  object_handle nodes[REINFORCEMENT_NODE_CANDIDATES] = {};
  int node_count = 0;
  vector3 cells[REINFORCEMENT_CELL_CANDIDATES] = {};
  int cell_count = 0;
  uint32_t gathered = 0;  // bit 0 roads, bit 1 nodes, bit 2 cells
};
// Radii in metres. gather_cells searches at the middle of the ring: 120 m for squads on foot and
// 200 m for those in vehicles.
placement_list g_on_foot{false, 80.0f, 160.0f};
placement_list g_vehicles{true, 150.0f, 250.0f};

// ---- small helpers ----

object* player_object() { return object_from_handle(local_player_handle()); }
bool zero(const vector3& v) { return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f; }

vehicle* player_vehicle() {
  const human* h = human_from_handle(local_player_handle());
  return h ? vehicle_from_handle(h->vehicle_handle) : nullptr;
}

// Also clears the witness, both timers and the frame, so the point counts as never computed and
// the next call starts it at the player.
void point_reset() { g_point = reinforcement_point_state{}; }

// ---- the hunts ----

void hand_out(int32_t id) {
  const object* player = player_object();
  if (!player) return;
  object_squad* best = nullptr;
  // Starting at the range limit lets one comparison serve as both cutoff and nearest search. A
  // squad 150 m away (22500) is taken, a later one at 100 m (10000) replaces it, and one at 170 m
  // (28900) never passes.
  float best_d = REINFORCEMENT_HUNT_RANGE_SQ;
  squads_each([&](object_squad* s) {
    if (!viz_allied_team(squad_get_team(s)) || !squad_accepts_orders(s)) return;
    const float d = vector3_distance_squared(s->position, player->position);
    if (d < best_d) {
      best_d = d;
      best = s;
    }
  });
  // With no squad in range the orders stay without one, and keep_hunt tries again at the next
  // update.
  if (!best) return;
  squad_set_override_orders(best, nullptr, id, false);
  ++g_hunt_orders_given;
}

// Hunt k exists while the level is at least k: at level 1 the first is kept and the second freed,
// from level 2 both are kept. Being disabled or in a raid frees both at any level.
void keep_hunt(int k, int level) {
  int32_t& id = g_hunts[k - 1];
  if (g_disabled || k > level || g_sources.raid_running()) {
    // The id may already be stale, so it is resolved before the free; it is forgotten either way.
    if (orders_from_id(id)) orders_free_by_id(id);
    id = -1;
    return;
  }
  vector3 at;
  if (!player_reinforcement_point(&at)) return;
  if (id == -1) {
    orders_info info;
    orders_info_init(&info);
    info.kind = ORDERS_KIND_ATTACK;
    info.team = TEAM_VIZ;
    info.position = at;
    info.flags &= static_cast<uint8_t>(~0x3u);
    id = orders_create(info);
    // When creation fails the id stays -1, which makes the next update try again.
    if (id != -1) hand_out(id);
    return;
  }
  orders* o = orders_from_id(id);
  if (!o) {
    // Only the id is dropped here; replacement orders are made at the next update through the
    // branch above.
    id = -1;
    return;
  }
  // The same orders record is moved at every update, so a squad carrying it is led along without
  // new orders. When no squad carries it any more, it is handed to the nearest one again.
  orders_set_position(o, at);
  if (!orders_squad(o)) hand_out(id);
}

// ---- the reservation ----

bool group_ours(const spawn_reservation_group* g) {
  return g->owner == 0 || g->owner == SPAWN_RESERVATION_OWNER_REINFORCEMENTS;
}

// Removes the group's user from the human and the vehicle set and marks the group unowned. While
// the spawn types are locked, or when another owner holds the group, nothing changes, so another
// system's claim is not cut off.
void stamp_group_free(int index) {
  spawn_reservation_group* g = spawn_reservation_group_get(index);
  if (!g || spawn_types_locked() || !group_ours(g)) return;
  spawn_reservation_clear_user(spawn_type_set_human(), g->user);
  spawn_reservation_clear_user(spawn_type_set_vehicle(), g->user);
  g->owner = 0;
  timestamp_set(g->changed, 0);
}

// Algorithms 5, step 4.
void manager_reset(reinforcement_manager* m) {
  // The reserved flag has to be read before flags is zeroed below, and the squads released before
  // their trackers are reset. wave_timer, wave_delay and the counts are left alone: run_manager
  // relies on the timer surviving this call, and the world reset clears timer and counts itself.
  if (m->flags & REINFORCEMENT_RESERVED) stamp_group_free(m->reservation_group);
  for (reinforcement_slot& s : m->slots) {
    if (s.squad_info >= 0 && squad_from_handle(s.tracker.squad)) {
      squad_tracker_release(&s.tracker);
      ++m->squads_released;
    }
  }
  m->profile = reinforcement_profile_ref{};
  for (reinforcement_slot& s : m->slots) {
    squad_tracker_reset(&s.tracker);
    s.squad_info = -1;
    s.placement = OBJECT_HANDLE_NONE;
    s.flags = 0;
    s.position = vector3{};
  }
  m->flags = 0;
}

// manager_reset puts the reference back to none, so a manager that has finished standing down
// returns from stand_down at once.
bool has_profile(const reinforcement_manager* m) { return m->profile.index >= 0; }

// Algorithms 5.
void stand_down(reinforcement_manager* m) {
  // Lets go of at most one squad per call: the loop resets the first tracker that is not gone and
  // returns. A wave with three squads out takes three updates, and a fourth reaches manager_reset.
  // Until then the profile stays set, which brings the later calls back here; if the level rises
  // again in between, run_manager goes on with the squads still tracked. This relies on a reset
  // tracker counting as gone.
  if (!has_profile(m)) return;
  if (m->flags & REINFORCEMENT_RESERVED) {
    spawn_reservation_release(SPAWN_RESERVATION_OWNER_REINFORCEMENTS, m->reservation_group);
    // Cleared so that the reservation is released once: later calls and the manager_reset below
    // then skip it.
    m->flags &= ~REINFORCEMENT_RESERVED;
  }
  for (reinforcement_slot& s : m->slots) {
    squad_tracker_update(&s.tracker);
    if (squad_tracker_gone(&s.tracker)) continue;
    if (squad_from_handle(s.tracker.squad)) ++m->squads_released;
    squad_tracker_reset(&s.tracker);
    return;
  }
  // The profile is set before the claim is attempted, so this can run for a manager that reserved
  // nothing; stamp_group_free leaves a group of another owner as it is.
  if (!g_sources.mission_running()) stamp_group_free(m->reservation_group);
  manager_reset(m);
}

// ---- choosing ----

uint32_t travel_mode() {
  // Flyer is also the answer when there is no player or no border point. The distance includes
  // height: 10 m from the border gives 100 and goes on to the vehicle test, while 15 m gives 225
  // and already counts as flying.
  const object* player = player_object();
  vector3 border;
  if (!player || !g_sources.border_point(player->position, &border) ||
      vector3_distance_squared(border, player->position) >= REINFORCEMENT_FLYER_BORDER_SQ)
    return REINFORCEMENT_FLYER;
  return player_vehicle() ? REINFORCEMENT_IN_VEHICLE : REINFORCEMENT_ON_FOOT;
}

const reinforcement_profile* choose_profile(int alert, int progression, int group) {
  const reinforcement_profile* found[REINFORCEMENT_PROFILES_MAX];
  fixed_array<const reinforcement_profile*> list{found, REINFORCEMENT_PROFILES_MAX, 0};
  // Lower progressions serve as a fallback, also when the current one has profiles but none for
  // the player's travel mode. With progression 3 offering only flyer profiles and the player on
  // foot, the search goes on at 2. Several matches at one progression have equal chances.
  for (int p = progression; p >= 0; --p) {
    if (reinforcement_profiles_find(alert, p, group, &list) == 0) continue;
    const uint32_t mode = travel_mode();
    const reinforcement_profile* matching[REINFORCEMENT_PROFILES_MAX];
    int n = 0;
    for (int i = 0; i < list.count; ++i)
      if (found[i]->travel_modes & mode) matching[n++] = found[i];
    if (n == 1) return matching[0];
    if (n > 1) return matching[draw(0, n - 1)];
  }
  return nullptr;
}

// Step 5: the reservation; false stops the manager for this update.
bool claim_reservation(reinforcement_manager* m, const reinforcement_profile* p) {
  const spawn_group_vehicle* group = reinforcement_group(p->vehicle_reservation);
  // A profile without a vehicle reservation, or a running mission, passes without a claim. The
  // null test on the group must come after this line, or profiles that need no group could be
  // refused.
  if (!p->vehicle_reservation || g_sources.mission_running()) return true;
  const spawn_reservation_group* g = spawn_reservation_group_get(m->reservation_group);
  if (!group || !g || spawn_types_locked() || !group_ours(g) || spawn_reservation_remaining(g) <= 0) return false;
  if (!spawn_reservation_claim_vehicle_from_list(group->members.items, group->members.count,
                                                 SPAWN_RESERVATION_OWNER_REINFORCEMENTS, m->reservation_group))
    return false;
  // Records that there is something to give back: stand_down and manager_reset act on the
  // reservation because of this bit.
  m->flags |= REINFORCEMENT_RESERVED;
  return true;
}

// ---- placement ----

void gather_roads(placement_list* l, const vector3& player) {
  if (l->gathered & 1u) return;
  // Set before the work, so a search that finds nothing is not repeated for the next squad of the
  // same update.
  l->gathered |= 1u;
  l->road_count = 0;
  // Refreshes the list around the player. face_along_road later reads the same list for the
  // neighbours' distances, so it depends on pick_road having come through here first.
  road_spawn_points_update_at(player);
  const road_spawn_point_list& points = road_spawn_points();
  const float in2 = l->inner * l->inner, out2 = l->outer * l->outer;
  for (int i = 0; i < points.count; ++i) {
    const road_spawn_point& p = points.items[i];
    const object_path_road* road = path_road_from_handle(p.road);
    const path_road_node* node = road ? path_road_get_node(road, p.node) : nullptr;
    if (!node) continue;
    const float d = vector3_distance_squared(node->position, player);
    if (d < in2 || d > out2) continue;
    // Keeps one candidate per road, the node with the smallest road distance inside the ring:
    // nodes at 180 and 160 leave the one at 160. Once the array is full new roads are dropped, but
    // a road already in it can still get a nearer node.
    int k = 0;
    while (k < l->road_count && l->roads[k].road != p.road) ++k;
    if (k == l->road_count) {
      if (k == REINFORCEMENT_ROAD_CANDIDATES) continue;
      ++l->road_count;
    } else if (l->roads[k].distance <= p.distance) {
      continue;
    }
    l->roads[k] = {p.road, p.node, p.distance, node->position};
  }
}

// Asked at the pick and not at the gather, so a road that was removed or flagged in between is
// still passed over.
bool road_usable(const road_candidate& c) {
  const object_path_road* road = path_road_from_handle(c.road);
  return road && !(road->flags & ROAD_FLAG_NO_REINFORCEMENTS);
}

const road_candidate* pick_road(placement_list* l, const vector3& player) {
  gather_roads(l, player);
  const road_candidate* best = nullptr;
  vehicle* v = player_vehicle();
  vector3 velocity;
  if (v) vehicle_get_chassis_velocity(v, &velocity);
  // Vertical speed is left out, so a falling vehicle does not count as driving toward a road.
  const float speed = v ? sqrtf(velocity.x * velocity.x + velocity.z * velocity.z) : 0.0f;
  if (speed >= REINFORCEMENT_MOVING_SPEED) {
    for (int i = 0; i < l->road_count; ++i) {
      const road_candidate& c = l->roads[i];
      const float dx = c.position.x - player.x, dz = c.position.z - player.z;
      const float len = sqrtf(dx * dx + dz * dz);
      // Keeps roads within 60 degrees of the direction of travel, where the cosine is at least
      // 0.5. With velocity (10, 0, 0), an offset of (100, 0, 100) gives 0.71 and stays, while (50,
      // 0, 150) gives 0.32 and is skipped. The length test must stand before the division; speed
      // is at least 4 here.
      if (!road_usable(c) || len <= 0.0f || (dx * velocity.x + dz * velocity.z) / (len * speed) < 0.5f) continue;
      if (!best || c.distance <= best->distance) best = &c;
    }
    if (best) return best;
  }
  for (int i = 0; i < l->road_count; ++i) {
    const road_candidate& c = l->roads[i];
    // Unlike the pass for a moving player, this one skips roads that a current slot of either
    // manager already uses, which spreads the squads. When no road is left the result is null and
    // the caller turns to the navigation cells.
    if (!road_usable(c) || reinforcement_squad_is_placed_at(c.road)) continue;
    if (!best || c.distance <= best->distance) best = &c;
  }
  return best;
}

void gather_nodes(placement_list* l, const vector3& player) {
  if (l->gathered & 2u) return;
  l->gathered |= 2u;
  l->node_count = 0;
  world& w = world_main();
  const world_object_list& list = w.type_lists[SQUAD_SPAWN_NODE_TYPE];
  const float in2 = l->inner * l->inner, out2 = l->outer * l->outer;
  // Stops at the 32nd match in the world's list order, so in a crowded ring the nodes kept are not
  // necessarily the nearest.
  for (int i = 0; i < list.count && l->node_count < REINFORCEMENT_NODE_CANDIDATES; ++i) {
    object_squad_spawn_node* n = squad_spawn_node_from_object(w.objects[list.items[i]]);
    if (!n || !n->definition || !viz_allied_team(n->definition->team)) continue;
    const float d = vector3_distance_squared(n->position, player);
    if (d >= in2 && d <= out2) l->nodes[l->node_count++] = n->handle;
  }
}

void gather_cells(placement_list* l, const vector3& player) {
  if (l->gathered & 4u) return;
  l->gathered |= 4u;
  l->cell_count = 0;
  const float middle = (l->inner + l->outer) * 0.5f;
  const vector3 directions[4] = {{0, 0, 1}, {1, 0, 0}, {0, 0, -1}, {-1, 0, 0}};
  for (const vector3& d : directions) {
    const vector3 at = player + d * middle;
    nav_cell* cells[REINFORCEMENT_CELL_QUERY];
    // The cells of the loaded zones only: a zone not loaded has no mesh to find.
    const int n = nav_cells_query_sphere(at, REINFORCEMENT_CELL_RADIUS, cells, REINFORCEMENT_CELL_QUERY, NAV_MESH_FOOT);
    for (int i = 0; i < n && l->cell_count < REINFORCEMENT_CELL_CANDIDATES; ++i) {
      // The first unblocked cell near each of the four points is taken, so at most four candidates
      // come out, one for each axis direction. The cell's centre is not tested against the ring
      // again.
      if (cells[i]->flags & NAV_CELL_BLOCKED) continue;
      l->cells[l->cell_count++] = nav_cell_center(cells[i]);
      break;
    }
  }
}

void face(matrix33* orientation, const vector3& from, const vector3& to) {
  vector3 d = to - from;
  d.y = 0.0f;
  const float len = sqrtf(d.x * d.x + d.z * d.z);
  // With no horizontal distance there is no direction to normalize, and the caller's matrix is
  // left as it was.
  if (len <= 0.0f) return;
  d = d * (1.0f / len);
  orientation->forward = d;
  orientation->up = {0.0f, 1.0f, 0.0f};
  // Up crossed with forward: facing (0, 0, 1) gives right (1, 0, 0).
  orientation->right = {d.z, 0.0f, -d.x};
}

// A node's road distance from the player in the road spawn points; negative when not listed.
float listed_road_distance(object_handle road, int node) {
  const road_spawn_point_list& points = road_spawn_points();
  for (int i = 0; i < points.count; ++i)
    if (points.items[i].road == road && points.items[i].node == node) return points.items[i].distance;
  return -1.0f;
}

// The road node's facing: node 0 toward node 1, the last node toward the one before; between
// them the neighbour nearer the player by road distance (a random one when either is unknown).
void face_along_road(matrix33* orientation, const road_candidate& c) {
  const object_path_road* road = path_road_from_handle(c.road);
  if (!road || road->node_count < 2) return;
  // This default already covers both ends of the road: node 0 looks to node 1, the last node to
  // the one before it. Only a node between them is refined below; with 120 before and 90 after it
  // turns to the following node, and a tie keeps the preceding one.
  int toward = c.node == 0 ? 1 : c.node - 1;
  if (c.node > 0 && c.node < road->node_count - 1) {
    const float before = listed_road_distance(c.road, c.node - 1);
    const float after = listed_road_distance(c.road, c.node + 1);
    if (before < 0.0f || after < 0.0f)
      toward = draw(0, 1) ? c.node + 1 : c.node - 1;
    else
      toward = after < before ? c.node + 1 : c.node - 1;
  }
  face(orientation, c.position, road->nodes[toward].position);
}

// Sends the squad with attack orders on the player. Returns false without a player or a
// definition, or when the tracker cannot spawn; place_and_spawn has marked the slot by then and
// does not undo it.
bool spawn_slot(reinforcement_manager* m, reinforcement_slot* slot, const reinforcement_squad_info& info,
                const vector3& at, const matrix33& orientation) {
  object* player = player_object();
  const squad_definition* def =
      squad_definition_at(g_sources.difficulty() == 0 ? info.casual_squad_def : info.squad_def);
  if (!player || !def) return false;
  squad_spawn_info request;
  squad_spawn_info_init(&request);
  request.definition = def;
  request.position = at;
  request.orientation = orientation;
  const spawn_group_vehicle* group = reinforcement_group(info.vehicle_group);
  // The group is matched by name between the two tables. Without one the request carries null.
  request.group = group ? spawn_vehicle_group_find(group->name) : nullptr;
  request.request_flags |= REINFORCEMENT_SPAWN_FLAG;
  request.orders.kind = ORDERS_KIND_ATTACK;
  request.orders.team = def->team;
  request.orders.target = player->handle;
  request.orders.position = player->position;
  request.orders.flags &= static_cast<uint8_t>(~0x3u);
  if (!squad_tracker_spawn(&slot->tracker, player->handle, &request, true, info.destroy_partial)) {
    slot->position = vector3{};
    return false;
  }
  slot->position = at;
  ++m->squads_spawned;
  return true;
}

// Algorithms 7 and 8 for one slot.
void place_and_spawn(reinforcement_manager* m, reinforcement_slot* slot, const reinforcement_squad_info& info) {
  // Tries the sources in a fixed order: a spawn node for squads on foot, then a road, then a
  // navigation cell. Squads with a vehicle group skip the nodes. If none has a candidate, the slot
  // keeps its squad_info but gets no spawned flag and no squad.
  const object* player = player_object();
  if (!player) return;
  const vector3 p = player->position;
  const bool by_vehicle = info.vehicle_group != 0;
  placement_list* l = by_vehicle ? &g_vehicles : &g_on_foot;
  matrix33 orientation;
  vector3 at;
  if (!by_vehicle) {
    gather_nodes(l, p);
    if (l->node_count > 0) {
      const object_handle h = l->nodes[draw(0, l->node_count - 1)];
      const object* node = object_from_handle(h);
      // A node that no longer resolves lets the squad fall through to the roads.
      if (node) {
        at = node->position;
        face(&orientation, at, p);
        slot->placement = h;
        slot->flags |= REINFORCEMENT_SLOT_NODE | REINFORCEMENT_SLOT_SPAWNED;
        spawn_slot(m, slot, info, at, orientation);
        return;
      }
    }
  }
  if (const road_candidate* c = pick_road(l, p)) {
    at = c->position;
    face_along_road(&orientation, *c);
    slot->placement = c->road;
    // The placement and flags are set before the spawn, so the next squad of this wave already
    // sees the road as used, even if this spawn fails.
    slot->flags |= REINFORCEMENT_SLOT_ROAD | REINFORCEMENT_SLOT_SPAWNED;
    spawn_slot(m, slot, info, at, orientation);
    return;
  }
  gather_cells(l, p);
  if (l->cell_count == 0) return;
  at = l->cells[draw(0, l->cell_count - 1)];
  face(&orientation, at, p);
  slot->placement = OBJECT_HANDLE_NONE;
  slot->flags |= REINFORCEMENT_SLOT_NAV | REINFORCEMENT_SLOT_SPAWNED;
  spawn_slot(m, slot, info, at, orientation);
}

bool wave_out(const reinforcement_manager* m) {
  for (const reinforcement_slot& s : m->slots)
    if (s.squad_info >= 0 && !squad_tracker_gone(&s.tracker)) return true;
  return false;
}

// Algorithms 3.
void run_manager(reinforcement_manager* m) {
  for (reinforcement_slot& s : m->slots) squad_tracker_update(&s.tracker);
  if ((m->flags & REINFORCEMENT_WAVE_SENT) && wave_out(m)) {
    // Rearmed at each update while a squad is out, so the delay runs from the last update that
    // still saw one. With a delay of 60000 ms and the last sighting at 200 s, the next wave can
    // come from 260 s.
    timestamp_set(m->wave_timer, m->wave_delay);
    return;
  }
  // A timer never set does not block, so the first wave after a world load starts without waiting.
  // Standing down leaves the timer running, so a quick return of the alert does not skip the
  // delay.
  if (timestamp_valid(m->wave_timer) && !timestamp_elapsed(m->wave_timer)) return;
  manager_reset(m);
  // Tested after the wave check, so being disabled or in a raid stops new waves but keeps
  // following one already out.
  if (g_disabled || g_sources.raid_running()) return;
  // Looks up the manager's own level, not the current alert: at level 3 the orange manager still
  // chooses among level 2 profiles.
  const reinforcement_profile* p = choose_profile(m->min_level, g_sources.viz_progression(), m->reservation_group);
  if (!p) return;
  m->profile = reinforcement_profile_ref_of(p);
  // On failure no wave is marked as sent, so the next update resets the manager and chooses again.
  if (!claim_reservation(m, p)) return;
  m->flags |= REINFORCEMENT_WAVE_SENT;
  m->wave_delay = p->spawn_delay;
  ++m->waves_sent;
  for (int i = 0; i < p->squad_count && i < REINFORCEMENT_SLOTS; ++i) {
    m->slots[i].squad_info = i;
    place_and_spawn(m, &m->slots[i], p->squads[i]);
  }
}

void managers_init() {
  // At level 3 both managers run side by side, each with its own reservation group and wave timer.
  g_managers[REINFORCEMENT_ORANGE].min_level = 2;
  g_managers[REINFORCEMENT_ORANGE].reservation_group = 13;
  g_managers[REINFORCEMENT_RED].min_level = 3;
  g_managers[REINFORCEMENT_RED].reservation_group = 16;
}

// MINIMAL: the map subsystem: the minimap; a marker is counted.
void count_marker(const vector3&) { ++g_markers; }

}  // namespace

HOOK_TABLE_DEFINE(viz_reinforcement_sources, g_sources, DEFAULT_SOURCES);
HOOK_TABLE_DEFINE(reinforcement_placement_hooks, g_placement_hooks, DEFAULT_PLACEMENT_HOOKS);

viz_reinforcement_sources& viz_reinforcement_sources_get() { return g_sources; }
void viz_reinforcement_sources_reset() {
  g_sources = DEFAULT_SOURCES;
  viz_reinforcement_sources_stand_ins(true);
}
reinforcement_placement_hooks& reinforcement_placement_hooks_get() { return g_placement_hooks; }

bool player_reinforcement_point(vector3* out) {
  object* player = player_object();
  if (!player) return false;
  // Repeated calls within a frame get the same point. Frame 0 means never computed, so it must not
  // match.
  if (g_point.frame != 0 && g_point.frame == g_frame) {
    *out = g_point.point;
    return true;
  }
  if (g_point.witness == OBJECT_HANDLE_NONE || !g_sources.witness_holds_player(g_point.witness))
    g_point.witness = g_sources.witness_find();
  // A current witness, or a point still unset, puts the point at the player and restarts the 20 s
  // of following. The very first call thus follows him for 20 s even if nobody sees him.
  if (g_point.witness != OBJECT_HANDLE_NONE || zero(g_point.point)) {
    timestamp_set(g_point.follow_timer, REINFORCEMENT_FOLLOW_MS);
    g_point.point = player->position;
    g_point.frame = g_frame;
  } else if ((timestamp_valid(g_point.follow_timer) && !timestamp_elapsed(g_point.follow_timer)) ||
             vector3_distance_squared(player->position, g_point.point) <= REINFORCEMENT_NEAR_POINT_SQ) {
    // Without a witness the point goes on following until the timer runs out, and after that only
    // while the player is within 5 m of it. At 4 m (16) it moves with him; at 6 m (36) it stays
    // where it was until a witness is found or the point is reset.
    g_point.point = player->position;
    g_point.frame = g_frame;
  }
  *out = g_point.point;
  return true;
}

bool reinforcement_squad_is_placed_at(object_handle placement) {
  // Slots placed on the mesh store no handle, so without this test asking about none would match
  // them.
  if (placement == OBJECT_HANDLE_NONE) return false;
  for (const reinforcement_manager& m : g_managers)
    for (const reinforcement_slot& s : m.slots)
      if (s.squad_info >= 0 && (s.flags & REINFORCEMENT_SLOT_SPAWNED) && s.placement == placement) return true;
  return false;
}

void reinforcements_update() {
  // Counted before the early return below, since player_reinforcement_point needs a new number
  // every frame even when the rest is not due. Zero is skipped when the counter wraps.
  ++g_frame;
  if (g_frame == 0) g_frame = 1;
  const int level = std::clamp(g_sources.alert_level(), 0, 3);
  if (level == g_last_level && timestamp_valid(g_update_timer) && !timestamp_elapsed(g_update_timer)) return;
  g_last_level = level;
  timestamp_set(g_update_timer, draw(REINFORCEMENT_UPDATE_MIN_MS, REINFORCEMENT_UPDATE_MAX_MS));
  // The first update at level 0 starts the timer and a later one forgets the point once 10 s have
  // passed.
  if (level == 0 && g_point.frame != 0) {
    if (!timestamp_valid(g_point.green_timer))
      timestamp_set(g_point.green_timer, REINFORCEMENT_GREEN_RESET_MS);
    else if (timestamp_elapsed(g_point.green_timer))
      point_reset();
  }
  // Clearing the bits makes the next squad that needs a place gather around the player's present
  // position; further squads of this update reuse the result.
  g_on_foot.gathered = 0;
  g_vehicles.gathered = 0;
  keep_hunt(1, level);
  keep_hunt(2, level);
  for (reinforcement_manager& m : g_managers) {
    if (m.min_level <= level)
      run_manager(&m);
    else
      stand_down(&m);
  }
  korrid_reinforcements_run(level);
}

void reinforcements_world_reset() {
  // Mixing in the clock gives different draws from one world load to the next.
  g_rng.seed_with(REINFORCEMENT_SEED ^ game_clock_ms());
  g_hunts[0] = g_hunts[1] = -1;
  g_hunt_orders_given = 0;
  g_last_level = 0;
  timestamp_set(g_update_timer, 0);
  managers_init();
  for (reinforcement_manager& m : g_managers) {
    manager_reset(&m);
    m.wave_timer = timestamp{};
    m.waves_sent = m.squads_spawned = m.squads_released = 0;
  }
  if (g_placement_hooks.caches_clear) g_placement_hooks.caches_clear();
  point_reset();
  g_disabled = false;
  g_markers = 0;
  korrid_reinforcements_reset();
  // The switch outlives a world, so it is looked up first and not registered again at the next
  // load.
  if (!named_switch_find(named_game_switches(), MARKER_SWITCH))
    named_switch_register(named_game_switches(), &g_marker_switch);
}

void reinforcements_world_left() {
  // Resets the trackers without squad_tracker_release, so squads_released does not grow. Profiles,
  // flags and squad_info stay as they are until the next world reset.
  for (reinforcement_manager& m : g_managers)
    for (reinforcement_slot& s : m.slots) squad_tracker_reset(&s.tracker);
}

void reinforcement_markers_draw() {
  if (!g_sources.debug_markers()) return;
  for (const reinforcement_manager& m : g_managers)
    for (const reinforcement_slot& s : m.slots) {
      object_squad* squad = s.squad_info >= 0 ? squad_from_handle(s.tracker.squad) : nullptr;
      if (!squad) continue;
      // A virtual squad gets one marker at its own position. Otherwise the markers go to the
      // vehicles of living members, one per vehicle, so four members in one truck give one marker
      // and members on foot give none.
      if (squad->squad_flags & SQUAD_VIRTUAL) {
        interface_services_get().viz_minimap_marker(squad->position);
        continue;
      }
      object_handle seen[REINFORCEMENT_MARKER_VEHICLES];
      int n = 0;
      for (int i = 0; i < squad->member_count && n < REINFORCEMENT_MARKER_VEHICLES; ++i) {
        const npc* member = living_npc(squad->members[i]);
        const vehicle* v = member ? vehicle_from_handle(member->vehicle_handle) : nullptr;
        if (!v || std::find(seen, seen + n, v->handle) != seen + n) continue;
        seen[n++] = v->handle;
        interface_services_get().viz_minimap_marker(v->position);
      }
    }
}

void reinforcements_set_disabled(bool disabled) { g_disabled = disabled; }
bool reinforcements_disabled() { return g_disabled; }
const reinforcement_manager& reinforcement_manager_get(int which) {
  // An index out of range gives the nearest manager: -1 the orange one, 5 the red one.
  return g_managers[std::clamp(which, 0, REINFORCEMENT_MANAGERS - 1)];
}
const reinforcement_point_state& reinforcement_point_get() { return g_point; }
int32_t reinforcement_hunt_orders(int k) { return k == 1 || k == 2 ? g_hunts[k - 1] : -1; }
int reinforcement_hunt_orders_given() { return g_hunt_orders_given; }
bool team_allied_to_viz(int team) {
  return team >= 0 && team <= 3 && team_get_attitude(team, TEAM_VIZ) == ATTITUDE_ALLIED;
}

// Grows only through count_marker, so markers sent to another function in the interface slot are
// not counted.
int reinforcement_markers_drawn() { return g_markers; }

void viz_reinforcement_sources_stand_ins(bool reset) {
  HOOK_STAND_IN(interface_services, viz_minimap_marker, count_marker, reset);
}
