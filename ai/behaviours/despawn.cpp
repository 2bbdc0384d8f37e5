#include "ai/behaviours/despawn.h"

#include <cmath>

#include "ai/ai_despawn.h"
#include "ai/behaviours/custom_behaviour.h"
#include "ai/civilian/pedestrians.h"
#include "ai/civilian/roaming.h"
#include "ai/combat/combat_fire.h"
#include "ai/combat/combat_probes.h"
#include "ai/combat/combat_target.h"
#include "ai/goals/danger_goals.h"
#include "ai/goals/goal_rules.h"
#include "ai/navigation/nav_point_queries.h"
#include "ai/npc_ai_info.h"
#include "ai/perception/look_state.h"
#include "ai/planner/movement_requests.h"
#include "ai/planner/planner.h"
#include "ai/population/navpoint_regions.h"
#include "ai/population/ped_routes.h"
#include "base/frame_timer.h"
#include "base/random.h"
#include "characters/human_cover.h"
#include "characters/human_queries.h"
#include "characters/npc.h"
#include "characters/path_following.h"
#include "characters/player.h"
#include "characters/teams.h"
#include "vehicles/vehicle.h"
#include "world/world.h"

namespace {

constexpr int STANDING = 0;
constexpr float DESPAWN_STRAIGHT_SPEED = 1.0f;
constexpr int TEAM_NEUTRAL = 2;
constexpr int TEAM_ONE = 1;
constexpr int ROAM_ROUTE_STROLL = PED_ROUTE_RANDOM;  // the pedestrians' stroll over the network

int g_on_foot = 0;
int g_by_vehicle = 0;

bool in_vehicle(const npc* n) { return vehicle_from_handle(n->vehicle_handle) != nullptr; }

void clear_alert(npc* n) { human_refresh_alert_timer(n, 0, false); }
void keep_alert(npc* n) { human_refresh_alert_timer(n, 0, true); }

// missing: the awareness's panic reason; a neutral character never sprints away.
int walk_speed(const npc*) { return DESPAWN_WALK; }

bool new_step(const ai_action* self, const ai_action* previous) { return previous != self; }

bool finite(const vector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// The character stands on the foot mesh (within the tolerance).
bool on_foot_mesh(const npc* n) {
  vector3 point;
  nav_cell* cell = nullptr;
  float distance_squared = 0.0f;
  bool inside = false;
  if (!nav_find_nearest_mesh_point(n->position, DESPAWN_ON_MESH_TOLERANCE, NAV_MESH_FOOT, &point, &cell,
                                   &distance_squared, &inside))
    return false;
  return inside || distance_squared <= DESPAWN_ON_MESH_TOLERANCE * DESPAWN_ON_MESH_TOLERANCE;
}

// The despawn attempt of the actions: the count goes up with each removal it starts.
void attempt(npc* n, bool force) {
  npc_ai_info* info = n->ai_info;
  if (ai_despawn_in_progress(info)) return;
  if (ai_try_despawn(info, force) && ai_despawn_in_progress(info)) despawn_count(n);
}

// The character stands inside a cell of the foot mesh (not only within the tolerance of one).
bool inside_foot_mesh(const npc* n) {
  vector3 point;
  nav_cell* cell = nullptr;
  float distance_squared = 0.0f;
  bool inside = false;
  return nav_find_nearest_mesh_point(n->position, DESPAWN_ON_MESH_TOLERANCE, NAV_MESH_FOOT, &point, &cell,
                                     &distance_squared, &inside) &&
         inside;
}

// A walk to the nearest border point of the foot mesh; false when there is none. From close by
// the character walks straight at it: a path planned from outside the mesh may start on another
// piece of the mesh behind it.
bool walk_onto_mesh(npc* n, bool straight) {
  vector3 border;
  nav_cell* cell = nullptr;
  if (!nav_find_nearest_border_point(n->position, NAV_MESH_FOOT, &border, &cell) || !finite(border)) return false;
  if (straight)
    ai_move_toward(border, n->ai_info, DESPAWN_WALK, STANDING, DESPAWN_STRAIGHT_SPEED);
  else
    ai_move_to(n->ai_info, border, DESPAWN_WALK, STANDING, 1, nullptr);
  return true;
}

// The flight was re-planned: a new search from the current position.
int replan_flight(npc* n, const vector3& away, int speed) {
  npc_ai_info* info = n->ai_info;
  ai_scripted_state& c = info->custom;
  if (!on_foot_mesh(n) && walk_onto_mesh(n, false)) return AI_STATUS_RUNNING;
  vector3 point;
  const int found = ai_flee_point_search(away, n, DESPAWN_FLIGHT_MIN, DESPAWN_FLIGHT_MAX, c.attempts, &point);
  if (found == 2) {
    ++c.attempts;
    return AI_STATUS_RUNNING;
  }
  // Within the mesh's tolerance but outside its cells, the search may find no start (it takes a
  // border point only close by): the character walks on onto the mesh and searches again there.
  if (found == 0 && !inside_foot_mesh(n) && walk_onto_mesh(n, true)) {
    c.attempts = 0;
    return AI_STATUS_RUNNING;
  }
  if (found == 1) {
    c.point = point;
    ai_move_by_path(info, point, nullptr, speed, STANDING);
    c.no_route = false;
  } else {
    ai_stop_moving(info);
    c.no_route = true;
  }
  c.attempts = 0;
  timestamp_set_random(c.action_timer, DESPAWN_REPLAN_MIN_MS, DESPAWN_REPLAN_MAX_MS);
  return AI_STATUS_RUNNING;
}

// The pedestrian network serves the ambient pedestrians only: a character that is not one has no
// place on it.
bool ped_network_available(const npc* n) {
  return pedestrian_is_ambient(n) && navpoint_nearest_free(n->position, DESPAWN_PED_NETWORK_REACH) != nullptr;
}

// missing: the test of a character standing inside its targeted building; nobody does, so the
// building despawn never applies.
bool inside_targeted_building(const npc*, const player*) { return false; }

}  // namespace

namespace {

// After the candidates within 75 degrees of the flight, the walk probes turned to either side of it:
// a character against an edge of the mesh that faces the way he flees (a wall across it) finds his
// way along the edge. None past the two sides.
int flight_candidate(npc* n, const vector3& direction, int32_t attempt, float min_distance, float max_distance,
                     vector3* found_direction, vector3* point) {
  if (attempt < RETREAT_CANDIDATES)
    return ai_retreat_candidate(n, direction, attempt, min_distance, max_distance, found_direction, point, nullptr);
  const int side = attempt - RETREAT_CANDIDATES;
  if (side > 1) return PROBE_NONE;
  const vector3 across =
      side == 0 ? vector3{direction.z, 0.0f, -direction.x} : vector3{-direction.z, 0.0f, direction.x};
  return ai_probe_escape_direction(n, across, min_distance, max_distance, found_direction, point, nullptr);
}

}  // namespace

int ai_flee_point_search(const vector3& direction, npc* n, float min_distance, float max_distance, int32_t attempts,
                         vector3* out) {
  if (!n || !out || attempts < 0) return 0;
  vector3 found_direction, point;
  const int r = flight_candidate(n, direction, attempts, min_distance, max_distance, &found_direction, &point);
  if (r == PROBE_FAILED) return 2;
  if (r != PROBE_FOUND) return 0;
  // A point that is not finite, or too near to be a flight, counts as a failed candidate.
  if (!finite(point) || vector3_distance_squared_xz(point, n->position) < min_distance * min_distance) return 2;
  *out = point;
  return 1;
}

bool ai_request_despawn(npc* n, int32_t deadline_ms, object_handle despawn_object) {
  if (!n || !n->ai_info) return false;
  ai_npc_flag_set(n, AI_NF_DESPAWN_REQUESTED, true);
  if (deadline_ms >= 0)
    timestamp_set(n->despawn_deadline, deadline_ms);
  else
    n->despawn_deadline = timestamp{};
  n->ai_info->custom.despawn_object = despawn_object;
  // missing: the marking of rendered characters for the off-screen test; a character asked to leave
  // takes it, so that the despawn test can tell whether the camera sees it.
  n->on_screen_test = true;
  ai_planner_request_replan(&n->ai_info->planner);
  return true;
}

bool despawn_threatened(const npc* n) {
  // missing: the awareness's threat counters; only a current target human threatens.
  return ai_npc_target(n) != nullptr;
}

void despawn_walk_away_setup(npc* n) {
  ai_scripted_state& c = n->ai_info->custom;
  timestamp_set(c.action_timer, 0);
  c.point = n->position;
  c.no_route = false;
  c.attempts = 0;
}

int despawn_walk_away(npc* n, int speed) {
  const player* p = local_player_get();
  if (!p) return AI_STATUS_FAILED;
  attempt(n, false);
  const vector3 away = custom_flat_direction(p->position, n->position);
  ai_scripted_state& c = n->ai_info->custom;
  const bool following = human_has_path(n);
  if (timestamp_elapsed(c.action_timer) || (!following && !c.no_route)) return replan_flight(n, away, speed);
  return AI_STATUS_RUNNING;
}

int despawns_on_foot() { return g_on_foot; }
int despawns_by_vehicle() { return g_by_vehicle; }

void despawn_count(const npc* n) {
  if (n && in_vehicle(n))
    ++g_by_vehicle;
  else if (n)
    ++g_on_foot;
}

// ---- despawn at object ----

int despawn_at_object_action::base_cost(npc* n, const ai_goal_context&) {
  if (in_vehicle(n) || !object_from_handle(n->ai_info->custom.despawn_object)) return -1;
  return DESPAWN_AT_OBJECT_COST;
}

int despawn_at_object_action::enter(npc* n, const ai_action* previous) {
  if (new_step(this, previous)) {
    custom_reset_look(n);
    clear_alert(n);
  }
  return AI_STATUS_DONE;
}

int despawn_at_object_action::update(npc* n) {
  object* target = object_from_handle(n->ai_info->custom.despawn_object);
  if (!target) return AI_STATUS_FAILED;
  if (ai_move_to_object(target, n->ai_info, DESPAWN_RUN, STANDING, 1, nullptr) >= 3) return AI_STATUS_FAILED;
  const vector3 local = n->position - target->position;
  const vector3 in_frame{vector3_dot(local, target->orientation.right), vector3_dot(local, target->orientation.up),
                         vector3_dot(local, target->orientation.forward)};
  vector3 lo, hi;
  target->get_local_bbox(&lo, &hi);
  const vector3 margin{DESPAWN_OBJECT_MARGIN, DESPAWN_OBJECT_MARGIN, DESPAWN_OBJECT_MARGIN};
  lo = lo - margin;
  hi = hi + margin;
  if (in_frame.x >= lo.x && in_frame.x <= hi.x && in_frame.y >= lo.y && in_frame.y <= hi.y && in_frame.z >= lo.z &&
      in_frame.z <= hi.z)
    attempt(n, true);
  return AI_STATUS_RUNNING;
}

// ---- building despawn ----

int building_despawn_action::base_cost(npc* n, const ai_goal_context&) {
  return inside_targeted_building(n, local_player_get()) ? DESPAWN_BUILDING_COST : -1;
}

int building_despawn_action::enter(npc* n, const ai_action* previous) {
  if (new_step(this, previous)) {
    ai_set_look_state(&n->ai_info->awareness, AI_LOOK_ALERT, -1, -1);
    clear_alert(n);
    ai_stop_moving(n->ai_info);
  }
  return AI_STATUS_DONE;
}

int building_despawn_action::update(npc* n) {
  attempt(n, false);
  return AI_STATUS_RUNNING;
}

// ---- despawn ped network ----

int despawn_ped_network_action::base_cost(npc* n, const ai_goal_context&) {
  if (in_vehicle(n)) return -1;
  if (n->team != TEAM_NEUTRAL && ai_npc_target(n)) return -1;
  return ped_network_available(n) ? DESPAWN_PED_NETWORK_COST : -1;
}

int despawn_ped_network_action::enter(npc* n, const ai_action* previous) {
  if (!new_step(this, previous)) return AI_STATUS_DONE;
  return roam_route_begin(n, ROAM_ROUTE_STROLL) ? AI_STATUS_DONE : AI_STATUS_FAILED;
}

int despawn_ped_network_action::update(npc* n) {
  attempt(n, false);
  // The network step runs on every second frame, by the parity of the character's handle.
  if ((frame_timer_get().frame_count & 1u) != (n->handle & 1u)) return AI_STATUS_RUNNING;
  return roam_on_foot_step(n, walk_speed(n), ROAM_ROUTE_STROLL) ? AI_STATUS_RUNNING : AI_STATUS_FAILED;
}

// ---- default despawn ----

int default_despawn_action::enter(npc* n, const ai_action* previous) {
  ai_set_look_state(&n->ai_info->awareness, AI_LOOK_ALERT, -1, -1);
  clear_alert(n);
  if (in_vehicle(n)) return AI_STATUS_FAILED;
  if (new_step(this, previous)) despawn_walk_away_setup(n);
  return AI_STATUS_DONE;
}

int default_despawn_action::update(npc* n) { return despawn_walk_away(n, walk_speed(n)); }

// ---- retreat despawn ----

int retreat_despawn_action::base_cost(npc* n, const ai_goal_context&) {
  return despawn_threatened(n) ? DESPAWN_RETREAT_COST : -1;
}

int retreat_despawn_action::enter(npc* n, const ai_action* previous) {
  if (!despawn_threatened(n)) return AI_STATUS_FAILED;
  keep_alert(n);
  if (human* target = ai_npc_target(n))
    ai_awareness_set_target(&n->ai_info->awareness, target->handle, -1, AI_LOOK_OBJECT_AIMING, AI_AIM_WEAPON, -1);
  else
    ai_set_look_state(&n->ai_info->awareness, AI_LOOK_ALERT, -1, -1);
  if (new_step(this, previous)) despawn_walk_away_setup(n);
  return AI_STATUS_DONE;
}

int retreat_despawn_action::update(npc* n) {
  keep_alert(n);
  if (human* target = ai_npc_target(n)) {
    ai_awareness_set_target(&n->ai_info->awareness, target->handle, -1, AI_LOOK_OBJECT_AIMING, AI_AIM_WEAPON, -1);
    combat_target_info record;
    combat_target_info_init(n, &record);
    if (!combat_target_info_update(&record, true)) return AI_STATUS_FAILED;
    combat_try_fire(record, false);
  }
  return despawn_walk_away(n, DESPAWN_RUN);
}

// ---- retreat unarmed despawn ----

int retreat_unarmed_despawn_action::base_cost(npc* n, const ai_goal_context&) {
  return despawn_threatened(n) && n->team != TEAM_ONE ? DESPAWN_RETREAT_UNARMED_COST : -1;
}

int retreat_unarmed_despawn_action::enter(npc* n, const ai_action* previous) {
  if (!despawn_threatened(n)) return AI_STATUS_FAILED;
  keep_alert(n);
  ai_set_look_state(&n->ai_info->awareness, AI_LOOK_ALERT, -1, -1);
  if (new_step(this, previous)) despawn_walk_away_setup(n);
  return AI_STATUS_DONE;
}

int retreat_unarmed_despawn_action::update(npc* n) {
  keep_alert(n);
  return ai_npc_target(n) ? despawn_walk_away(n, DESPAWN_RUN) : AI_STATUS_FAILED;
}

// ---- flee despawn ----

int flee_despawn_action::base_cost(npc* n, const ai_goal_context&) {
  // missing: the flee-from-enemies test; only a danger to flee from applies.
  return ai_flee_danger_entry(n) ? DESPAWN_FLEE_COST : -1;
}

int flee_despawn_action::enter(npc* n, const ai_action* previous) {
  clear_alert(n);
  ai_set_look_state(&n->ai_info->awareness, AI_LOOK_ALERT, -1, -1);
  if (new_step(this, previous)) despawn_walk_away_setup(n);
  return AI_STATUS_DONE;
}

int flee_despawn_action::update(npc* n) { return despawn_walk_away(n, DESPAWN_SPRINT); }
