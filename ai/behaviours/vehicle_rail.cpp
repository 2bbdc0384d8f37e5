/*
 * Prices and gates the planning steps that bring a driver to the rail's vehicle, hold it there and
 * let it patrol. Each plan_cost compares the vehicle in question with the one the activity
 * services name, answers -1 to rule its step out, and adds to `needed` what another step must
 * bring about first. The wait action also runs: planning puts the vehicle's handle in the step,
 * adoption copies it into the AI info, and update keeps the vehicle still.
 */
#include "ai/behaviours/vehicle_rail.h"

#include "ai/civilian/vehicle_driving.h"
#include "ai/civilian/vehicle_use.h"
#include "ai/npc_ai_info.h"
#include "ai/planner/world_state.h"
#include "ai/vehicle_use_rules.h"
#include "characters/npc.h"
#include "characters/player.h"
#include "services/activity_services.h"
#include "services/script_services.h"
#include "vehicles/vehicle.h"
#include "world/level_objects/patrol.h"

namespace {

ai_world_state row_state(const char* class_name, bool effects) { return civilian_row_state(class_name, effects); }

object* own_vehicle(const npc* n) { return ai_vehicle_from_handle(n->vehicle_handle); }

// The human sits in the driver's seat of a vehicle that has not been left by its driver.
bool drives(const human* h, object* v) {
  const vehicle* real = vehicle_from_object(v);
  return real && h && !vehicle_is_driverless(real) && vehicle_driver_seat_occupant(real) == h;
}

}  // namespace

object* vrail_vehicle() {
  object_handle h = OBJECT_HANDLE_NONE;
  return activity_services_get().vrail_vehicle_handle(&h) ? ai_vehicle_from_handle(h) : nullptr;
}

// ---- vrail enter ----

drive_on_rail_enter_rule::drive_on_rail_enter_rule()
    : ai_production_rule(civilian_row_display_name("drive_on_rail_enter_rule"),
                         row_state("drive_on_rail_enter_rule", false), row_state("drive_on_rail_enter_rule", true)) {}

// On foot the step is offered as it is, in another vehicle with WS_AT_VEHICLE added, and in the
// rail's vehicle not at all, since nothing is left to enter. The null test must come before the
// compare: without a rail vrail_vehicle() is null too and would equal the missing vehicle.
int drive_on_rail_enter_rule::plan_cost(ai_step_context&, ai_world_state& needed, npc* n, const ai_goal_context&,
                                        const ai_plan_node*) {
  if (!n) return -1;
  object* v = own_vehicle(n);
  if (!v) return VRAIL_ENTER_COST;
  if (v == vrail_vehicle()) return -1;
  ai_world_state_set(needed, WS_AT_VEHICLE);
  return VRAIL_ENTER_COST;
}

// ---- vrail wait ----

int drive_on_rail_wait_action::plan_cost(ai_step_context& step, ai_world_state& needed, npc* n,
                                         const ai_goal_context& goal, const ai_plan_node*) {
  if (!n || !n->ai_info || !patrol_from_object(goal.patrol)) return -1;
  object* v = own_vehicle(n);
  // The goal's vehicle stands in for a character that is not seated yet, so the wait can be
  // planned ahead of getting in. enter() has no such fallback and fails unless the character
  // really sits in the rail's vehicle.
  if (!v) v = goal.vehicle;
  if (!v || v != vrail_vehicle() || !npc_can_use_vehicle_seat(vehicle_from_object(v), n, VEHICLE_ROLE_DRIVE)) return -1;
  // The limit is a squared distance, so 10 m: a vehicle 8 m from the goal gives 64 and adds
  // nothing, one 12 m away gives 144 and must be brought there first. While a mission runs the
  // distance does not matter.
  if (!script_services_get().mission_running() &&
      vector3_distance_squared(v->position, goal.destination) > VRAIL_NEAR_GOAL_SQUARED)
    ai_world_state_set(needed, WS_AT_VEHICLE_DESTINATION);
  step.objects[0] = v->handle;
  return VRAIL_WAIT_COST;
}

void drive_on_rail_wait_action::on_plan_adopted(npc* n, const ai_step_context& step) {
  if (!n || !n->ai_info) return;
  n->ai_info->duty.vehicle_in_use = step.objects[0];
  n->ai_info->vehicle_task.role = 0;
}

int drive_on_rail_wait_action::enter(npc* n, const ai_action*) {
  // Planning looked at the goal's patrol, running looks at the one in the duty data; when that
  // handle no longer resolves the action fails, here and in update().
  if (!n || !n->ai_info || !patrol_from_handle(n->ai_info->duty.patrol)) return AI_STATUS_FAILED;
  object* v = own_vehicle(n);
  return v && v == vrail_vehicle() ? AI_STATUS_DONE : AI_STATUS_FAILED;
}

int drive_on_rail_wait_action::update(npc* n) {
  if (!n || !n->ai_info || !patrol_from_handle(n->ai_info->duty.patrol)) return AI_STATUS_FAILED;
  object* v = own_vehicle(n);
  if (!v) return AI_STATUS_FAILED;
  // The driver holds the vehicle still until the rail starts.
  // missing: the AI's flyer landing flag; a flyer only has its controls released.
  // (Only a vehicle object of the vehicles' own class has controls to release.)
  if (vehicle* real = dynamic_cast<vehicle*>(v)) vehicle_ai_release_controls(real);
  // Never done by itself: from inside, only a lost patrol or vehicle ends the wait, by failing.
  return AI_STATUS_RUNNING;
}

int drive_on_rail_wait_action::exit(npc* n, const ai_action*) {
  return n && own_vehicle(n) ? AI_STATUS_DONE : AI_STATUS_FAILED;
}

// ---- vrail drive ----

drive_on_rail_rule::drive_on_rail_rule()
    : ai_production_rule(civilian_row_display_name("drive_on_rail_rule"), row_state("drive_on_rail_rule", false),
                         row_state("drive_on_rail_rule", true)) {}

int drive_on_rail_rule::plan_cost(ai_step_context&, ai_world_state& needed, npc* n, const ai_goal_context& goal,
                                  const ai_plan_node*) {
  // Starts from the player's vehicle, not the character's: the rule holds only when this character
  // drives the very vehicle the player sits in.
  const player* p = local_player_get();
  if (!n || !goal.patrol || !p) return -1;
  object* v = ai_vehicle_from_handle(p->vehicle_handle);
  if (!drives(n, v)) return -1;
  if (v != vrail_vehicle()) ai_world_state_set(needed, WS_AT_VEHICLE);
  // Before and after stage 1 the patrol is ruled out, which leaves the wait action to hold the
  // vehicle.
  return activity_services_get().vrail_state() == VRAIL_DRIVE_STAGE ? VRAIL_DRIVE_COST : -1;
}

// ---- the two chase rewrites ----

shoot_rail_rule::shoot_rail_rule()
    : ai_production_rule(civilian_row_display_name("shoot_rail_rule"), row_state("shoot_rail_rule", false),
                         row_state("shoot_rail_rule", true)) {}
int shoot_rail_rule::base_cost(npc*, const ai_goal_context&) { return 0; }

passenger_rail_rule::passenger_rail_rule()
    : ai_production_rule(civilian_row_display_name("passenger_rail_rule"), row_state("passenger_rail_rule", false),
                         row_state("passenger_rail_rule", true)) {}
int passenger_rail_rule::base_cost(npc*, const ai_goal_context&) { return PASSENGER_RAIL_COST; }
