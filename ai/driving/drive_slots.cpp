#include "ai/driving/drive_slots.h"

#include <algorithm>
#include <cmath>

#include "ai/driving/drive_record.h"
#include "ai/driving/route_segments.h"
#include "vehicles/automobile/automobile.h"
#include "vehicles/automobile/automobile_input.h"
#include "vehicles/vehicle.h"

namespace {

constexpr float PEDAL_GAIN = 0.25f;
constexpr float HEADING_GAIN = 1.5f;

float heading_error(const vehicle_drive_state& s, const vector3& target) {
  const vector3 to = target - s.position;
  const float right = vector3_dot(to, s.orientation.right);
  const float ahead = vector3_dot(to, s.orientation.forward);
  return std::atan2(right, ahead);
}

}  // namespace

// MINIMAL: the speed and steering control is not built: the steer target is the route's point a
// fixed distance ahead.
void drive_slot_steer_target(vehicle* v, ai_drive_record* r, const vehicle_drive_state&) {
  r->lookahead = DRIVE_STEER_LOOKAHEAD;
  r->steer_target = drive_route_point_ahead(v, r, DRIVE_STEER_LOOKAHEAD);
}

// MINIMAL: the speed and steering control is not built: the wheels turn toward the steer target in
// proportion to the heading error.
void drive_slot_steering(vehicle* v, ai_drive_record* r, const vehicle_drive_state& s) {
  if (v->subtype != VEHICLE_SUBTYPE_AUTOMOBILE) return;
  const float limit = s.max_steering_angle > 0.0f ? s.max_steering_angle : 1.0f;
  const float steer = std::clamp(heading_error(s, r->steer_target) * HEADING_GAIN / limit, -1.0f, 1.0f);
  automobile_steer(v->handle, steer);
}

// MINIMAL: the speed plan is not built: a fixed cruise speed and the record's braking deceleration.
void drive_slot_speed_plan(vehicle*, ai_drive_record* r, const vehicle_drive_state&, float* limit, float* decel) {
  *limit = DRIVE_CRUISE_SPEED;
  *decel = r->brake_decel;
}

// MINIMAL: the pedal law is not built: the accelerator rises with the speed missing, the brake
// with the speed too much.
void drive_slot_pedals(vehicle* v, ai_drive_record*, const vehicle_drive_state& s, float speed, float) {
  if (v->subtype != VEHICLE_SUBTYPE_AUTOMOBILE) return;
  const float error = speed - s.speed;
  automobile_set_throttle(v->handle, std::clamp(error * PEDAL_GAIN, 0.0f, 1.0f));
  automobile_set_brake(v->handle, std::clamp(-error * PEDAL_GAIN, 0.0f, 1.0f));
}

// MINIMAL: stuck detection and recovery are not built: never stuck.
bool drive_slot_stuck_update(vehicle*, ai_drive_record*) { return false; }
// MINIMAL: the turning-round legs are not built: nothing changes leg.
void drive_slot_turn_leg_check(vehicle*, ai_drive_record*) {}
// MINIMAL: obstacle avoidance is not built: no probe box, and the steer target stays.
void drive_slot_avoid_probe(vehicle*, ai_drive_record*, const vehicle_drive_state&) {}
vector3 drive_slot_avoid_correct(vehicle*, ai_drive_record* r, const vehicle_drive_state&, const vector3&) {
  return r->steer_target;
}
// MINIMAL: junction right of way is not built: no junction is joined and none limits the speed.
void drive_slot_junction_update(vehicle*, ai_drive_record*) {}
float drive_slot_junction_speed(vehicle*, ai_drive_record*, float limit) { return limit; }
// MINIMAL: the lane offset of the steering control is not built: the route is driven on its line.
vector3 drive_slot_lane_offset(const ai_drive_record*, const vector3&) { return {}; }
