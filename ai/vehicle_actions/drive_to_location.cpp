// The driving half of the move orders: "drive to location" boards the order's vehicle first when
// the character is not at its wheel, then drives it to the order's target through the driving layer.
#include "ai/civilian/vehicle_driving.h"
#include "ai/driving/drive_record.h"
#include "ai/goals/vehicle_goals.h"
#include "ai/move_actions.h"
#include "ai/npc_ai_info.h"
#include "ai/planner/planner.h"
#include "ai/vehicle_actions/boarding.h"
#include "ai/vehicle_actions/travel.h"
#include "ai/vehicle_actions/vehicle_catalogue.h"
#include "characters/human.h"
#include "characters/npc.h"
#include "physics/vehicle_contact.h"
#include "vehicles/vehicle.h"
#include "world/world.h"

drive_to_location_action::drive_to_location_action()
    : ai_action("drive to location", ai_world_state_from_bit(WS_IN_VEHICLE),
                ai_world_state_from_bit(WS_AT_MOVE_TARGET)) {
  flags |= AI_ACTION_HAS_ENTER | AI_ACTION_HAS_EXIT;
}

int drive_to_location_action::base_cost(npc* n, const ai_goal_context&) {
  return ai_npc_is_driver(n) ? AI_MOVE_ORDER_COST : -1;
}

int drive_to_location_action::plan_cost(ai_step_context& step, ai_world_state& candidate, npc* n,
                                        const ai_goal_context& goal, const ai_plan_node*) {
  if (ai_npc_is_driver(n) || !goal.vehicle) return base_cost(n, goal);
  vehicle* v = ai_find_drivable_vehicle(n, &goal);
  if (!v || v != vehicle_from_object(goal.vehicle)) return -1;
  ai_world_state_set(candidate, WS_AT_VEHICLE);
  ai_world_state_set(candidate, WS_IN_VEHICLE);
  step.objects[0] = v->handle;
  return AI_MOVE_ORDER_COST;
}

void drive_to_location_action::on_plan_adopted(npc* n, const ai_step_context& step) {
  ai_step_context own = step;
  if (own.objects[0] == OBJECT_HANDLE_NONE && ai_npc_is_driver(n)) own.objects[0] = n->vehicle_handle;
  vehicle_step_adopt_as_driver(n, own);
}

int drive_to_location_action::enter(npc* n, const ai_action*) {
  vehicle* v = ai_npc_vehicle(n);
  if (!v) return AI_STATUS_FAILED;
  vehicle_take_over_driving(v);
  if (n->ai_info) vehicle_ai_set_max_speed(v, vehicle_task_speed_cap(n->ai_info));
  return AI_STATUS_DONE;
}

namespace {

// MINIMAL: the planner's drive to a location plans no passengers' wait ahead of it, and the mission
// scripts that order such drives are not built: the drive itself holds while allies are on their
// way in (squad mates boarding as passengers), for at most the time one entry may take from the
// step's start.
bool holds_for_passengers(npc* n, vehicle* v) {
  const ai_planner_state& p = n->ai_info->planner;
  if (timestamp_valid(p.step_timer) && timestamp_time_since(p.step_timer) >= ENTRY_TIMEOUT_MS) return false;
  if (!ai_vehicle_passengers_coming(n, v)) return false;
  vehicle_ai_release_controls(v);
  ai_drive_clear_route(&v->ai_drive);
  return true;
}

}  // namespace

int drive_to_location_action::update(npc* n) {
  vehicle* v = ai_npc_vehicle(n);
  if (!v || !ai_npc_is_driver(n)) return AI_STATUS_FAILED;
  if (n->movement_state != HUMAN_ACTION_STATE_DRIVING) return AI_STATUS_RUNNING;
  if (n->ai_info && holds_for_passengers(n, v)) return AI_STATUS_RUNNING;
  object* target = ai_move_order_target(n);
  if (!target) return AI_STATUS_FAILED;
  npc_drive_options options;
  options.arrival_radius = n->ai_info ? vehicle_task_arrival_radius(n->ai_info) : AI_DRIVE_TOWARD_ARRIVAL;
  const float distance_squared = vector3_distance_squared(v->position, target->position);
  options.use_road = travel_follows_roads(true, false, v->subtype == VEHICLE_SUBTYPE_FLYER, distance_squared);
  const int result = npc_vehicle_drive_to(n, v, target->position, options);
  vehicle_step_count_drive(result);
  if (result == AI_STATUS_DONE) vehicle_stop_motion(v->handle);
  return result;
}

int drive_to_location_action::exit(npc* n, const ai_action* next) {
  if (next != this) n->move_order.driving_active = false;
  return AI_STATUS_DONE;
}
