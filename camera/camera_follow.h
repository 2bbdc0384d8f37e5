#pragma once
// Mode 0, the follow camera: a chase camera that orbits a pivot above the target at the distance
// and elevation of a settings record, turns with or behind the target by its follow kind, lets the
// player swing it for a while, pulls in when geometry stands between pivot and camera, and for
// cars looks into turns, leans in hard cornering and widens its view at speed. Vehicles offer
// several camera positions, which the player cycles.

#include <cstdint>

#include "base/timestamp.h"
#include "base/vector.h"

class object;
struct camera_vehicle_state;

constexpr int FOLLOW_SETTINGS_COUNT = 13;
constexpr int FOLLOW_SETTINGS_CROUCHED = 2;
constexpr int FOLLOW_SETTINGS_STANDING_CROUCHED = 4;
constexpr int FOLLOW_SETTINGS_DEFAULT = 5;
constexpr int FOLLOW_SETTINGS_VEHICLE_FAR = 6;
constexpr int FOLLOW_SETTINGS_VEHICLE = 7;

// Bits of `follow_flags`.
constexpr uint8_t FOLLOW_FLAG_TRANSITION = 4;
constexpr uint8_t FOLLOW_FLAG_LOOK_BEHIND = 128;

// Follow kinds.
constexpr int32_t FOLLOW_KIND_TURN_WITH_TARGET = 0;
constexpr int32_t FOLLOW_KIND_CAR = 1;
constexpr int32_t FOLLOW_KIND_OWN_HEADING = 3;

// After the last look input the camera stays where the player put it this long, then recentres
// over the release time.
constexpr int32_t FOLLOW_MANUAL_MS = 250;
constexpr float FOLLOW_RECENTER_RELEASE_MS = 1750.0f;
// 90 miles per hour, where the speed effects are full.
constexpr float FOLLOW_FULL_EFFECT_SPEED = 40.2336f;
constexpr float MPH_TO_MPS = 0.44704f;

struct follow_camera_settings {
  float distance = 0.0f, height = 0.0f;
  float pivot_side = 0.0f, pivot_height = 0.0f, pivot_forward = 0.0f;
  float pivot_rise = 0.0f;
  float pitch_min = 0.0f, pitch_max = 0.0f;
  float fov = 45.0f;
  float elevation = 0.0f, length = 0.0f;  // derived
  vector3 pivot_offset;                   // a vehicle camera entry's pivot offset
  float steer_look_factor = 1.0f;
  int32_t vehicle_camera_index = 0;
};

struct follow_camera_state {
  int32_t settings = FOLLOW_SETTINGS_DEFAULT;
  int32_t settings_crouched = FOLLOW_SETTINGS_CROUCHED;
  int32_t settings_default = FOLLOW_SETTINGS_DEFAULT;
  int32_t settings_vehicle = FOLLOW_SETTINGS_VEHICLE;
  int32_t follow_kind = FOLLOW_KIND_TURN_WITH_TARGET;
  vector3 follow_pivot;
  float yaw_input = 0.0f, pitch_input = 0.0f, elevation_input = 0.0f;
  float yaw_speed = 0.0f, pitch_offset = 0.0f;
  float elevation = 0.0f, elevation_target = 0.0f;
  float recenter_weight = 0.0f;
  float transition_elapsed = 0.0f, transition_duration = 0.0f;
  float transition_from = 0.0f, transition_to = 0.0f;
  float follow_distance = 4.0f, follow_distance_allowed = 4.0f;
  float steer_look_offset = 0.0f;
  float drift_angle = 0.0f;
  uint8_t follow_flags = 0;
  uint8_t follow_look_behind_last = 0;
  timestamp manual_timer;
  vector3 follow_target_forward{0.0f, 0.0f, 1.0f};
  float car_lean = 0.0f;
  bool mouse_moved = false;   // the mouse moved this frame
  bool mouse_tuning = false;  // the pitch is on the mouse
  bool direction_changed = false;
  // Tuning of the input device.
  float yaw_acceleration = 5.0f, yaw_deceleration = 8.0f, yaw_minimum = 0.1f, yaw_scale = 6.0f;
};

// The settings records (null outside 0..12); back to their start values with the derived ones.
follow_camera_settings* follow_camera_record(int index);
void follow_camera_settings_reset();

// The mode's callbacks.
void follow_camera_init();
void follow_camera_reset();
void follow_camera_enter();
void follow_camera_update(float frame_time, bool first_call);

vector3 follow_pivot_point(float pitch);
vector3 follow_chase_point();
void follow_set_yaw_input(float value);
void follow_set_pitch_input(float value);
void follow_start_transition(float duration, const vector3& direction);
void follow_camera_reset_view();
void follow_set_vehicle_camera(float distance, float height);
void follow_next_vehicle_camera();
void follow_select_vehicle_camera();
// Every record takes the view's field of view.
void follow_camera_set_fov(float fov);
void vehicle_camera_speed_effects(const object* vehicle, const camera_vehicle_state& state);

// The steps, for the cameras and their tests.
// The lean step of a car at forward speed s (m/s) whose right row has the dot product d with its
// normalised velocity.
float follow_car_lean_target(float speed, float side_dot);
float follow_car_lean_step(float lean, float speed, float side_dot);
// The car's filtered drift: the turn from its forward to its motion (its forward below 1 m/s), taken
// against the line of travel when it backs up.
float follow_car_drift_step(float drift, const vector3& forward, const vector3& motion);
// The field of view at a speed (m/s) for a factor starting at a speed in miles per hour.
float follow_speed_fov(float base, float factor, float start_mph, float speed);
// Distance toward the allowed one: in at 5 times the gap per second (15 while the player swings
// the camera), out at once the gap per second, never past it.
float follow_distance_step(float current, float allowed, float frame_time, bool manual);
// The collision-limited distance along the chase direction from the pivot: a layer-25 hit limits
// it, a layer-27 hit also snaps `follow_distance` in at once.
float follow_camera_collision(const vector3& pivot, const vector3& chase_direction, float length,
                              float* follow_distance);
// How much the player's swing still holds the camera (1 while the manual timer runs).
float follow_recenter_weight();
// Step 7 of the chase: the elevation toward the record's, or toward the manual target while the
// manual timer runs.
void follow_elevation_step(follow_camera_state& f, const follow_camera_settings& r, float frame_time,
                           float motion_length, bool no_auto);

// Registers the follow camera's vehicle tweaks (camera's registry).
void camera_follow_tweaks_register();
