#pragma once
// The AI driver's control laws: the look-ahead point on the route, the route's curvature, the speed
// plan against grip and brakes, pure pursuit and heading-error steering with a limited steering
// rate, the throttle limit, the cruise throttle and the pedals (reversing, a tracked vehicle's
// pivot), the turning-round target, and stuck detection with backing up.

#include <cstdint>

#include "base/curves.h"
#include "base/matrix.h"
#include "base/vector.h"

class vehicle;
struct ai_drive_record;
struct vehicle_drive_state;

constexpr float DRIVE_PURSUIT_RANGE = 15.0f;
constexpr float DRIVE_MIN_CORNER_SPEED = 7.0f;
constexpr float DRIVE_MAX_CORNER_SPEED = 1000.0f;
constexpr float DRIVE_STRAIGHT_CURVATURE = 0.001f;
// The steering moves by at most this many maximum steering angles per second.
constexpr float DRIVE_STEER_RATE = 4.0f;
constexpr int32_t DRIVE_STUCK_MS = 3000;
constexpr int32_t DRIVE_STUCK_TURNING_MS = 7000;
constexpr int32_t DRIVE_BACKUP_DRIVE_MS = 2000;
constexpr int32_t DRIVE_BACKUP_END_MS = 3000;
constexpr float DRIVE_BACKUP_DISTANCE = 3.0f;
constexpr float DRIVE_STUCK_RESET_DISTANCE = 6.0f;

constexpr float DRIVE_PUSH_ROAD_BAND = 5.0f;
constexpr int32_t DRIVE_PUSH_BOOST_MS = 9000;
constexpr int32_t DRIVE_PUSH_BOOST_TURNING_MS = 21000;
constexpr int32_t DRIVE_SHOVE_FIRST_MS = 3000;
constexpr int32_t DRIVE_SHOVE_EVERY_MS = 1000;
constexpr int DRIVE_SHOVE_LEVELS = 4;
constexpr float DRIVE_SHOVE_DAMAGE[3] = {250.0f, 500.0f, 50000.0f};
constexpr float DRIVE_SHOVE_SLAB = 0.25f;
constexpr int DRIVE_SHOVE_OBJECTS = 10;
constexpr int32_t DRIVE_SHOVE_DEBRIS_MS = 1000;

float drive_lookahead_distance(int32_t subtype, float speed);
// |r' x r''| / |r'|^3 at parameter t (the denominator floored at 0.001).
float drive_route_curvature(const bezier_spline& spline, float t);
// The usable share of the grip by temperament: bold 1.2, normal 1.0, otherwise 0.8.
float drive_grip_factor(uint8_t control_flags);
// The corner speed for a curvature (7..1000; straight at 0.001 or less).
float drive_corner_speed(float grip, float curvature);
// The speed plan from the front track at forward speed `speed`: corner speed limit and braking
// deceleration.
void drive_plan_speed(ai_drive_record* record, float speed, float* limit, float* decel);
// The wheel angle toward a target `d` away (horizontal parts along right and forward): pure
// pursuit within 15 m, the heading error beyond. Writes the steering curvature.
float drive_steer_angle(const vector3& d, const vector3& right, const vector3& forward, float wheelbase,
                        float* curvature);
// The steering input after the rate limit from `current` toward `wanted` over `frame_time`.
float drive_steer_rate_limit(float current, float wanted, float max_angle, float frame_time);
float drive_throttle_limit(const ai_drive_record* record, float speed);
// The accelerator toward `target` at `speed` (mass: the vehicle info's, 0 when unknown).
float drive_cruise_accelerator(float target, float speed, float limit, float mass);
// Whether the steer target is so far off the heading that a wheeled car reverses or a tracked one
// pivots (the angle against 1.3 x the allowed angle).
bool drive_target_too_far_off(float angle, float max_steering_angle, bool reversing, bool tracked);
// The sideways shift of the swerve and of the lateral offset along the tangent's horizontal normal.
vector3 drive_lane_offset(const ai_drive_record* record, const vector3& tangent);
// The turning-round target of the forward leg: true while turning round.
bool drive_turn_target(ai_drive_record* record, const vehicle_drive_state& s);

// The pre-physics leg check while turning round: the turn ends once the car points along its
// route; on a road the legs change when the front or the rear leaves the road's band.
void drive_turn_leg_update(vehicle* v);

// Whether the leg of a turn round changes, from how far the car's front and rear lie outside the
// road's band (negative inside): a leg ends once its leading end has left the band, and the rear
// (reversing) or the front (forward) is on the road or lies farther out than the other end.
bool drive_turn_leg_ends(bool reverse_leg, float front_excess, float rear_excess);
// Whether a stuck vehicle's push boost holds: its route names a road whose nearest point lies
// within 5 m horizontally, and it is not on a mover lane.
bool drive_push_boost_holds(const vehicle* v);
// Takes the push boost back from the vehicle's push strength (the strength it had before, at least
// 1) and clears it in the record.
void drive_push_boost_take_back(vehicle* v);
// Takes the push boost back and ends the shoves.
void drive_push_boost_end(vehicle* v);
// Shoves what blocks the vehicle at a level of 1 to 4: movers in a slab round its lowest point
// take 250, 500 or 50,000 damage or are marked broken; debris there is woken. The count shoved.
int drive_shove_blockers(vehicle* v, int level);
// The ground a flyer keeps clear of under a walk point: the terrain height there, raised by the
// highest static surface that the flyer's box (extended 2.5 sideways, 5 up and down and 20 ahead)
// meets when swept along its velocity and toward the walk point, each as far as the walk point
// lies; a flyer moving at 0.05 or less sweeps nothing. False when neither gives a height.
bool drive_flyer_ground_height(const vector3& position, const matrix33& orientation, const vector3& box_min,
                               const vector3& box_max, const vector3& velocity, const vector3& walk_point,
                               float* ground);
// The drive step's laws.
bool drive_compute_steer_target(vehicle* v, ai_drive_record* record, const vehicle_drive_state& s);
void drive_apply_steering(vehicle* v, ai_drive_record* record, const vehicle_drive_state& s, float frame_time);
void drive_apply_pedals(vehicle* v, ai_drive_record* record, const vehicle_drive_state& s, float target, float decel);
// A car whose drive ends stops: no throttle, the holding brake.
void drive_apply_stop(vehicle* v);
// Stuck detection and backing up, then the blocked check (ai/driving/drive_blocked.h): true while
// the vehicle backs up (the drive step is skipped).
bool ai_drive_stuck_update(vehicle* v);
