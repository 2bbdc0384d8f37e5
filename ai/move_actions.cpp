/*
 * Walks a character on foot to the object of its move order. The planner prices the step through
 * base_cost; enter requests the move, update watches for arrival and renews the request when the
 * target drifts, and exit closes the order on arrival. Enter, update and exit each resolve the
 * target's handle anew, so a target that no longer resolves fails the step in enter or update.
 */
#include "ai/move_actions.h"

#include "ai/planner/movement_requests.h"
#include "ai/records/npc_ai_record.h"
#include "characters/human.h"
#include "characters/npc.h"
#include "vehicles/vehicle.h"
#include "world/level_objects/navpoint.h"
#include "world/world.h"

namespace {

constexpr int WALK_STATE = 1;
constexpr int RUN_STATE = 2;
constexpr int MOVE_PRIORITY = 2;
constexpr float FOLLOWING_SQUARED = 0.25f;  // a path already heads within 0.5 m of the target

ai_world_state move_preconditions() {
  return ai_world_state_of(
      {WS_ON_FOOT, WS_OUT_OF_COVER, WS_NOT_IN_ACTION_NODE, WS_NO_AMBIENT_PROP, WS_OFF_TURRET, WS_NOT_IN_CONVOY});
}

int move_state_of(const npc* n) { return (n->move_order.flags & NPC_ORDER_RUN) ? RUN_STATE : WALK_STATE; }

// Strict test on squared distances, target not null: a navpoint with an outer radius of 2 is
// reached below 4, any other object below 0.25.
bool within_arrival(const npc* n, object* target) {
  const float r = ai_move_arrival_radius(target);
  return vector3_distance_squared(n->position, target->position) < r * r;
}

}  // namespace

object* ai_move_order_target(const npc* n) { return n ? object_from_handle(n->move_order.target) : nullptr; }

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
  // The -1 needs driving_active without walking_active; with both set, walking still costs 5.
  return n && n->move_order.driving_active && !n->move_order.walking_active ? -1 : AI_MOVE_ORDER_COST;
}

int move_to_location_action::enter(npc* n, const ai_action*) {
  object* target = ai_move_order_target(n);
  // A null character gives a null target, so testing the target first also guards the read of
  // n->ai_info.
  if (!target || !n->ai_info) return AI_STATUS_FAILED;
  const int code = ai_move_to(n->ai_info, target->position, move_state_of(n), 0, MOVE_PRIORITY, nullptr);
  return ai_move_result_to_status(code);
}

int move_to_location_action::update(npc* n) {
  // missing: firing at the current target while moving (order flag NPC_ORDER_FIRE); nothing is
  // fired.
  object* target = ai_move_order_target(n);
  if (!target || !n->ai_info) return AI_STATUS_FAILED;
  if (within_arrival(n, target)) return AI_STATUS_DONE;
  // The target may move while the character walks: the move is requested again only when its
  // destination is no longer near the target, so a good path is not restarted on each update.
  if (!ai_move_destination_near(n->ai_info, target->position, FOLLOWING_SQUARED, 1.0f)) {
    const int code = ai_move_to(n->ai_info, target->position, move_state_of(n), -1, MOVE_PRIORITY, nullptr);
    if (code >= 3) return AI_STATUS_FAILED;
  }
  return AI_STATUS_RUNNING;
}

int move_to_location_action::exit(npc* n, const ai_action* next) {
  if (next == this) return AI_STATUS_DONE;
  object* target = ai_move_order_target(n);
  // Only arrival clears walking_active; a walk interrupted on the way keeps its order, so a later
  // plan can take it up again.
  if (target && within_arrival(n, target)) n->move_order.walking_active = false;
  return AI_STATUS_DONE;
}
