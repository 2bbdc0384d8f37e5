/*
 * Gives a character planner steps for leaving the player by vehicle, either until its removal
 * succeeds or as an escape. While planning, plan_cost chooses a vehicle, stores its handle in the
 * step and adds walking to it and boarding as conditions where needed; the flyer step instead
 * needs a pilot already at the controls. Once a plan is adopted, enter prepares the drive and most
 * steps' first destination, and update drives there and picks the next one when due. Destination,
 * timer, road and node live in the character's one scripted state, ai_info->custom, so enter must
 * have filled them before update reads them.
 */
#include "ai/behaviours/vehicle_despawn.h"

#include <cmath>

#include "ai/ai_despawn.h"
#include "ai/behaviours/custom_behaviour.h"
#include "ai/behaviours/despawn.h"
#include "ai/civilian/vehicle_driving.h"
#include "ai/civilian/vehicle_flight.h"
#include "ai/civilian/vehicle_use.h"
#include "ai/driving/drive_record.h"
#include "ai/navigation/nav_helpers.h"
#include "ai/npc_ai_info.h"
#include "ai/perception/ai_helpers.h"
#include "ai/perception/awareness.h"
#include "ai/planner/planner.h"
#include "ai/planner/world_state.h"
#include "ai/vehicle_actions/vehicle_catalogue.h"
#include "ai/vehicle_use_rules.h"
#include "base/random.h"
#include "characters/npc.h"
#include "characters/player.h"
#include "characters/teams.h"
#include "physics/vehicle_contact.h"
#include "services/activity_services.h"
#include "vehicles/automobile/automobile_input.h"
#include "vehicles/vehicle.h"
#include "vehicles/vehicle_occupants.h"
#include "world/level_objects/path_road.h"
#include "world/level_objects/squad.h"

namespace {

// These numbers go to npc_can_use_vehicle_seat, and ROLE_DRIVER is compared with the result of
// flight_vehicle_role, so they must keep agreeing with both.
constexpr int ROLE_DRIVER = 0;
constexpr int ROLE_PASSENGER = 1;

// Null counts as not a flyer, so a step that refuses flyers has to test for null separately.
bool is_flyer(const vehicle* v) { return v && v->subtype == VEHICLE_SUBTYPE_FLYER; }

// The character drives its own vehicle (the driver's seat).
vehicle* driven_vehicle(const npc* n) {
  vehicle* v = despawn_vehicle_of(n);
  // Passengers get null as well as characters without a vehicle, so a driving step that asks again
  // on each update fails as soon as its character is no longer the driver.
  return v && flight_vehicle_role(n) == ROLE_DRIVER ? v : nullptr;
}

// The removal attempt of the vehicle forms, counted when it starts the vehicle's removal.
void vehicle_attempt(npc* n) {
  npc_ai_info* info = n->ai_info;
  // A removal already under way ends the call here, so running this on every update counts it
  // once. The second test below counts an attempt only if it left a removal in progress.
  if (ai_despawn_in_progress(info)) return;
  if (ai_try_despawn(info, false) && ai_despawn_in_progress(info)) despawn_count(n);
}

// Callers read the result as 0 for a drive that failed, 1 for arrived and 2 for still on the way.
int drive(npc* n, vehicle* v, const vector3& to, bool roads, float radius) {
  npc_drive_options options;
  options.use_road = roads;
  options.arrival_radius = radius;
  return npc_vehicle_drive_to(n, v, to, options);
}

// A point away from the player the vehicle can drive to (the vehicle flight's search); the
// vehicle's own position when there is none (it stands still).
vector3 getaway_point(vehicle* v, const player* p) {
  vector3 out;
  // A point whose x or z is NaN or infinite is treated like no point at all, so it does not reach
  // the drive as a destination.
  if (nav_find_escape_point(v, &out, p->position) && std::isfinite(out.x) && std::isfinite(out.z)) return out;
  return v->position;
}

// missing: the vehicle's road filter flag; the search takes any road but special ones.
object_path_road* road_near(const vector3& at) {
  vector3 nearest;
  float param = -1.0f;
  return path_road_find_near(at, false, &nearest, &param, DESPAWN_ROAD_REACH, false, nullptr, nullptr, false);
}

// The step keeps the vehicle; one the character does not sit in is walked to and boarded first, and
// a driver seated in another seat of it would have to change seats, which the drive does not plan.
int leaving_cost(ai_step_context& step, ai_world_state& candidate, npc* n, vehicle* v, int role, int cost) {
  // A character outside the vehicle gets both conditions set on the candidate state, which makes
  // the planner find steps that fulfil them first. One already inside needs neither, but for the
  // driver role he must be the occupant of seat 0, otherwise -1 refuses the step. Passengers may
  // sit in any seat.
  if (n->vehicle_handle != v->handle) {
    ai_world_state_set(candidate, WS_AT_VEHICLE);
    ai_world_state_set(candidate, WS_IN_VEHICLE);
  } else if (role == ROLE_DRIVER && vehicle_get_occupant(v, 0) != n) {
    return -1;
  }
  step.objects[0] = v->handle;
  return cost;
}

// A last driver hostile to the character makes the car his for 30 s after he left it.
bool held_by_hostile_driver(npc* n, const vehicle* v) {
  human* driver = human_from_handle(v->driver_handle);
  // A last driver who is dead or whose handle no longer resolves holds nothing. Hostility is
  // judged by the team recorded on the vehicle, not by the driver's present one.
  if (!driver || driver->is_dead() || !human_team_attitude_is_hostile(n, v->driver_team)) return false;
  // Without a valid leaving time the car counts as held with no time limit; with one, the hold
  // still applies at exactly ESCAPE_DRIVER_RECORD_MS.
  return !timestamp_valid(v->driver_left_time) || timestamp_time_since(v->driver_left_time) <= ESCAPE_DRIVER_RECORD_MS;
}

// The default escape's next point, 25 to 60 m from the player; none sets the no-route mark and
// brakes the car.
void escape_aim(npc* n, vehicle* v, const player* p) {
  ai_scripted_state& c = n->ai_info->custom;
  // The timer restarts whether or not a point is found. After a failed search it is the only thing
  // that brings the next one, because escape_point_due ignores arrival and distance while no_route
  // is set.
  timestamp_set_random(c.action_timer, ESCAPE_POINT_MIN_MS, ESCAPE_POINT_MAX_MS);
  vector3 point;
  c.no_route = !nav_find_escape_point(v, &point, p->position, ESCAPE_POINT_MIN, ESCAPE_POINT_MAX);
  if (!c.no_route) {
    c.point = point;
    return;
  }
  c.point = v->position;
  // The default escape's update skips the drive while no_route is set, so it does not work against
  // the brake applied here.
  if (v->subtype == VEHICLE_SUBTYPE_AUTOMOBILE) {
    automobile_set_throttle(v->handle, 0.0f);
    automobile_set_brake(v->handle, 1.0f);
  }
}

}  // namespace

vehicle* escape_vehicle_choice(npc* n) {
  if (!n || !n->ai_info) return nullptr;
  // A courier takes his squad's vehicle as it is, without the seat and hostile driver tests below,
  // and gets null if the squad has none.
  if (activity_services_get().courier_chase_is_courier_vehicle(n))
    return vehicle_from_object(squad_get_vehicle(ai_get_squad(n->ai_info)));
  const ai_awareness* known = &n->ai_info->awareness;
  // The first vehicle in the awareness list that passes both tests wins; distance is not compared.
  for (ai_awareness_entry* e = ai_awareness_head(known, AI_AW_VEHICLE); e; e = ai_awareness_next_entry(known, e)) {
    vehicle* v = vehicle_from_handle(e->handle);
    if (v && npc_can_use_vehicle_seat(v, n, ROLE_DRIVER) && !held_by_hostile_driver(n, v)) return v;
  }
  return nullptr;
}

bool escape_road_node_near(const vector3& at) {
  const vector3 half{ESCAPE_ROAD_QUERY_HALF, ESCAPE_ROAD_QUERY_HALF, ESCAPE_ROAD_QUERY_HALF};
  object_handle found[ROAD_PATH_BOX_MAX];
  // The box only narrows down the roads. One that it returns may have its nodes elsewhere, and a
  // box corner lies about 1.73 times the half size from the centre, so each node is then measured
  // against the real radius.
  const int count = road_path_box_query(at - half, at + half, found);
  for (int i = 0; i < count; ++i) {
    const object_path_road* road = path_road_from_handle(found[i]);
    for (int k = 0; road && k < road->node_count; ++k)
      if (const path_road_node* node = path_road_get_node(road, k);
          node && vector3_distance_squared(node->position, at) <= ESCAPE_ROAD_QUERY_HALF * ESCAPE_ROAD_QUERY_HALF)
        return true;
  }
  return false;
}

// With no_route set, the point is the vehicle's own position, at distance 0. Counting that as near
// would start a new search on every update, so only the timer matters then. With a route, arriving
// or coming close brings the next point early.
bool escape_point_due(bool timer_elapsed, bool no_route, int drive_result, const vector3& vehicle_position,
                      const vector3& point) {
  if (timer_elapsed) return true;
  return !no_route &&
         (drive_result == 1 || vector3_distance_squared_xz(vehicle_position, point) < ESCAPE_POINT_NEAR_SQUARED);
}

vector3 despawn_flyer_exit_point(const vector3& player_position, const vector3& flyer_position) {
  // The distance is added to the flyer's own position, not the player's, so each new aim moves the
  // point further ahead as the flyer gets away.
  return flyer_position + custom_flat_direction(player_position, flyer_position) * DESPAWN_FLYER_EXIT;
}

int escape_road_pick_node(const object_path_road* road, int current) {
  if (!road || road->node_count <= 0) return -1;
  if (road->node_count == 1) return 0;
  // The draw covers one node fewer than the road has, and results from the current node upwards
  // shift by one. With 5 nodes and current 2, draws of 0 and 1 stand while 2 and 3 become 3 and 4.
  // A current of -1 means no node yet and shifts nothing.
  int pick = random_int_range(0, road->node_count - 2);
  if (pick >= current && current >= 0) ++pick;  // never the node it is at
  return pick;
}

bool escape_road_should_hop(const vector3& vehicle_position, const vector3& node, int drive_result) {
  // The distance ignores height and the limit itself counts, so the car can turn to its next node
  // before the drive reports arrival.
  return drive_result == 1 || vector3_distance_squared_xz(vehicle_position, node) <= ESCAPE_ROAD_HOP_SQUARED;
}

vehicle* despawn_vehicle_of(const npc* n) { return n ? vehicle_from_handle(n->vehicle_handle) : nullptr; }

vehicle* despawn_usable_vehicle(npc* n, int role) {
  if (!n) return nullptr;
  // The character's own vehicle comes first; the squad's is considered only if there is no own one
  // or its seat for this role cannot be used.
  vehicle* own = despawn_vehicle_of(n);
  if (own && npc_can_use_vehicle_seat(own, n, role)) return own;
  vehicle* squads = vehicle_from_object(squad_get_vehicle(ai_get_squad(n->ai_info)));
  return squads && npc_can_use_vehicle_seat(squads, n, role) ? squads : nullptr;
}

float leaving_drive_speed(vehicle* v, float plan_speed, bool* lock_plan) {
  if (lock_plan) *lock_plan = false;
  if (!v) return plan_speed;
  // The flagged driver is tested before the hurry flag, so a vehicle with both keeps a plan speed
  // above 0, or gets the scripted default, and does not ask for the lock. Hurry alone overrides
  // even a given plan speed.
  if (vehicle_has_flagged_npc_driver(v)) return plan_speed > 0.0f ? plan_speed : LEAVING_SCRIPTED_DRIVER_SPEED;
  if (v->ai_drive.drive_flags & AI_DRIVE_HURRY) {
    if (lock_plan) *lock_plan = true;
    return LEAVING_HURRY_SPEED;
  }
  return plan_speed;
}

// The driving steps call this before checking for re-entry, so a step entered again still
// refreshes the speed limit and, if the vehicle hurries, the plan lock. The lock is only set here,
// not released.
void leaving_drive_setup(npc* n, vehicle* v) {
  if (!n || !n->ai_info || !v) return;
  if (vehicle_get_occupant(v, 0) == n) vehicle_task_take_seat_turret(n, v);
  // Already on, the driving keeps its state (a swerve in progress goes on).
  if (v->ai_drive.mode != AI_DRIVE_MODE_ON) vehicle_take_over_driving(v);
  bool lock_plan = false;
  vehicle_ai_set_max_speed(v, leaving_drive_speed(v, vehicle_task_speed_cap(n->ai_info), &lock_plan));
  if (lock_plan) ai_planner_set_lock(&n->ai_info->planner, true);
}

// ---- despawn flyer ----

int despawn_flyer_action::base_cost(npc* n, const ai_goal_context&) {
  // No boarding is planned for this step: it is open only to a character already piloting a flyer.
  return is_flyer(driven_vehicle(n)) ? DESPAWN_FLYER_COST : -1;
}

int despawn_flyer_action::enter(npc* n, const ai_action* previous) {
  vehicle* v = despawn_vehicle_of(n);
  if (!is_flyer(v)) return AI_STATUS_FAILED;
  // Entering again keeps the present point and timer, so the aim is not reset in mid-flight.
  if (previous == this) return AI_STATUS_DONE;
  vehicle_ai_set_max_speed(v, 0.0f);
  ai_scripted_state& c = n->ai_info->custom;
  const player* p = local_player_get();
  c.point = despawn_flyer_exit_point(p ? p->position : v->position, v->position);
  timestamp_set_random(c.action_timer, DESPAWN_FLYER_AIM_MIN_MS, DESPAWN_FLYER_AIM_MAX_MS);
  return AI_STATUS_DONE;
}

int despawn_flyer_action::update(npc* n) {
  vehicle* v = despawn_vehicle_of(n);
  if (!is_flyer(v)) return AI_STATUS_FAILED;
  vehicle_attempt(n);
  ai_scripted_state& c = n->ai_info->custom;
  const player* p = local_player_get();
  // After the first 3 to 9 s the pilot re-aims on every update, straight away from the player.
  if (p && timestamp_elapsed(c.action_timer)) c.point = despawn_flyer_exit_point(p->position, v->position);
  // Arriving does not finish the step. It keeps running, with a removal attempt on each update,
  // until the drive fails or the flyer is lost.
  return drive(n, v, c.point, false, DESPAWN_FLYER_ARRIVAL) == 0 ? AI_STATUS_FAILED : AI_STATUS_RUNNING;
}

// ---- drive road despawn ----

int drive_despawn_road_action::plan_cost(ai_step_context& step, ai_world_state& candidate, npc* n,
                                         const ai_goal_context&, const ai_plan_node*) {
  vehicle* v = despawn_usable_vehicle(n, ROLE_DRIVER);
  // A road must be within reach while planning, and enter searches again because the vehicle may
  // have moved by then.
  if (!v || is_flyer(v) || !road_near(v->position)) return -1;
  return leaving_cost(step, candidate, n, v, ROLE_DRIVER, DESPAWN_DRIVE_COST);
}

void drive_despawn_road_action::on_plan_adopted(npc* n, const ai_step_context& step) {
  vehicle_step_adopt_as_driver(n, step);
}

int drive_despawn_road_action::enter(npc* n, const ai_action* previous) {
  vehicle* v = driven_vehicle(n);
  const player* p = local_player_get();
  if (!v) return AI_STATUS_FAILED;
  leaving_drive_setup(n, v);
  if (previous == this) return AI_STATUS_DONE;
  object_path_road* road = p ? road_near(v->position) : nullptr;
  vector3 point;
  // With no player there is nothing to flee from, so road stays null and the step fails here,
  // whereas update merely waits when the player is missing.
  if (!road || !road_find_escape_point(road, v, &point, p->position)) return AI_STATUS_FAILED;
  n->ai_info->custom.point = point;
  return AI_STATUS_DONE;
}

int drive_despawn_road_action::update(npc* n) {
  vehicle* v = driven_vehicle(n);
  const player* p = local_player_get();
  if (!v) return AI_STATUS_FAILED;
  if (!p) return AI_STATUS_RUNNING;
  vehicle_attempt(n);
  ai_scripted_state& c = n->ai_info->custom;
  const int result = drive(n, v, c.point, true, DESPAWN_ROAD_ARRIVAL);
  if (result == 0) return AI_STATUS_FAILED;
  if (result == 2) return AI_STATUS_RUNNING;
  // On arrival the search starts from where the vehicle is now, so the drive may continue on a
  // different road from the one chosen in enter. Without a road or a further point the step fails,
  // which lets the planner choose again.
  object_path_road* road = path_road_find_nearest(v->position, false, DESPAWN_ROAD_REACH);
  return road && road_find_escape_point(road, v, &c.point, p->position) ? AI_STATUS_RUNNING : AI_STATUS_FAILED;
}

// ---- drive despawn ----

int drive_despawn_action::plan_cost(ai_step_context& step, ai_world_state& candidate, npc* n, const ai_goal_context&,
                                    const ai_plan_node*) {
  vehicle* v = despawn_usable_vehicle(n, ROLE_DRIVER);
  if (!v || is_flyer(v)) return -1;
  return leaving_cost(step, candidate, n, v, ROLE_DRIVER, DESPAWN_DRIVE_COST);
}

void drive_despawn_action::on_plan_adopted(npc* n, const ai_step_context& step) {
  vehicle_step_adopt_as_driver(n, step);
}

int drive_despawn_action::enter(npc* n, const ai_action* previous) {
  vehicle* v = driven_vehicle(n);
  if (!v) return AI_STATUS_FAILED;
  leaving_drive_setup(n, v);
  if (previous == this) return AI_STATUS_DONE;
  ai_scripted_state& c = n->ai_info->custom;
  // The 0 ms timer and the vehicle's own position are placeholders: update looks for the first
  // real getaway point once the timer has elapsed or the drive reports arrival.
  timestamp_set(c.action_timer, 0);
  c.point = v->position;
  return AI_STATUS_DONE;
}

int drive_despawn_action::update(npc* n) {
  vehicle* v = driven_vehicle(n);
  const player* p = local_player_get();
  if (!v) return AI_STATUS_FAILED;
  if (!p) return AI_STATUS_RUNNING;
  vehicle_attempt(n);
  ai_scripted_state& c = n->ai_info->custom;
  const int result = drive(n, v, c.point, false, DESPAWN_DRIVE_ARRIVAL);
  if (result == 0) return AI_STATUS_FAILED;
  // A new point is due on arrival or when the timer runs out, whichever comes first, so a long
  // drive is still corrected for where the player has gone. If none is found, the vehicle's own
  // position is used until the next try.
  if (result == 2 && !timestamp_elapsed(c.action_timer)) return AI_STATUS_RUNNING;
  timestamp_set_random(c.action_timer, DESPAWN_DRIVE_REAIM_MIN_MS, DESPAWN_DRIVE_REAIM_MAX_MS);
  c.point = getaway_point(v, p);
  return AI_STATUS_RUNNING;
}

// ---- passenger despawn ----

int passenger_despawn_action::plan_cost(ai_step_context& step, ai_world_state& candidate, npc* n,
                                        const ai_goal_context&, const ai_plan_node*) {
  vehicle* v = despawn_usable_vehicle(n, ROLE_PASSENGER);
  // Flyers are allowed here, unlike in the driver steps with a planned cost, since a passenger
  // does not have to steer.
  return v ? leaving_cost(step, candidate, n, v, ROLE_PASSENGER, DESPAWN_PASSENGER_COST) : -1;
}

void passenger_despawn_action::on_plan_adopted(npc* n, const ai_step_context& step) {
  vehicle_step_adopt_as_passenger(n, step);
}

// ---- escape on road from the player ----

int escape_on_road_player_action::plan_cost(ai_step_context& step, ai_world_state& candidate, npc* n,
                                            const ai_goal_context&, const ai_plan_node*) {
  vehicle* v = escape_vehicle_choice(n);
  if (!v || is_flyer(v) || !escape_road_node_near(v->position)) return -1;
  return leaving_cost(step, candidate, n, v, ROLE_DRIVER, ESCAPE_COST);
}

void escape_on_road_player_action::on_plan_adopted(npc* n, const ai_step_context& step) {
  vehicle_step_adopt_as_driver(n, step);
  // The cap is written after the adopting call so that this value stands. Enter sets the same
  // speed directly instead of using leaving_drive_setup, so neither the hurry speed nor the plan
  // lock applies to this step.
  vehicle_task_speed_cap(n->ai_info) = ESCAPE_DRIVE_SPEED;
}

int escape_on_road_player_action::enter(npc* n, const ai_action* previous) {
  vehicle* v = driven_vehicle(n);
  if (!v) return AI_STATUS_FAILED;
  vehicle_ai_set_max_speed(v, ESCAPE_DRIVE_SPEED);
  if (previous == this) return AI_STATUS_DONE;
  object_path_road* road = road_near(n->position);
  if (!road) return AI_STATUS_FAILED;
  ai_scripted_state& c = n->ai_info->custom;
  c.stage = escape_road_pick_node(road, -1);
  // The road is kept as a handle and resolved on every update, so the step fails rather than using
  // a road that no longer exists.
  c.road = road->handle;
  const path_road_node* node = path_road_get_node(road, c.stage);
  if (!node) return AI_STATUS_FAILED;
  c.point = node->position;
  return AI_STATUS_DONE;
}

int escape_on_road_player_action::update(npc* n) {
  vehicle* v = driven_vehicle(n);
  ai_scripted_state& c = n->ai_info->custom;
  object_path_road* road = path_road_from_handle(c.road);
  if (!v || !road) return AI_STATUS_FAILED;
  const int result = drive(n, v, c.point, true, ESCAPE_ROAD_ARRIVAL);
  // The hop is tested before failure: a drive that gives up within hop distance of the node still
  // moves on to another node of the same road, and only one that fails further away ends the step.
  if (escape_road_should_hop(v->position, c.point, result)) {
    c.stage = escape_road_pick_node(road, c.stage);
    const path_road_node* node = path_road_get_node(road, c.stage);
    if (!node) return AI_STATUS_FAILED;
    c.point = node->position;
    return AI_STATUS_RUNNING;
  }
  return result == 0 ? AI_STATUS_FAILED : AI_STATUS_RUNNING;
}

// ---- default escape from the player ----

int default_escape_player_action::plan_cost(ai_step_context& step, ai_world_state& candidate, npc* n,
                                            const ai_goal_context& goal, const ai_plan_node*) {
  const bool courier = n && activity_services_get().courier_chase_is_courier_vehicle(n);
  // This escape is meant for goals aimed at the player; a courier is let through whatever the
  // goal's target is.
  if (!courier && (!goal.target || goal.target != local_player_get())) return -1;
  vehicle* v = escape_vehicle_choice(n);
  if (!v || is_flyer(v)) return -1;
  return leaving_cost(step, candidate, n, v, ROLE_DRIVER, ESCAPE_COST);
}

void default_escape_player_action::on_plan_adopted(npc* n, const ai_step_context& step) {
  vehicle_step_adopt_as_driver(n, step);
}

int default_escape_player_action::enter(npc* n, const ai_action* previous) {
  vehicle* v = driven_vehicle(n);
  const player* p = local_player_get();
  if (!v || !p) return AI_STATUS_FAILED;
  leaving_drive_setup(n, v);
  // Entering again keeps the point and timer of the escape in progress.
  if (previous != this) escape_aim(n, v, p);
  return AI_STATUS_DONE;
}

int default_escape_player_action::update(npc* n) {
  vehicle* v = driven_vehicle(n);
  const player* p = local_player_get();
  if (!v || !p) return AI_STATUS_FAILED;
  // The turret he took on enter, if any, aims and fires as he drives.
  npc_operate_vehicle_turret(n, v, false, nullptr, false, vector3{0.0f, 0.0f, 0.0f});
  ai_scripted_state& c = n->ai_info->custom;
  // Without a route the result stands at 2, as if still driving, so the car stays braked until the
  // timer allows another search. A failed drive does not end this step either: it runs until the
  // vehicle or the player is gone, and the timer brings a new point.
  const int result = c.no_route ? 2 : drive(n, v, c.point, false, ESCAPE_POINT_ARRIVAL);
  if (escape_point_due(timestamp_elapsed(c.action_timer), c.no_route, result, v->position, c.point))
    escape_aim(n, v, p);
  return AI_STATUS_RUNNING;
}

// ---- bureaucrat escape in vehicle ----

bureaucrat_escape_rule::bureaucrat_escape_rule()
    : ai_production_rule(civilian_row_display_name("bureaucrat_escape_rule"),
                         civilian_row_state("bureaucrat_escape_rule", false),
                         civilian_row_state("bureaucrat_escape_rule", true)) {}

// missing: the character rows' bureaucrat flag; nobody is one, so the rule always vetoes and an
// escape never stands for a flight.
int bureaucrat_escape_rule::base_cost(npc*, const ai_goal_context&) { return -1; }
