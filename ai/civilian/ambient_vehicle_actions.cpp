/*
 * Supplies the AI actions of civilians in cars: riding, cruising, stopping at road checkpoints,
 * and the scenes of taking, parking, boarding and leaving a car. The goal hooks turn an NPC's
 * vehicle task into plan values, and each action's cost function then decides by role, seat and
 * car whether it applies. While cruising, a route of road segments in the NPC's record feeds a
 * drive target to the driving code and is replanned when it runs out. Cruising and checkpoint
 * stops hand over to each other through the checkpoint navpoint and timer in the car's drive
 * record. A finished scene releases the task and arms the next ambient event.
 */
#include "ai/civilian/ambient_vehicle_actions.h"

#include "ai/ai_road_routes.h"
#include "ai/civilian/ambient_road_routes.h"
#include "ai/civilian/ambient_vehicle_director.h"
#include "ai/civilian/roaming.h"
#include "ai/civilian/vehicle_driving.h"
#include "ai/civilian/vehicle_use.h"
#include "ai/driving/drive_record.h"
#include "ai/npc_ai_info.h"
#include "ai/perception/behaviour_counts.h"
#include "ai/perception/look_state.h"
#include "ai/planner/goal_table.h"
#include "ai/planner/planner.h"
#include "ai/planner/world_state.h"
#include "ai/vehicle_use_rules.h"
#include "base/frame_timer.h"
#include "characters/human_queries.h"
#include "characters/npc.h"
#include "characters/player.h"
#include "physics/vehicle_contact.h"
#include "vehicles/automobile/automobile.h"
#include "vehicles/automobile/automobile_input.h"
#include "vehicles/interaction/interaction_state.h"
#include "vehicles/vehicle.h"
#include "vehicles/vehicle_state.h"
#include "world/level_objects/navpoint.h"
#include "world/level_objects/path_road.h"

namespace {

// Doubles as the refusal of both the goal priority and the action costs, so a real cost must not
// be negative.
constexpr int NA = -1;
constexpr int FAILED = AI_STATUS_FAILED;
constexpr int DONE = AI_STATUS_DONE;
constexpr int RUNNING = AI_STATUS_RUNNING;
constexpr int ENTERING_SUB_STATE_EXCLUDED = 7;

bool is_zero(const vector3& v) { return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f; }

vehicle* vehicle_of(const npc* n) { return n ? vehicle_from_handle(n->vehicle_handle) : nullptr; }

ambient_vehicle_task* task_of(npc* n) { return ambient_vehicle_task_of(n); }

bool alive(vehicle* v) { return v && !v->is_dead(); }

bool is_driver(const npc* n, const vehicle* v) { return n && v && v->driver_handle == n->handle; }

// The NPC's seat role in its car: 0 driving, 1 riding.
int seat_role(const npc* n, const vehicle* v) { return is_driver(n, v) ? 0 : 1; }

// A valid timer is enough here, whether or not it has elapsed: once it is set, riding stops and
// the driver tasks refuse to plan.
bool occupants_must_leave(const vehicle* v) {
  const ai_vehicle_status* s = ai_vehicle_status_find(v->handle);
  return s && timestamp_valid(s->occupants_leave_timer);
}

// The NPC's car is the task's car and still whole.
vehicle* task_vehicle_aboard(npc* n) {
  // Looks at the car the NPC is in, not the one the task names, and compares the handles. An NPC
  // sitting in some other car gets null, just like one without a task or with a wrecked car.
  const ambient_vehicle_task* t = task_of(n);
  vehicle* v = vehicle_of(n);
  return t && alive(v) && v->handle == t->vehicle ? v : nullptr;
}

bool still_entering(const npc* n, const vehicle* v) {
  if (!n || !v) return false;
  // The NPC's first occupant slot decides. A slot in the entering role still answers false once
  // its state is the excluded one, so the callers go on to their aboard checks.
  for (const vehicle_occupant& o : v->interaction.occupants)
    if (o.human == n->handle) return o.role == OCCUPANT_ENTERING && o.state != ENTERING_SUB_STATE_EXCLUDED;
  return false;
}

bool living_npc(object_handle h) {
  npc* c = npc_from_handle(h);
  return c && !c->is_dead();
}

// Dead companions and handles that no longer resolve are skipped, so a lost companion cannot hold
// up the departure. With three companions, one dead and two seated, the answer is true; with none
// listed it is true at once.
bool companions_aboard(const ambient_vehicle_task* t) {
  for (int i = 0; i < t->companion_count; ++i)
    if (living_npc(t->companions[i]) && !human_is_in_vehicle_by_handle(npc_from_handle(t->companions[i]), t->vehicle))
      return false;
  return true;
}

// Not the negation of companions_aboard: with two living companions, one in and one out, that one
// answers false and this one true. Boarding waits for the last to get in, dropping off for the
// last to get out.
bool companion_still_in(const ambient_vehicle_task* t) {
  for (int i = 0; i < t->companion_count; ++i)
    if (living_npc(t->companions[i]) && human_is_in_vehicle_by_handle(npc_from_handle(t->companions[i]), t->vehicle))
      return true;
  return false;
}

void hold_car(vehicle* v) {
  if (automobile* a = automobile_from_handle(v->handle))
    automobile_update_default_input(a);
  else
    v->ai_drive.flyer_throttle = 0.0f;
}

// Accepts several bits joined together. The inversion is done in int, so it is cast back to 16
// bits before masking: clearing 0x0003 keeps the bits of 0xFFFC.
void set_ped_flag(npc* n, uint16_t bit, bool on) {
  if (!n || !n->ai_info) return;
  if (on)
    n->ai_info->pedestrian.flags |= bit;
  else
    n->ai_info->pedestrian.flags &= static_cast<uint16_t>(~bit);
}

// Ends a scene with the NPC staying in the car as ambient traffic; the rider flags are set here.
// The task is released first, so callers return the result straight away and do not touch the task
// again.
int aboard(npc* n) {
  ambient_vehicle_task_release(n);
  set_ped_flag(n, AI_PED_VEHICLE_RIDER | AI_PED_STAYS_IN_VEHICLE, true);
  ambient_vehicle_next_event_arm();
  return DONE;
}

// The counterpart of aboard for an NPC whose time in the car is over. It also drops the
// stay-in-vehicle bit among the general NPC flags, which aboard leaves alone.
int dismissed(npc* n) {
  ambient_vehicle_task_release(n);
  set_ped_flag(n, AI_PED_VEHICLE_RIDER | AI_PED_STAYS_IN_VEHICLE, false);
  n->npc_flags[2] &= ~NPC_F2_STAYS_IN_VEHICLE;
  ambient_vehicle_next_event_arm();
  return DONE;
}

bool road_near(const npc* n, const vehicle* v) {
  return path_road_find_nearest(v->position, (n->npc_flags[0] & NPC_F0_SPECIAL_ROADS) != 0, AMBIENT_ROAD_NEAR) !=
         nullptr;
}

// The handle may still resolve to a navpoint of another type, and that counts as no checkpoint.
// Cruising refuses while this returns a navpoint and the checkpoint stop refuses while it does
// not, so the two never qualify together.
navpoint* checkpoint_of(const vehicle* v) {
  navpoint* p = navpoint_from_handle(v->ai_drive.checkpoint_navpoint);
  return p && p->navpoint_type == NAVPOINT_ROAD_CHECKPOINT ? p : nullptr;
}

bool speed_cap_locked(const vehicle* v) { return v->ai_drive.override_active != 0; }

int task_role(npc* n) {
  const ambient_vehicle_task* t = task_of(n);
  return t ? t->role : AMBIENT_ROLE_NONE;
}

// Shared by the pick-up and drop-off drivers. The role comparison comes first and also covers an
// NPC without a task, whose role reads as AMBIENT_ROLE_NONE.
int driver_task_cost(npc* n, int role, int cost) {
  vehicle* v = vehicle_of(n);
  if (task_role(n) != role || !v || occupants_must_leave(v) || !is_driver(n, v)) return NA;
  return cost;
}

npc_drive_options road_drive(float arrival) {
  npc_drive_options o;
  o.use_road = true;
  o.arrival_radius = arrival;
  o.plan_turns = true;
  return o;
}

}  // namespace

// ---- the goal ----

int ambient_action_goal_evaluate(npc* n) {
  // Tests a range, so it depends on the order of the role constants: a role added between the
  // released and drop-off passenger values becomes eligible for this goal by itself.
  const int role = task_role(n);
  return ambient_npc_is_pedestrian(n) && role >= AMBIENT_ROLE_RELEASED && role <= AMBIENT_ROLE_DROP_OFF_PASSENGER
             ? AMBIENT_GOAL_PRIORITY
             : NA;
}

// A target of exactly (0, 0, 0) means none was given, and the planner's destination is then left
// as it was. Planning is never vetoed here.
bool ambient_action_goal_before_planning(npc* n, vector3* destination) {
  const ambient_vehicle_task* t = task_of(n);
  if (t && destination && !is_zero(t->target_position)) *destination = t->target_position;
  return true;
}

void ambient_action_goal_plan_found(npc* n) {
  ambient_vehicle_task* t = task_of(n);
  if (!t) return;
  npc_ai_info* info = n->ai_info;
  if (vehicle* v = vehicle_from_handle(t->vehicle)) {
    info->plan_objects[0] = v->handle;
    // The role uses the seat numbering of seat_role, 0 for driving and 1 for riding. For the
    // remaining roles, such as parking or dropping off, the value already in the record stays.
    if (t->role == AMBIENT_ROLE_TAKE_VEHICLE) info->vehicle_task.role = 0;
    if (t->role == AMBIENT_ROLE_TAKE_VEHICLE_PASSENGER || t->role == AMBIENT_ROLE_PICK_UP_PASSENGER)
      info->vehicle_task.role = 1;
    info->plan_value_2 = 3.0f;
    info->plan_value = ambient_vehicle_task_drive_speed(t, v);
  } else {
    info->plan_value = 8.0f;
  }
  // Started even when the car's handle no longer resolves, so a plan made without a car is timed
  // as well.
  ambient_vehicle_task_start_timer(t);
}

bool ambient_action_goal_install() {
  const ai_goal_hooks hooks{
      [](npc* n, const ai_world_state&) { return ambient_action_goal_evaluate(n); },
      [](ai_goal_context& c, npc* n) { return ambient_action_goal_before_planning(n, &c.destination); },
      [](npc* n, const ai_goal_context&) { ambient_action_goal_plan_found(n); }};
  return ai_goal_hooks_set(ai_goal_row_find("ambient_action_goal"), hooks);
}

// ---- routes ----

bool route_point_set_drive_target(npc_ai_info* info, const road_route_point& p) {
  // All checks precede the first write, so a refused point leaves the previous target, road and
  // node together and never a mixture of two points.
  if (!info || !p.road || p.node < 0 || is_zero(p.point)) return false;
  info->roam.target = p.point;
  info->roam.drive_target = p.point;
  info->roam.road = p.road->handle;
  info->roam.node = p.node;
  return true;
}

// On failure the output is left untouched. A null output is allowed, which lets
// ai_road_route_usable ask the question without needing the point.
bool ai_road_route_current_point(const npc_ai_info* info, road_route_point* out) {
  ai_road_route_head_step head;
  if (!ai_road_route_head(info, &head) || !head.node) return false;
  if (out) *out = {head.road, head.current, head.node->position};
  return true;
}

bool ai_road_route_usable(const npc_ai_info* info) { return ai_road_route_current_point(info, nullptr); }

// Plans from an empty current route, so the old queue is not continued; the driven history is
// passed in to keep the car off roads it has just used. The result is stored even when planning
// fails, replacing the old queue, so callers must test the returned value before following it.
bool ambient_npc_route_plan(npc* n, vehicle* v) {
  if (!n || !n->ai_info || !v) return false;
  road_segment current_items[AI_ROAD_STEPS_MAX], driven_items[AI_ROAD_STEPS_MAX];
  road_route current{current_items, AI_ROAD_STEPS_MAX, 0}, driven{driven_items, AI_ROAD_STEPS_MAX, 0};
  road_route_from_driven(n->ai_info, &driven);
  const bool planned = ambient_road_route_plan(v, &current, &driven);
  road_route_store_current(n->ai_info, current);
  return planned;
}

// ---- traffic ----

ambient_veh_ride_action::ambient_veh_ride_action() : civilian_row_action("ambient_veh_ride_action") {}

// Any seat but the driver's qualifies, provided a human holds the wheel. Losing that driver later
// makes update fail, and update never reports completion by itself.
int ambient_veh_ride_action::base_cost(npc* n, const ai_goal_context&) {
  vehicle* v = vehicle_of(n);
  if (!ambient_npc_is_rider(n) || !v) return NA;
  const int r = seat_role(n, v);
  if (r == 0 || !npc_can_use_vehicle(v, n, r) || occupants_must_leave(v)) return NA;
  return human_from_handle(v->driver_handle) ? 1000 : NA;
}

int ambient_veh_ride_action::update(npc* n) {
  vehicle* v = vehicle_of(n);
  return v && !occupants_must_leave(v) && human_from_handle(v->driver_handle) ? RUNNING : FAILED;
}

ambient_veh_cruise_action::ambient_veh_cruise_action(const char* class_name, kind k)
    : civilian_row_action(class_name), kind_(k) {}
ambient_veh_drive_action::ambient_veh_drive_action() : ambient_veh_cruise_action("ambient_veh_drive_action", DRIVE) {}
ambient_veh_despawn_action::ambient_veh_despawn_action()
    : ambient_veh_cruise_action("ambient_veh_despawn_action", DESPAWN) {}
ambient_veh_flee_action::ambient_veh_flee_action() : ambient_veh_cruise_action("ambient_veh_flee_action", FLEE) {}

// The drive variant costs ten times as much as despawn and flee. All three need a road close to
// the car and no pending checkpoint.
int ambient_veh_cruise_action::base_cost(npc* n, const ai_goal_context&) {
  vehicle* v = vehicle_of(n);
  if (!ambient_npc_is_rider(n) || !v || !is_driver(n, v) || !npc_can_use_vehicle(v, n, 0)) return NA;
  if (!road_near(n, v) || checkpoint_of(v)) return NA;
  return kind_ == DRIVE ? 1000 : 100;
}

int ambient_veh_cruise_action::enter(npc* n, const ai_action* previous) {
  vehicle* v = vehicle_of(n);
  if (!v) return FAILED;
  npc_ai_info* info = n->ai_info;
  if (kind_ == DRIVE) {
    // The three variants treat the speed cap differently. Driving writes it just when it differs,
    // despawning takes the plan's speed, and fleeing leaves a locked cap alone. For despawning
    // with a flagged driver, a plan speed of 0 becomes AMBIENT_CRUISE_SPEED, while 12 stays 12.
    if (v->ai_drive.speed_cap != AMBIENT_CRUISE_SPEED) vehicle_ai_set_max_speed(v, AMBIENT_CRUISE_SPEED);
  } else if (kind_ == DESPAWN) {
    const float plan_speed = info->plan_value;
    vehicle_ai_set_max_speed(
        v, vehicle_has_flagged_npc_driver(v) && plan_speed <= 0.0f ? AMBIENT_CRUISE_SPEED : plan_speed);
  } else if (!speed_cap_locked(v)) {
    vehicle_ai_set_max_speed(v, 0.0f);
  }
  if (previous != this && kind_ != FLEE) info->roam.horn_timer = timestamp{};
  // Runs on re-entry too, so a continued action also gets a fresh route when its queue has no
  // usable head. The drive variant suspends itself on failure, which keeps it from being chosen
  // again immediately.
  if (!ai_road_route_usable(info) && !ambient_npc_route_plan(n, v)) {
    if (kind_ == DRIVE) ai_planner_suspend_action(&info->planner, this, AMBIENT_SUSPEND_MS);
    return FAILED;
  }
  // Continuing the same action needs no more than the refreshed cap and route; drive mode, target
  // and checkpoint timer carry over.
  if (previous == this) return DONE;
  if (!is_driver(n, v)) return FAILED;
  ai_drive_set_mode(&v->ai_drive, AI_DRIVE_MODE_ON);
  road_route_point p;
  if (!ai_road_route_current_point(info, &p)) {
    if (kind_ == DRIVE) {
      road_route_store_current(info, road_route{});
      ai_planner_suspend_action(&info->planner, this, AMBIENT_SUSPEND_MS);
    }
    return FAILED;
  }
  if (!route_point_set_drive_target(info, p)) return FAILED;
  if (kind_ != FLEE) {
    // A timer that is still running is kept. After a checkpoint stop it holds the
    // AMBIENT_CHECKPOINT_AGAIN_MS delay, and overwriting it here would replace that delay with the
    // first-time one.
    if (!timestamp_valid(v->ai_drive.checkpoint_timer) || timestamp_elapsed(v->ai_drive.checkpoint_timer))
      timestamp_set(v->ai_drive.checkpoint_timer, AMBIENT_CHECKPOINT_FIRST_MS);
    info->roam.reacted_to_blocking = false;
  }
  return DONE;
}

int ambient_veh_cruise_action::update(npc* n) {
  vehicle* v = vehicle_of(n);
  if (!v || !is_driver(n, v)) return FAILED;
  npc_ai_info* info = n->ai_info;
  const bool suspends = kind_ == DRIVE;
  road_route_point p;
  // One replanning attempt is made when the route has no head, and the head is read again
  // afterwards because the stored route has changed.
  if (!ai_road_route_current_point(info, &p) &&
      !(ambient_npc_route_plan(n, v) && ai_road_route_current_point(info, &p))) {
    if (suspends) ai_planner_suspend_action(&info->planner, this, AMBIENT_SUSPEND_MS);
    return FAILED;
  }
  if (!route_point_set_drive_target(info, p)) return FAILED;
  // The target is copied before the route advances, so this update still steers to the node just
  // reached and the next update picks up the new head. Distance is measured from the NPC, and the
  // limit is a squared one.
  if (vector3_distance_squared(n->position, info->roam.target) < AMBIENT_ADVANCE_SQUARED) ai_road_route_advance(info);
  // Replans as soon as the last step is used up, so the next update finds a head waiting.
  if (ai_road_route_count(info) == 0 && !ambient_npc_route_plan(n, v)) {
    if (suspends) ai_planner_suspend_action(&info->planner, this, AMBIENT_SUSPEND_MS);
    return FAILED;
  }
  if (kind_ == DRIVE) {
    vector3 velocity;
    vehicle_get_chassis_velocity(v, &velocity);
    // Adds the distance covered this frame: 20 m/s over a 0.05 s frame counts as 1 m.
    ai_behaviour_count_ambient_drive(v->handle, vector3_length(velocity) * frame_time_step());
  }
  // Driving and despawning leave blocking and steering to roam_car_step; the rest of the routine
  // serves fleeing alone.
  if (kind_ != FLEE) return roam_car_step(n, v) ? RUNNING : FAILED;
  ai_drive_record& r = v->ai_drive;
  if (timestamp_valid(r.blocked_timer)) {
    const human* blocker = human_from_handle(r.blockers[0]);
    // A fleeing driver waits, using the horn step, just for the local player and just until the
    // timer elapses. For any other blocker the block is cleared and the car drives on in the same
    // update.
    if (!timestamp_elapsed(r.blocked_timer) && blocker && object_is_local_player(blocker)) {
      hold_car(v);
      roam_horn_step(n, true);
      return RUNNING;
    }
    info->roam.reacted_to_blocking = false;
    r.blockers[0] = r.blockers[1] = OBJECT_HANDLE_NONE;
    r.blocked_timer = timestamp{};
  }
  return npc_vehicle_drive_to(n, v, info->roam.drive_target, road_drive(10.0f)) == 0 ? FAILED : RUNNING;
}

int ambient_veh_cruise_action::exit(npc* n, const ai_action* next) {
  vehicle* v = vehicle_of(n);
  // When the same action follows, the horn and speed cap are left alone, matching the short path
  // in enter.
  if (!v || next == this) return DONE;
  if (automobile_from_handle(v->handle) && (v->veh_flags & VEH_F_HORN)) automobile_stop_horn(v->handle);
  vehicle_ai_set_max_speed(v, 0.0f);
  return DONE;
}

ambient_veh_stop_at_checkpoint_action::ambient_veh_stop_at_checkpoint_action()
    : civilian_row_action("ambient_veh_stop_at_checkpoint_action") {}

int ambient_veh_stop_at_checkpoint_action::base_cost(npc* n, const ai_goal_context&) {
  vehicle* v = vehicle_of(n);
  if (!v || !is_driver(n, v) || !npc_can_use_vehicle(v, n, 0) || !road_near(n, v)) return NA;
  return checkpoint_of(v) ? 1000 : NA;
}

int ambient_veh_stop_at_checkpoint_action::enter(npc* n, const ai_action* previous) {
  vehicle* v = vehicle_of(n);
  if (!v) return FAILED;
  if (!speed_cap_locked(v)) vehicle_ai_set_max_speed(v, AMBIENT_CHECKPOINT_SPEED);
  if (previous == this) return DONE;
  if (!is_driver(n, v)) return FAILED;
  ai_drive_set_mode(&v->ai_drive, AI_DRIVE_MODE_ON);
  if (!navpoint_from_handle(v->ai_drive.checkpoint_navpoint)) return FAILED;
  // Cleared so that the wait begins on arrival: update starts the timer only while it is invalid.
  // The early return for a continued action above keeps a wait in progress from starting over.
  v->ai_drive.checkpoint_timer = timestamp{};
  return DONE;
}

int ambient_veh_stop_at_checkpoint_action::update(npc* n) {
  vehicle* v = vehicle_of(n);
  if (!v) return FAILED;
  ai_drive_record& r = v->ai_drive;
  // Unlike fleeing, any blocker holds the car here until the timer elapses. The block is then
  // cleared and the approach resumes in the same update.
  if (timestamp_valid(r.blocked_timer)) {
    if (!timestamp_elapsed(r.blocked_timer)) {
      hold_car(v);
      return RUNNING;
    }
    r.blocked_timer = timestamp{};
    r.blockers[0] = r.blockers[1] = OBJECT_HANDLE_NONE;
  }
  const navpoint* p = navpoint_from_handle(r.checkpoint_navpoint);
  if (!p) return FAILED;
  // Height is ignored, so a navpoint above or below the road surface still counts as reached. The
  // controls are released on each update in range, but the wait is started once.
  if (vector3_distance_squared_xz(v->position, p->position) <= AMBIENT_CHECKPOINT_NEAR_SQUARED) {
    vehicle_ai_release_controls(v);
    if (!timestamp_valid(r.checkpoint_timer)) timestamp_set(r.checkpoint_timer, AMBIENT_CHECKPOINT_WAIT_MS);
  } else if (npc_vehicle_drive_to(n, v, p->position, road_drive(5.0f)) == 0) {
    return FAILED;
  }
  // Tested outside the distance check, so a wait that has begun runs out even if the car is pushed
  // away from the checkpoint. Dropping the navpoint then lets cruising qualify again.
  if (timestamp_valid(r.checkpoint_timer) && timestamp_elapsed(r.checkpoint_timer)) {
    r.checkpoint_navpoint = OBJECT_HANDLE_NONE;
    return DONE;
  }
  return RUNNING;
}

int ambient_veh_stop_at_checkpoint_action::exit(npc* n, const ai_action* next) {
  vehicle* v = vehicle_of(n);
  if (!v || next == this) return DONE;
  vehicle_ai_set_max_speed(v, 0.0f);
  // Repeated here because the stop can also end by failure or by another action taking over. The
  // checkpoint is given up in those cases too, and the timer delays the next one.
  v->ai_drive.checkpoint_navpoint = OBJECT_HANDLE_NONE;
  timestamp_set(v->ai_drive.checkpoint_timer, AMBIENT_CHECKPOINT_AGAIN_MS);
  return DONE;
}

// ---- the scenes ----

ambient_take_vehicle_action::ambient_take_vehicle_action() : civilian_row_action("ambient_take_vehicle_action") {}

int ambient_take_vehicle_action::plan_cost(ai_step_context&, ai_world_state& needed, npc* n, const ai_goal_context&,
                                           const ai_plan_node*) {
  const int role = task_role(n);
  if (role != AMBIENT_ROLE_TAKE_VEHICLE && role != AMBIENT_ROLE_TAKE_VEHICLE_PASSENGER) return NA;
  // The task can be dereferenced because a matching role implies there is one. A car the local
  // player is in is refused.
  vehicle* v = vehicle_from_handle(task_of(n)->vehicle);
  const player* p = local_player_get();
  if (!alive(v) || (p && p->vehicle_handle == v->handle)) return NA;
  // Being in the car is a requirement handed to the planner, so getting in is done by an earlier
  // action and this one just waits for the boarding to finish.
  if (!human_is_in_vehicle(n, v)) ai_world_state_set(needed, WS_IN_VEHICLE);
  return 100;
}

int ambient_take_vehicle_action::update(npc* n) {
  // Asked before the aboard check, so an NPC halfway through getting in waits instead of passing
  // for seated.
  if (still_entering(n, vehicle_of(n))) return RUNNING;
  if (!task_vehicle_aboard(n)) return FAILED;
  return companions_aboard(task_of(n)) ? aboard(n) : RUNNING;
}

ambient_park_vehicle_action::ambient_park_vehicle_action() : civilian_row_action("ambient_park_vehicle_action") {}

int ambient_park_vehicle_action::plan_cost(ai_step_context&, ai_world_state& needed, npc* n, const ai_goal_context&,
                                           const ai_plan_node*) {
  const vehicle* v = vehicle_of(n);
  if (task_role(n) != AMBIENT_ROLE_PARK_VEHICLE || !v || is_zero(task_of(n)->target_position)) return NA;
  // When the car is too far from the target, the driving there is left to an earlier step of the
  // plan. Update therefore has nothing to drive and dismisses the NPC at once.
  if (vector3_distance_squared(v->position, task_of(n)->target_position) > AMBIENT_PARK_NEAR_SQUARED)
    ai_world_state_set(needed, WS_AT_VEHICLE_DESTINATION);
  return 100;
}

int ambient_park_vehicle_action::update(npc* n) { return dismissed(n); }

ambient_driver_pick_up_action::ambient_driver_pick_up_action() : civilian_row_action("ambient_driver_pick_up_action") {}

int ambient_driver_pick_up_action::plan_cost(ai_step_context&, ai_world_state&, npc* n, const ai_goal_context&,
                                             const ai_plan_node*) {
  return driver_task_cost(n, AMBIENT_ROLE_PICK_UP_DRIVER, 10);
}

int ambient_driver_pick_up_action::update(npc* n) {
  vehicle* v = task_vehicle_aboard(n);
  if (!v) return FAILED;
  hold_car(v);
  // Restarted on every update, so the time spent waiting for companions does not add up on the
  // task's timer.
  ambient_vehicle_task_start_timer(task_of(n));
  return companions_aboard(task_of(n)) ? aboard(n) : RUNNING;
}

ambient_passenger_pick_up_action::ambient_passenger_pick_up_action()
    : civilian_row_action("ambient_passenger_pick_up_action") {}

int ambient_passenger_pick_up_action::plan_cost(ai_step_context&, ai_world_state&, npc* n, const ai_goal_context&,
                                                const ai_plan_node*) {
  return task_role(n) == AMBIENT_ROLE_PICK_UP_PASSENGER && alive(vehicle_from_handle(task_of(n)->vehicle)) ? 100 : NA;
}

int ambient_passenger_pick_up_action::update(npc* n) {
  // Takes the car from the task, since the passenger may still be on foot and have no car of its
  // own. A missing task gives the empty handle and ends in failure.
  vehicle* v = vehicle_from_handle(task_of(n) ? task_of(n)->vehicle : OBJECT_HANDLE_NONE);
  if (!alive(v)) return FAILED;
  if (still_entering(n, v)) return RUNNING;
  if (human_is_in_vehicle(n, v)) return aboard(n);
  ai_awareness_set_target(&n->ai_info->awareness, v->handle, -1, -1, 2, -1);
  return RUNNING;
}

ambient_driver_drop_off_action::ambient_driver_drop_off_action()
    : civilian_row_action("ambient_driver_drop_off_action") {}

int ambient_driver_drop_off_action::plan_cost(ai_step_context&, ai_world_state&, npc* n, const ai_goal_context&,
                                              const ai_plan_node*) {
  return driver_task_cost(n, AMBIENT_ROLE_DROP_OFF_DRIVER, 100);
}

int ambient_driver_drop_off_action::update(npc* n) {
  vehicle* v = task_vehicle_aboard(n);
  if (!v) return FAILED;
  hold_car(v);
  // The driver stays with the car as ambient traffic once the last living companion is out; with
  // no companions this happens on the first update.
  return companion_still_in(task_of(n)) ? RUNNING : aboard(n);
}

ambient_passenger_drop_off_action::ambient_passenger_drop_off_action()
    : civilian_row_action("ambient_passenger_drop_off_action") {}

int ambient_passenger_drop_off_action::plan_cost(ai_step_context&, ai_world_state&, npc* n, const ai_goal_context&,
                                                 const ai_plan_node*) {
  return task_role(n) == AMBIENT_ROLE_DROP_OFF_PASSENGER && vehicle_of(n) ? 100 : NA;
}

// Leaves the car's door work to others: the task ends at once and the flags that keep the NPC
// seated are removed.
int ambient_passenger_drop_off_action::update(npc* n) { return dismissed(n); }
