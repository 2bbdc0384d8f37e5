/*
 * Lets a driver hold his vehicle still for people getting in or standing close, and move it about
 * until slow-exiting passengers can leave. The three actions begin each update by checking that he
 * still sits in the driving state, and fail if he does not. The waiting ones release the controls
 * on each update; the drop-off alternates between hops to random mesh points and standing still,
 * depending on what the occupant list says. Its hop count, current point and finish timer live in
 * the character's vehicle task, while the spacing mark is shared by all drivers.
 */
#include "ai/vehicle_actions/passengers.h"

#include <algorithm>
#include <cmath>

#include "ai/civilian/vehicle_driving.h"
#include "ai/civilian/vehicle_use.h"
#include "ai/goals/goal_rules.h"
#include "ai/navigation/nav_point_queries.h"
#include "ai/npc_ai_info.h"
#include "ai/planner/planner.h"
#include "ai/vehicle_actions/crews.h"
#include "ai/vehicle_actions/vehicle_catalogue.h"
#include "base/random.h"
#include "characters/human_queries.h"
#include "characters/npc.h"
#include "characters/player.h"
#include "vehicles/interaction/interaction_state.h"
#include "vehicles/vehicle.h"
#include "vehicles/vehicle_occupants.h"
#include "world/world.h"

namespace {

constexpr float TWO_PI = 6.2831853f;

// Holds a moment in the future, not the time of the drop-off: it is set 10 s ahead, and base_cost
// refuses until it has elapsed.
timestamp g_last_drop_off;

// Somebody (but the driver) alive and on foot stands within R of the vehicle, horizontally.
bool walkers_near(const vehicle* v, const npc* driver, float r) {
  const world& w = world_main();
  const world_object_list& humans = w.type_lists[OBJECT_TYPE_HUMAN];
  for (int i = 0; i < humans.count; ++i) {
    human* h = human_of(w.objects[humans.items[i]]);
    // People inside any vehicle are passed over, so passengers of this one do not keep it waiting.
    if (!h || h == driver || h->is_dead() || human_get_vehicle(h)) continue;
    if (vector3_distance_squared_xz(h->position, v->position) <= r * r) return true;
  }
  return false;
}

bool player_near(vehicle* v, float r) {
  player* p = local_player_get();
  if (!p || p->is_dead()) return false;
  // A living player inside this vehicle counts as near, one inside another vehicle does not,
  // however close it stands.
  if (vehicle_contains_human(v, p)) return true;
  return !human_get_vehicle(p) && vector3_distance_squared_xz(p->position, v->position) <= r * r;
}

}  // namespace

timestamp& last_drop_off_time() { return g_last_drop_off; }
void passengers_reset() { g_last_drop_off = timestamp{}; }

// missing: the vehicle rows' bounding radius; the local box's horizontal half-diagonal stands for
// it.
float vehicle_passenger_radius(vehicle* v) {
  if (!v) return 0.0f;
  vector3 lo, hi;
  v->get_local_bbox(&lo, &hi);
  // Takes the side farther from the origin on each axis, so a box that is off centre is still
  // covered. With x from -1 to 1 and z from -2 to 3 the result is sqrt(1 + 9), about 3.16.
  const float x = std::max(std::fabs(lo.x), std::fabs(hi.x));
  const float z = std::max(std::fabs(lo.z), std::fabs(hi.z));
  return std::sqrt(x * x + z * z);
}

bool vehicle_occupant_leaving(const vehicle* v) {
  if (!v) return false;
  for (const vehicle_occupant& o : v->interaction.occupants)
    if (o.human != OBJECT_HANDLE_NONE && o.role == OCCUPANT_LEAVING) return true;
  return false;
}

bool vehicle_passenger_exit_pending(const vehicle* v) {
  // False has two meanings, nobody left to get out or somebody getting out right now, so a caller
  // has to ask vehicle_occupant_leaving to tell them apart. Seat 0 is passed over below.
  if (!v || vehicle_occupant_leaving(v)) return false;
  for (const vehicle_occupant& o : v->interaction.occupants) {
    if (o.human == OBJECT_HANDLE_NONE || o.role != OCCUPANT_SEATED || o.seat <= 0) continue;
    if (npc_vehicle_flag(npc_from_handle(o.human), VCF_SLOW_EXIT)) return true;
  }
  return false;
}

vehicle* passenger_driver_vehicle(const npc* n) {
  vehicle* v = vehicle_task_ridden(n);
  return v && n->movement_state == HUMAN_ACTION_STATE_DRIVING ? v : nullptr;
}

// ---- wait for passenger ----

wait_for_passengers_action::wait_for_passengers_action()
    : ai_action("wait for passenger", ai_world_state_of({49}), ai_world_state_of({44})) {
  flags |= AI_ACTION_HAS_ENTER;
}

int wait_for_passengers_action::base_cost(npc* n, const ai_goal_context& goal) { return base_cost_50(n, goal); }

int wait_for_passengers_action::enter(npc* n, const ai_action*) {
  vehicle* v = vehicle_task_ridden(n);
  if (!v) return AI_STATUS_FAILED;
  vehicle_task_take_seat_turret(n, v);
  return AI_STATUS_DONE;
}

int wait_for_passengers_action::update(npc* n) {
  vehicle* v = passenger_driver_vehicle(n);
  if (!v) return AI_STATUS_FAILED;
  // Nothing here reports done: the wait goes on for as long as the driver stays seated, and it
  // takes a replan to end it sooner.
  vehicle_ai_release_controls(v);
  npc_operate_vehicle_turret(n, v, false, nullptr, false, vector3{0.0f, 0.0f, 0.0f});
  return AI_STATUS_RUNNING;
}

// ---- wait passenger clear ----

wait_passenger_clear_action::wait_passenger_clear_action()
    : ai_action("wait passenger clear", ai_world_state_of({49}), ai_world_state_of({57})) {}

int wait_passenger_clear_action::base_cost(npc* n, const ai_goal_context&) {
  // Either flag is enough to plan the wait, and the character must also be the vehicle's recorded
  // driver.
  if (!npc_vehicle_flag(n, VCF_WAITS_FOR_PLAYERS_CLEAR) && !npc_vehicle_flag(n, VCF_WAITS_FOR_WALKERS_CLEAR)) return -1;
  const vehicle* v = vehicle_task_ridden(n);
  if (!v || v->driver_handle == OBJECT_HANDLE_NONE) return -1;
  return v->driver_handle == n->handle ? PASSENGER_ACTION_COST : -1;
}

int wait_passenger_clear_action::update(npc* n) {
  vehicle* v = passenger_driver_vehicle(n);
  if (!v) return AI_STATUS_FAILED;
  // missing: the humans' passenger-hold flag; the wait always runs.
  vehicle_ai_release_controls(v);
  const float r = vehicle_passenger_radius(v);
  if (npc_vehicle_flag(n, VCF_WAITS_FOR_PLAYERS_CLEAR) && player_near(v, r)) return AI_STATUS_RUNNING;
  if (npc_vehicle_flag(n, VCF_WAITS_FOR_WALKERS_CLEAR) && walkers_near(v, n, r)) return AI_STATUS_RUNNING;
  // Both flags fall together, after both checks have passed; with them gone base_cost refuses the
  // action until one is set again.
  npc_vehicle_flag_set(n, VCF_WAITS_FOR_PLAYERS_CLEAR, false);
  npc_vehicle_flag_set(n, VCF_WAITS_FOR_WALKERS_CLEAR, false);
  return AI_STATUS_DONE;
}

// ---- drop off passengers ----

drop_off_passengers_action::drop_off_passengers_action()
    : ai_action("drop off passengers", ai_world_state_of({49}), ai_world_state_of({45})) {
  flags |= AI_ACTION_HAS_ENTER;
}

int drop_off_passengers_action::base_cost(npc* n, const ai_goal_context&) {
  vehicle* v = vehicle_task_ridden(n);
  if (!v || !npc_can_use_vehicle(v, n, VEHICLE_TASK_ROLE_DRIVER) || !vehicle_seat_is_free(n, v, 0)) return -1;
  // Drop-offs keep 10 s apart: the next waits for the mark the last one left.
  if (timestamp_valid(g_last_drop_off) && !timestamp_elapsed(g_last_drop_off)) return -1;
  return PASSENGER_ACTION_COST;
}

int drop_off_passengers_action::enter(npc* n, const ai_action* previous) {
  if (!n || !n->ai_info) return AI_STATUS_FAILED;
  // A fresh start gets its full ten hops and no finish timer; entering again from this same action
  // keeps the count, the point and the timer. The zero vector marks that no point is drawn.
  if (previous != this) {
    ai_vehicle_task& t = n->ai_info->vehicle_task;
    t.step_timer = timestamp{};
    t.step_word_b = 0;
    t.crew.drop_point = vector3{0.0f, 0.0f, 0.0f};
  }
  return AI_STATUS_DONE;
}

namespace {

bool is_unset(const vector3& p) { return p.x == 0.0f && p.y == 0.0f && p.z == 0.0f; }

// A new hop: the point 10 m away on a random heading, moved onto the walkable mesh.
bool draw_drop_point(const npc* n, vector3* out) {
  // The offset lies on a circle around the character: a heading of a quarter turn gives (0, 0,
  // 10). The mesh search can then shift the point by up to 10 m more, so a hop is not exactly 10 m
  // long.
  const float heading = random_float_range(0.0f, TWO_PI);
  const vector3 p = n->position + vector3{std::cos(heading), 0.0f, std::sin(heading)} * DROP_OFF_HOP;
  return nav_find_nearest_mesh_point(p, DROP_OFF_MESH_SEARCH, NAV_MESH_VEHICLE, out, nullptr, nullptr, nullptr);
}

}  // namespace

int drop_off_passengers_action::update(npc* n) {
  vehicle* v = passenger_driver_vehicle(n);
  if (!v) return AI_STATUS_FAILED;
  ai_vehicle_task& t = n->ai_info->vehicle_task;
  if (!vehicle_passenger_exit_pending(v)) {
    vehicle_ai_release_controls(v);
    // Somebody is on his way out: the finish timer is not started until he is clear.
    if (vehicle_occupant_leaving(v)) return AI_STATUS_RUNNING;
    // Renewed on each update of the standing part, so the 10 s count from the last of them, and
    // other drivers cannot plan a drop-off meanwhile.
    timestamp_set(g_last_drop_off, DROP_OFF_SPACING_MS);
    // Set once, as renewing it on each update would keep the 5 s from ever running out.
    if (!timestamp_valid(t.step_timer)) timestamp_set(t.step_timer, DROP_OFF_FINISH_MS);
    if (!timestamp_elapsed(t.step_timer)) return AI_STATUS_RUNNING;
    ++vehicle_crew_stats_get().drop_offs;
    return AI_STATUS_DONE;
  }
  // A reference into the task, so a point drawn or cleared here is still so on the next update.
  vector3& drop = t.crew.drop_point;
  if (is_unset(drop)) {
    // Out of hops: the drop-off fails and rests rather than drawing points on and on.
    if (t.step_word_b >= DROP_OFF_MAX_HOPS) {
      ai_planner_suspend_action(&n->ai_info->planner, this, DROP_OFF_SUSPEND_MS);
      return AI_STATUS_FAILED;
    }
    // Counted before the draw, so a draw that finds no mesh uses up one of the ten hops too.
    ++t.step_word_b;
    if (!draw_drop_point(n, &drop)) {
      drop = vector3{0.0f, 0.0f, 0.0f};
      return AI_STATUS_RUNNING;
    }
  }
  // The limit is squared, about 3.16 m, just above the 3 m arrival radius given to the drive, so a
  // vehicle that has arrived also passes this test. Clearing the point makes the next update draw
  // another if the passengers still cannot get out.
  if (vector3_distance_squared_xz(v->position, drop) < DROP_OFF_POINT_REACHED_SQUARED) {
    drop = vector3{0.0f, 0.0f, 0.0f};
    return AI_STATUS_RUNNING;
  }
  npc_drive_options options;
  options.arrival_radius = DROP_OFF_ARRIVAL;
  options.use_road = false;
  // A point that cannot be driven to costs its hop but does not end the action: the next update
  // draws a new one until the hops are used up.
  if (npc_vehicle_drive_to(n, v, drop, options) == AI_STATUS_FAILED) {
    timestamp_set(t.step_timer, 0);
    drop = vector3{0.0f, 0.0f, 0.0f};
  }
  return AI_STATUS_RUNNING;
}
