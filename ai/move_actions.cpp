#include "ai/move_actions.h"

#include "ai/civilian/vehicle_driving.h"
#include "ai/driving/drive_record.h"
#include "ai/movement_requests.h"
#include "ai/npc_ai_info.h"
#include "ai/vehicle_actions/travel.h"
#include "ai/vehicle_actions/vehicle_catalogue.h"
#include "characters/human.h"
#include "characters/npc.h"
#include "physics/vehicle_contact.h"
#include "vehicles/vehicle.h"
#include "world/level_objects/navpoint.h"
#include "world/world.h"

namespace {

constexpr int MOVE_COST = 5;
constexpr int WALK_STATE = 1;
constexpr int RUN_STATE = 2;
constexpr int MOVE_PRIORITY = 2;
constexpr float FOLLOWING_SQUARED = 0.25f;  // a path already heads within 0.5 m of the target

ai_world_state move_preconditions() {
  return ai_world_state_of(
      {WS_ON_FOOT, WS_OUT_OF_COVER, WS_NOT_IN_ACTION_NODE, WS_NO_AMBIENT_PROP, WS_OFF_TURRET, WS_NOT_IN_CONVOY});
}

object* order_target(const npc* n) { return n ? object_from_handle(n->move_order.target) : nullptr; }

int move_state_of(const npc* n) { return (n->move_order.flags & NPC_ORDER_RUN) ? RUN_STATE : WALK_STATE; }

bool within_arrival(const npc* n, object* target) {
  const float r = ai_move_arrival_radius(target);
  return vector3_distance_squared(n->position, target->position) < r * r;
}

}  // namespace

float ai_move_arrival_radius(object* target) {
  if (target && target->type == OBJECT_TYPE_NAVPOINT) return static_cast<navpoint*>(target)->outer_radius;
  return AI_MOVE_ARRIVAL_RADIUS;
}

vehicle* ai_npc_vehicle(const npc* n) { return n ? vehicle_from_handle(n->vehicle_handle) : nullptr; }

bool ai_npc_is_driver(const npc* n) {
  const vehicle* v = ai_npc_vehicle(n);
  return v && v->seat_occupants[0] == n->handle;
}

move_to_location_action::move_to_location_action()
    : ai_action("move to location", move_preconditions(), ai_world_state_from_bit(WS_AT_MOVE_TARGET)) {
  flags |= AI_ACTION_HAS_ENTER | AI_ACTION_HAS_EXIT;
}

// A driving order is not walked: its plan drives (boarding first).
int move_to_location_action::base_cost(npc* n, const ai_goal_context&) {
  return n && n->move_order.driving_active && !n->move_order.walking_active ? -1 : MOVE_COST;
}

int move_to_location_action::enter(npc* n, const ai_action*) {
  object* target = order_target(n);
  if (!target || !n->ai_info) return AI_STATUS_FAILED;
  const int code = ai_move_to(n->ai_info, target->position, move_state_of(n), 0, MOVE_PRIORITY, nullptr);
  return ai_move_result_to_status(code);
}

int move_to_location_action::update(npc* n) {
  // MINIMAL: combat: firing at the current target while moving (order flag NPC_ORDER_FIRE) waits
  // for the combat layer; nothing is fired.
  object* target = order_target(n);
  if (!target || !n->ai_info) return AI_STATUS_FAILED;
  if (within_arrival(n, target)) return AI_STATUS_DONE;
  if (!ai_move_destination_near(n->ai_info, target->position, FOLLOWING_SQUARED, 1.0f)) {
    const int code = ai_move_to(n->ai_info, target->position, move_state_of(n), -1, MOVE_PRIORITY, nullptr);
    if (code >= 3) return AI_STATUS_FAILED;
  }
  return AI_STATUS_RUNNING;
}

int move_to_location_action::exit(npc* n, const ai_action* next) {
  if (next == this) return AI_STATUS_DONE;
  object* target = order_target(n);
  if (target && within_arrival(n, target)) n->move_order.walking_active = false;
  return AI_STATUS_DONE;
}

drive_to_location_action::drive_to_location_action()
    : ai_action("drive to location", ai_world_state_from_bit(WS_IN_VEHICLE),
                ai_world_state_from_bit(WS_AT_MOVE_TARGET)) {
  flags |= AI_ACTION_HAS_ENTER | AI_ACTION_HAS_EXIT;
}

int drive_to_location_action::base_cost(npc* n, const ai_goal_context&) { return ai_npc_is_driver(n) ? MOVE_COST : -1; }

int drive_to_location_action::plan_cost(ai_step_context& step, ai_world_state& candidate, npc* n,
                                        const ai_goal_context& goal, const ai_plan_node*) {
  if (ai_npc_is_driver(n) || !goal.vehicle) return base_cost(n, goal);
  vehicle* v = ai_find_drivable_vehicle(n, &goal);
  if (!v || v != vehicle_from_object(goal.vehicle)) return -1;
  ai_world_state_set(candidate, WS_AT_VEHICLE);
  ai_world_state_set(candidate, WS_IN_VEHICLE);
  step.objects[0] = v->handle;
  return MOVE_COST;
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

int drive_to_location_action::update(npc* n) {
  vehicle* v = ai_npc_vehicle(n);
  if (!v || !ai_npc_is_driver(n)) return AI_STATUS_FAILED;
  if (n->movement_state != HUMAN_ACTION_STATE_DRIVING) return AI_STATUS_RUNNING;
  object* target = order_target(n);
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
