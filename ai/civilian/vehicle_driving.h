#pragma once
// The pieces of a non-player driver's drive that do not need the route search: the braking plan
// toward the goal, the direct path of waypoints to a goal off the roads, releasing the controls,
// and the lead and idle aim of a vehicle turret's gunner.

#include "base/vector.h"

class vehicle;

constexpr float DRIVE_BRAKE_MIN_DISTANCE = 3.0f;
constexpr float DRIVE_BRAKE_MIN_DISTANCE_FLYER = 15.0f;
constexpr float DRIVE_DIRECT_FAR = 75.0f;      // beyond it a direct path gets intermediate waypoints
constexpr float DRIVE_DIRECT_STEP = 40.0f;     // metres between them
constexpr int DRIVE_DIRECT_WAYPOINTS_MAX = 8;  // turning and intermediate waypoints together
constexpr float TURRET_IDLE_AIM_AHEAD = 20.0f;
constexpr float DRIVE_TIPPED_UP = 0.2f;  // a ground vehicle whose up component is below it lies tipped

// What the drive does about its speed this update, for a forward speed, the vehicle's maximum
// braking deceleration and the horizontal distance to the goal.
struct drive_braking {
  float distance = 0.0f;  // speed^2 / (2 max), at least 3 (15 for a flyer)
  bool braking = false;   // the goal lies within the braking distance
  float decel = 0.0f;
  float target_speed = 0.0f;
};
drive_braking drive_braking_plan(float speed, float max_decel, float goal_distance, bool flyer);

// The waypoints of a direct path: the start, the turning waypoints (at most 8), intermediate
// waypoints every 40 m toward a goal more than 75 m away (trunc((d - 10) / 40), capped so turning
// and intermediate ones number at most 8) at the start's height, and the goal at the start's
// height. `out` holds DRIVE_DIRECT_WAYPOINTS_MAX + 2 points; the count.
int drive_direct_path_points(const vector3& start, const vector3& goal, const vector3* turns, int turn_count,
                             vector3* out);

// An automobile gets its default inputs, a flyer its AI throttle cleared; others are left alone.
void vehicle_ai_release_controls(vehicle* v);

// The turret's lead smoothed toward the target's velocity: ((s - 1) old + v) / s. A smoothing
// below 1 (unset, zero or negative) counts as 1 (no smoothing), so the lead never divides by zero.
vector3 vehicle_turret_lead(const vector3& old_lead, const vector3& target_velocity, float smooth);
// Where a gunner with neither target nor point aims: 20 m ahead of the vehicle.
vector3 vehicle_turret_idle_aim(const vector3& position, const vector3& forward);
