#include "ai/civilian/vehicle_driving.h"

#include <cmath>

#include "vehicles/automobile/automobile.h"
#include "vehicles/automobile/automobile_input.h"
#include "vehicles/vehicle.h"

drive_braking drive_braking_plan(float speed, float max_decel, float goal_distance, bool flyer) {
  drive_braking b;
  const float floor = flyer ? DRIVE_BRAKE_MIN_DISTANCE_FLYER : DRIVE_BRAKE_MIN_DISTANCE;
  const float raw = max_decel > 0.0f ? speed * speed / (2.0f * max_decel) : floor;
  b.distance = std::isfinite(raw) ? std::fmax(raw, floor) : floor;
  b.braking = goal_distance <= b.distance;
  if (!b.braking) return b;
  if (goal_distance >= DRIVE_BRAKE_MIN_DISTANCE) {
    b.decel = speed * speed / (2.0f * goal_distance);
    b.target_speed = std::fmax(std::sqrt(goal_distance * std::fmax(max_decel, 0.0f)), 1.0f);
  } else {
    b.decel = max_decel;
    b.target_speed = 0.0f;
  }
  return b;
}

int drive_direct_path_points(const vector3& start, const vector3& goal, const vector3* turns, int turn_count,
                             vector3* out) {
  int count = 0;
  out[count++] = start;
  if (turn_count > DRIVE_DIRECT_WAYPOINTS_MAX) turn_count = DRIVE_DIRECT_WAYPOINTS_MAX;
  for (int i = 0; turns && i < turn_count; ++i) out[count++] = turns[i];
  const vector3 last = out[count - 1];
  const vector3 flat{goal.x - last.x, 0.0f, goal.z - last.z};
  const float d = vector3_length(flat);
  if (d > DRIVE_DIRECT_FAR) {
    int n = static_cast<int>((d - 10.0f) / DRIVE_DIRECT_STEP);
    if (n > DRIVE_DIRECT_WAYPOINTS_MAX - turn_count) n = DRIVE_DIRECT_WAYPOINTS_MAX - turn_count;
    const vector3 dir = flat * (1.0f / d);
    for (int i = 1; i <= n; ++i) {
      const vector3 p = last + dir * (DRIVE_DIRECT_STEP * static_cast<float>(i));
      out[count++] = {p.x, start.y, p.z};
    }
  }
  out[count++] = {goal.x, start.y, goal.z};
  return count;
}

void vehicle_ai_release_controls(vehicle* v) {
  if (!v) return;
  if (automobile* car = automobile_from_handle(v->handle)) {
    automobile_update_default_input(car);
    return;
  }
  if (v->subtype == VEHICLE_SUBTYPE_FLYER) v->ai_drive.flyer_throttle = 0.0f;
}

vector3 vehicle_turret_lead(const vector3& old_lead, const vector3& target_velocity, float smooth) {
  const float s = smooth >= 1.0f ? smooth : 1.0f;  // also catches NaN
  return (old_lead * (s - 1.0f) + target_velocity) * (1.0f / s);
}

vector3 vehicle_turret_idle_aim(const vector3& position, const vector3& forward) {
  return position + forward * TURRET_IDLE_AIM_AHEAD;
}
