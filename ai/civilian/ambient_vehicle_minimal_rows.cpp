/*
 * Three plan steps that bring an NPC to its car, seat it and drive it to the position in its
 * ambient task. The first two work on the vehicle in plan_objects[0], the third on the vehicle the
 * NPC is in. Each one offers a cost of 10 when its conditions hold and -1 otherwise, and its
 * update looks the vehicle up again, so that losing the car fails the step.
 */
#include "ai/civilian/ambient_vehicle_minimal_rows.h"

#include "ai/civilian/vehicle_driving.h"
#include "ai/civilian/vehicle_use.h"
#include "ai/driving/drive_record.h"
#include "ai/movement_requests.h"
#include "ai/npc_ai_info.h"
#include "characters/human_queries.h"
#include "characters/npc.h"
#include "vehicles/vehicle.h"

namespace {

constexpr int MOVE_WALK = 1;
constexpr int STANCE_STANDING = 0;
constexpr int MOVE_FAILED = 3;  // movement answers of 3 or more failed
constexpr float AT_CAR_SQUARED = 16.0f;
constexpr float ARRIVAL_RADIUS = 3.0f;

// A wrecked car counts as none. A non-null answer also proves that n and its AI record exist,
// which callers rely on before they call seat_role().
vehicle* plan_vehicle(const npc* n) {
  vehicle* v = n && n->ai_info ? vehicle_from_handle(n->ai_info->plan_objects[0]) : nullptr;
  return v && !v->is_dead() ? v : nullptr;
}

// Reduces the planned role to 0 or 1; zero and negative values both become 0.
int seat_role(const npc* n) { return n->ai_info->plan_seat_role > 0 ? 1 : 0; }

}  // namespace

goto_vehicle_action::goto_vehicle_action() : civilian_row_action("goto_vehicle_action") {}

int goto_vehicle_action::base_cost(npc* n, const ai_goal_context&) {
  vehicle* v = plan_vehicle(n);
  return v && npc_can_use_vehicle(v, n, seat_role(n)) ? 10 : -1;
}

int goto_vehicle_action::enter(npc* n, const ai_action*) { return plan_vehicle(n) ? AI_STATUS_DONE : AI_STATUS_FAILED; }

int goto_vehicle_action::update(npc* n) {
  vehicle* v = plan_vehicle(n);
  if (!v) return AI_STATUS_FAILED;
  // Measured in the horizontal plane, so a height difference does not keep the NPC from arriving
  // within 4 m.
  if (vector3_distance_squared_xz(n->position, v->position) <= AT_CAR_SQUARED) return AI_STATUS_DONE;
  return ai_move_to_object(v, n->ai_info, MOVE_WALK, STANCE_STANDING, 1, nullptr) >= MOVE_FAILED ? AI_STATUS_FAILED
                                                                                                 : AI_STATUS_RUNNING;
}

int goto_vehicle_action::exit(npc*, const ai_action*) { return AI_STATUS_DONE; }

enter_vehicle_action::enter_vehicle_action() : civilian_row_action("enter_vehicle_action") {}

int enter_vehicle_action::base_cost(npc* n, const ai_goal_context&) {
  vehicle* v = plan_vehicle(n);
  return v && npc_can_use_vehicle(v, n, seat_role(n)) ? 10 : -1;
}

int enter_vehicle_action::enter(npc* n, const ai_action*) {
  vehicle* v = plan_vehicle(n);
  if (!v) return AI_STATUS_FAILED;
  // Places the request for the seat; the entry itself is carried on by update().
  return npc_request_vehicle_entry(n, v, seat_role(n), false) == 0 ? AI_STATUS_FAILED : AI_STATUS_DONE;
}

int enter_vehicle_action::update(npc* n) {
  vehicle* v = plan_vehicle(n);
  if (!v) return AI_STATUS_FAILED;
  // Checked before asking again, so an NPC already inside finishes the step instead of repeating
  // the entry.
  if (human_is_in_vehicle(n, v)) return AI_STATUS_DONE;
  return npc_enter_vehicle_now(n, v, seat_role(n)) == 0 ? AI_STATUS_FAILED : AI_STATUS_RUNNING;
}

int enter_vehicle_action::exit(npc*, const ai_action*) { return AI_STATUS_DONE; }

goto_with_vehicle_action::goto_with_vehicle_action() : civilian_row_action("goto_with_vehicle_action") {}

int goto_with_vehicle_action::base_cost(npc* n, const ai_goal_context&) {
  const vehicle* v = n ? vehicle_from_handle(n->vehicle_handle) : nullptr;
  // The NPC has to be the driver; a passenger gets -1.
  return v && v->driver_handle == n->handle && n->ai_info ? 10 : -1;
}

int goto_with_vehicle_action::enter(npc* n, const ai_action*) {
  vehicle* v = n ? vehicle_from_handle(n->vehicle_handle) : nullptr;
  if (!v || !n->ai_info) return AI_STATUS_FAILED;
  // The limit comes from the plan and stays on the vehicle until exit() replaces it.
  vehicle_ai_set_max_speed(v, n->ai_info->plan_value);
  return AI_STATUS_DONE;
}

int goto_with_vehicle_action::update(npc* n) {
  vehicle* v = n ? vehicle_from_handle(n->vehicle_handle) : nullptr;
  if (!v || !n->ai_info) return AI_STATUS_FAILED;
  npc_drive_options o;
  o.use_road = true;
  o.arrival_radius = ARRIVAL_RADIUS;
  const int answer = npc_vehicle_drive_to(n, v, n->ai_info->ambient_task.target_position, o);
  // An answer of 0 fails the step, 1 ends it, and other values keep it running.
  return answer == 0 ? AI_STATUS_FAILED : (answer == 1 ? AI_STATUS_DONE : AI_STATUS_RUNNING);
}

int goto_with_vehicle_action::exit(npc* n, const ai_action*) {
  // The vehicle may be gone by now, in which case there is no limit to replace and the step still
  // ends normally.
  if (vehicle* v = n ? vehicle_from_handle(n->vehicle_handle) : nullptr) vehicle_ai_set_max_speed(v, 0.0f);
  return AI_STATUS_DONE;
}
