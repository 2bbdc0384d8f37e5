/*
 * Puts ambient pedestrians on navpoints near the player and asks surplus ones to leave. A timed
 * pass checks the limits and the district, may retire one character, and below the target searches
 * the navpoint network in a direction read from the camera's movement, then spawns at a random one
 * of the nearest finds. The same spawn function serves the first filling of the streets at the
 * start of play. Both depend on the manager's list of current types, and the timed pass also on
 * its viewer snapshot and walking distances. `g_report` keeps what the last pass did.
 */
#include "ai/population/ambient_pedestrians.h"

#include "ai/population/ambient_shared.h"

#include <cfloat>
#include <cmath>

#include "ai/behaviour_hooks.h"
#include "ai/campaign/alert_level.h"
#include "ai/civilian/vehicle_use.h"
#include "ai/navigation/nav_search_scratch.h"
#include "ai/navigation/navpoint_graph.h"
#include "ai/npc_ai_info.h"
#include "ai/population/ambient_culling.h"
#include "ai/population/ambient_manager.h"
#include "ai/population/ambient_spawn_info.h"
#include "ai/population/ambient_viewer.h"
#include "ai/population/human_spawn.h"
#include "ai/population/navpoint_regions.h"
#include "ai/population/spawn_types.h"
#include "app/match_state.h"
#include "base/profile_zone.h"
#include "camera/camera_controller.h"
#include "characters/character_table.h"
#include "characters/human_services.h"
#include "characters/npc.h"
#include "services/activity_services.h"
#include "vehicles/vehicle.h"
#include "vehicles/vehicle_state.h"
#include "world/level_objects/navpoint.h"
#include "world/level_objects/restricted_area.h"
#include "world/level_objects/safehouse.h"
#include "world/player_services.h"
#include "world/world.h"

namespace {

// Counts npcs of all kinds, not just the ambient ones; the pass measures its period and its
// ceiling against this total.
int world_npc_count() {
  int n = 0;
  world& w = world_main();
  const world_object_list& humans = w.type_lists[OBJECT_TYPE_HUMAN];
  for (int i = 0; w.objects && i < humans.count; ++i)
    if (npc_from_handle(w.objects[humans.items[i]]->handle)) ++n;
  return n;
}

bool raid_current() {
  return activity_services_get().activity_is_current(ACTIVITY_RAID_OFFENSIVE) ||
         activity_services_get().activity_is_current(ACTIVITY_RAID_DEFENSIVE);
}

void game_camera(ambient_camera_view* out) {
  const camera_controller& c = camera_record();
  out->position = c.position;
  out->previous_position = c.previous_position;
  out->orientation = c.orientation;
  out->previous_orientation = c.previous_orientation;
}

constexpr ambient_peds_services DEFAULT_SERVICES{
    world_npc_count, raid_current, alert_level_get, game_camera, human_spawn_request_run, ambient_ped_spawn_at};
ambient_peds_services g_services = DEFAULT_SERVICES;
timestamp g_timer;
ambient_peds_pass_report g_report;

// A vector with no horizontal part gives zero instead of a division by zero. Callers either test
// the length or rely on a zero vector failing the cone test.
vector3 flat_unit(const vector3& v) {
  const vector3 f{v.x, 0.0f, v.z};
  const float length = vector3_length(f);
  return length > 0.0f ? f * (1.0f / length) : vector3{0.0f, 0.0f, 0.0f};
}

// The horizontal direction from the player to the point lies within 45 degrees of `direction`.
bool in_cone(const vector3& from, const vector3& point, const vector3& direction) {
  // Height is ignored and `direction` must be a flat unit vector. Facing +z, a point 10 ahead and
  // 5 to the side gives a cosine of about 0.89 and is inside; 10 ahead and 12 to the side gives
  // about 0.64 and is outside. A point straight above the player is outside.
  const vector3 d = flat_unit(point - from);
  return vector3_dot(d, direction) > AMBIENT_PEDS_CONE_COS;
}

int draw_direction(int count) { return ambient_random_range(0, count - 1); }

bool removal_started(const npc* n) {
  if (n->npc_flags[2] & NPC_F2_REMOVAL_STARTED) return true;
  const vehicle* v = vehicle_from_handle(n->vehicle_handle);
  return v && (v->veh_flags & VEH_F_REMOVING);
}

// `out` must have room for `AMBIENT_PEDS_LIST_MAX` entries. Riders and the dead are listed too, so
// they count towards the target.
int ambient_list(npc** out) {
  int n = 0;
  world& w = world_main();
  const world_object_list& humans = w.type_lists[OBJECT_TYPE_HUMAN];
  for (int i = 0; w.objects && i < humans.count && n < AMBIENT_PEDS_LIST_MAX; ++i) {
    npc* p = npc_from_handle(w.objects[humans.items[i]]->handle);
    if (p && !p->is_being_destroyed() && ambient_npc(p)) out[n++] = p;
  }
  return n;
}

// Sends one ambient pedestrian on foot away: the oldest of those more than a few metres from the
// player, else the farthest.
bool retire_one(npc* const* list, int count, const vector3& player) {
  npc* oldest = nullptr;
  npc* farthest = nullptr;
  int32_t oldest_age = -1;
  float farthest_sq = -1.0f;
  for (int i = 0; i < count; ++i) {
    npc* n = list[i];
    // Riders are passed over, as are characters kept from removal and those the culling spares,
    // such as members of the player's squads.
    if (n->vehicle_handle != OBJECT_HANDLE_NONE || ambient_npc_kept(n) || ambient_cull_spared(n)) continue;
    const float d = vector3_distance_squared(n->position, player);
    const int32_t age = human_time_since_spawn(n);
    if (d > AMBIENT_PEDS_RETIRE_NEAR_SQ && age > oldest_age) {
      oldest_age = age;
      oldest = n;
    }
    if (d > farthest_sq) {
      farthest_sq = d;
      farthest = n;
    }
  }
  npc* chosen = oldest ? oldest : farthest;
  // If the chosen one is already on its way out, no second choice is made, so a pass sends away
  // one character at most.
  if (!chosen || removal_started(chosen)) return false;
  return ambient_npc_request_despawn(chosen);
}

// The nearest navpoint to the player over the regions' networks, and the network it belongs to.
navpoint* nearest_start(const navpoint_region* const* regions, int count, const vector3& player) {
  navpoint* best = nullptr;
  float best_sq = FLT_MAX;
  navpoint* network[NAVPOINT_FLOOD_MAX];
  for (int r = 0; r < count; ++r) {
    const int n =
        navpoint_flood(regions[r], network, NAVPOINT_FLOOD_MAX, static_cast<uint32_t>(navpoint_stamp_next()), true);
    // `best` and `best_sq` carry over from region to region, so the result is the nearest of all
    // the networks and not of the last one.
    best = navpoint_nearest_listed(network, n, player, best, &best_sq);
  }
  return best;
}

struct candidate {
  navpoint* point;
  float walk;
};

// Breadth-first from the start over the walkable network: free spawn points towards `direction`,
// trimmed to the four nearest by walking distance.
int find_candidates(navpoint* start, const vector3& player, const vector3& direction, candidate* kept) {
  // A fresh stamp marks the points visited by this search, so marks left by earlier searches need
  // no clearing.
  const uint32_t stamp = static_cast<uint32_t>(navpoint_stamp_next());
  navpoint* queue[AMBIENT_PEDS_SEARCH_MAX];
  int head = 0;
  int tail = 0;
  int found = 0;
  start->search_id = stamp;
  queue[tail++] = start;
  while (head < tail) {
    navpoint* n = queue[head++];
    const float walk = navpoint_walk_distance(n->handle);
    // A point too far to walk to is neither taken nor followed, which bounds the search by walking
    // distance.
    if (walk > AMBIENT_PEDS_WALK_MAX) continue;
    if (found < AMBIENT_PEDS_CANDIDATES_MAX && navpoint_usable(n) && ambient_ped_spawn_ok(n->position) &&
        !restricted_area_find_containing(n->position, false) && in_cone(player, n->position, direction)) {
      // The first four finds fill the places; after that a nearer one replaces the farthest. With
      // walks of 10, 30, 20 and 25 kept, a find at 15 replaces the 30 and one at 40 is dropped.
      if (found < AMBIENT_PEDS_KEPT) {
        kept[found] = {n, walk};
      } else {
        int worst = 0;
        for (int k = 1; k < AMBIENT_PEDS_KEPT; ++k)
          if (kept[k].walk > kept[worst].walk) worst = k;
        if (walk < kept[worst].walk) kept[worst] = {n, walk};
      }
      ++found;
    }
    for (int i = 0; i < n->link_count && i < NAVPOINT_LINKS_MAX; ++i) {
      navpoint* next = n->links[i];
      if (!next || next->search_id == stamp || tail >= AMBIENT_PEDS_SEARCH_MAX) continue;
      // Stamped when queued, not when visited; otherwise a point linked from two others would
      // enter the queue twice.
      next->search_id = stamp;
      queue[tail++] = next;
    }
  }
  // `found` counts the dropped finds too, so it is cut to the number of entries filled in `kept`.
  return found < AMBIENT_PEDS_KEPT ? found : AMBIENT_PEDS_KEPT;
}

int quota_count(npc* const* list, int count, const vector3& player, const vector3& direction) {
  int n = 0;
  for (int i = 0; i < count; ++i) n += in_cone(player, list[i]->position, direction);
  return n;
}

void spawn_pass(const ambient_spawn_info* record, const navpoint_region* const* regions, int region_count,
                npc* const* list, int count) {
  const vector3 player = ambient_viewer_get().player_position;
  navpoint* start = nearest_start(regions, region_count, player);
  if (!start) return;
  ambient_camera_view camera;
  g_services.camera(&camera);
  const vector3 direction = ambient_spawn_direction(camera, draw_direction);
  g_report.in_direction = quota_count(list, count, player, direction);
  // The quota applies to the chosen direction alone: a crowd behind the player does not stop a
  // spawn ahead.
  if (g_report.in_direction >= ambient_ped_quota(record)) return;
  candidate kept[AMBIENT_PEDS_KEPT];
  g_report.candidates = find_candidates(start, player, direction, kept);
  // A single candidate is never taken: two are needed to spread the spawns.
  if (g_report.candidates < 2) return;
  navpoint* chosen = kept[ambient_random_range(0, g_report.candidates - 1)].point;
  g_report.spawned = g_services.spawn_at(chosen) == 0;
}

// Takes turns through the type table, starting after the last type used: with 5 types and the
// cursor at 3 it looks at 4, 0, 1, 2, 3. The cursor moves only when a current type with its assets
// ready is found, and a type can follow itself if no other qualifies.
const character_info* next_type() {
  const int types = character_info_count();
  if (types <= 0) return nullptr;
  int& cursor = ambient_type_cursor();
  int at = cursor + 1;
  if (at >= types || at < 0) at = 0;
  for (int k = 0; k < types; ++k) {
    const int index = (at + k) % types;
    const character_info* t = character_info_at(index);
    if (t && ambient_type_is_current(t) && spawn_type_human_ready(t)) {
      cursor = index;
      return t;
    }
  }
  return nullptr;
}

bool in_active_safehouse(const vector3& point) {
  world& w = world_main();
  const world_object_list& list = w.type_lists[SAFEHOUSE_TYPE];
  for (int i = 0; w.objects && i < list.count; ++i) {
    const object_safehouse* s = safehouse_from_object(w.objects[list.items[i]]);
    if (s && s->disable_reasons == 0 && safehouse_contains_point(point, s)) return true;
  }
  return false;
}

// Faces a randomly chosen linked point. With no links, a null link or a neighbour straight above
// or below, the heading stays at +z, so the matrix is never built from a zero vector.
matrix33 facing_a_neighbour(const navpoint* at) {
  matrix33 m;
  vector3 forward{0.0f, 0.0f, 1.0f};
  if (at->link_count > 0) {
    const navpoint* next = at->links[ambient_random_range(0, at->link_count - 1)];
    const vector3 flat = next ? flat_unit(next->position - at->position) : vector3{0.0f, 0.0f, 0.0f};
    if (vector3_length(flat) > 0.0f) forward = flat;
  }
  matrix33_from_forward(m, forward);
  return m;
}

}  // namespace

ambient_peds_services& ambient_peds_services_get() { return g_services; }
void ambient_peds_services_reset() { g_services = DEFAULT_SERVICES; }
const ambient_peds_pass_report& ambient_peds_last_pass() { return g_report; }
void ambient_peds_reset() { g_timer = timestamp{}; }

int32_t ambient_peds_period(int npc_count) {
  return npc_count < AMBIENT_PEDS_SLOW_NPCS ? ambient_random_range(AMBIENT_PEDS_FAST_MIN_MS, AMBIENT_PEDS_FAST_MAX_MS)
                                            : ambient_random_range(AMBIENT_PEDS_SLOW_MIN_MS, AMBIENT_PEDS_SLOW_MAX_MS);
}

vector3 ambient_spawn_direction(const ambient_camera_view& camera, int (*draw)(int count)) {
  const vector3 heading = flat_unit(camera.orientation.forward);
  const vector3 right = flat_unit(camera.orientation.right);
  const vector3 before = flat_unit(camera.previous_orientation.forward);
  const vector3 before_right = flat_unit(camera.previous_orientation.right);
  vector3 direction{0.0f, 0.0f, 0.0f};
  // A sharp turn between the two camera states outweighs movement. The sign of the new heading
  // along the old right axis tells the side: positive means the camera swung right, and the spawns
  // go to the right.
  if (vector3_dot(heading, before) < AMBIENT_PEDS_TURN_COS) {
    const bool turn_side = vector3_dot(before_right, heading) >= 0.0f;
    direction = turn_side ? right : right * -1.0f;
  } else {
    const vector3 moved = camera.position - camera.previous_position;
    if (vector3_length(moved) >= AMBIENT_PEDS_CAMERA_MOVED) {
      const vector3 m = flat_unit(moved);
      // Movement is sorted into ahead, right, left or back, each within the cone's angle. One that
      // falls between two cones matches none and goes on to the random pick.
      if (vector3_dot(m, heading) > AMBIENT_PEDS_CONE_COS)
        direction = heading;
      else if (vector3_dot(m, right) > AMBIENT_PEDS_CONE_COS)
        direction = right;
      else if (vector3_dot(m, right) < -AMBIENT_PEDS_CONE_COS)
        direction = right * -1.0f;
      else if (vector3_dot(m, heading) < -AMBIENT_PEDS_CONE_COS)
        direction = heading * -1.0f;
    }
  }
  if (vector3_length(direction) > 0.0f) return direction;
  // For a still camera one of four sides is drawn; a null `draw` takes the heading. The +z
  // fallback covers a camera looking straight up or down, so the caller gets a unit vector, as the
  // cone test needs.
  const vector3 axes[4] = {heading, heading * -1.0f, right, right * -1.0f};
  const vector3 pick = axes[draw ? draw(4) : 0];
  return vector3_length(pick) > 0.0f ? pick : vector3{0.0f, 0.0f, 1.0f};
}

void ambient_peds_update() {
  if (timestamp_valid(g_timer) && !timestamp_elapsed(g_timer)) return;
  const int npcs = g_services.npc_count();
  // Set before the early returns, so a pass that is refused also waits a full period before the
  // next try.
  timestamp_set(g_timer, ambient_peds_period(npcs));
  g_report = ambient_peds_pass_report{};
  g_report.ran = true;
  if (npcs >= AMBIENT_PEDS_STOP_NPCS || g_services.raid_current()) return;
  const ambient_spawn_info* record = ambient_population_services_get().district();
  if (!record || !(record->flags & AMBIENT_PEDS_ENABLED)) return;
  const vector3 player = ambient_viewer_get().player_position;
  const vector3 h{AMBIENT_PEDS_REGION_HALF, AMBIENT_PEDS_REGION_HALF, AMBIENT_PEDS_REGION_HALF};
  const navpoint_region* regions[NAVPOINT_QUERY_MAX];
  const int region_count = navpoint_regions_query(player - h, player + h, regions, NAVPOINT_QUERY_MAX);
  if (region_count == 0) return;
  npc* list[AMBIENT_PEDS_LIST_MAX];
  const int count = ambient_list(list);
  const int alert = g_services.alert_level();
  if (alert < 0 || alert > 3) return;
  const int target = ambient_ped_target(record);
  // Retiring starts two below the target and spawning stops at it, so the crowd keeps turning
  // over: with a target of 10, counts of 8 and 9 can both retire one and spawn one, while 10 or
  // more only retires. The one asked to leave is still in `count` for the test below.
  if (count >= (target - 2 > 0 ? target - 2 : 0)) g_report.retired = retire_one(list, count, player);
  if (count < target) spawn_pass(record, regions, region_count, list, count);
}

// Returns 0 when a pedestrian was made, 2 when the point or a usable type is missing, else the
// failure of the spawn request.
int ambient_ped_spawn_at(navpoint* at) {
  if (!at) return 2;
  const character_info* type = next_type();
  if (!type) return 2;
  human_spawn_request r;
  human_spawn_request_init(&r, HUMAN_SPAWN_MANAGER_AMBIENT);
  r.position = at->position;
  human_spawn_request_add(&r, type);
  r.navpoint = at->handle;
  r.ignore = at->parent_handle;
  r.ambient_behavior = AMBIENT_PEDS_BEHAVIOUR_LIST;
  r.npc_flags[0] |= NPC_F0_AMBIENT_PEDESTRIAN;
  r.npc_flags[1] |= AMBIENT_PED_NPC_F1;
  if (in_active_safehouse(at->position)) r.human_flags[0] |= AMBIENT_PED_IN_SAFEHOUSE_H0;
  r.orientation = facing_a_neighbour(at);
  const int result = g_services.request_run(&r);
  if (result != 0) return result;
  ++ambient_population_counts_get().peds_spawned;
  // The culling knows its members by the mark, which also tracks what the camera sees of them.
  npc* made = npc_from_handle(r.members[0].object);
  ambient_npc_mark(made);
  // Goes together with the spawn count raised above: the manager finds departures by comparing
  // that count with the characters carrying this flag, so one counted but unflagged would show up
  // as culled.
  if (made && made->ai_info) made->ai_info->pedestrian.flags |= AI_PED_MADE_ON_FOOT;
  return result;
}

void ambient_peds_initial_spawn() {
  const profile_zone zone("ambient_peds_initial_spawn");
  if (multi_match_active() || multi_party_mode_active()) return;
  const object* player = object_from_handle(local_player_handle());
  const ambient_spawn_info* record = ambient_population_services_get().district();
  if (!player || !record || !(record->flags & AMBIENT_PEDS_ENABLED)) return;
  navpoint* listed[AMBIENT_PEDS_FIRST_MAX];
  int count = 0;
  world& w = world_main();
  const world_object_list& points = w.type_lists[NAVPOINT_TYPE];
  const float r_sq = AMBIENT_PEDS_FIRST_RADIUS * AMBIENT_PEDS_FIRST_RADIUS;
  for (int i = 0; w.objects && i < points.count && count < AMBIENT_PEDS_FIRST_MAX; ++i) {
    navpoint* n = navpoint_from_object(w.objects[points.items[i]]);
    if (n && n->navpoint_type == NAVPOINT_PEDESTRIAN && vector3_distance_squared(n->position, player->position) <= r_sq)
      listed[count++] = n;
  }
  const float spacing_sq = AMBIENT_PEDS_FIRST_SPACING * AMBIENT_PEDS_FIRST_SPACING;
  // Tries at most the quota, and fewer when the spacing uses up the listed points first.
  for (int k = ambient_ped_quota(record); k > 0 && count > 0; --k) {
    navpoint* chosen = listed[ambient_random_range(0, count - 1)];
    const vector3 at = chosen->position;
    // Drops the chosen point, at distance zero, and its neighbours within the spacing. Going down
    // from the end is what makes the swap work: the entry moved into the gap has already been
    // tested.
    for (int i = count - 1; i >= 0; --i)
      if (vector3_distance_squared(listed[i]->position, at) <= spacing_sq) listed[i] = listed[--count];
    // The first failure ends the filling instead of trying another point; a missing type, for one,
    // would fail there as well.
    if (g_services.spawn_at(chosen) != 0) return;
  }
}
