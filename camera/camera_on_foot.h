#pragma once
// Mode 10, the over-the-shoulder camera of the player on foot: turned with the mouse or the right
// stick, it sits behind a shoulder at the current view's distance, changes its shoulder offset
// with stance, zoom and cover, keeps out of walls with sphere sweeps and a short memory of nearby
// obstacles, fades the player's held items when it gets inside the body, and becomes an eye-level
// view in scope zoom. It also serves the player in a passenger seat.

#include <cstdint>

#include "base/vector.h"

struct camera_player_state;

constexpr int ON_FOOT_PROBES = 4;
constexpr int ON_FOOT_PROBE_POINTS = 3;
// Pitch limits, in cover and otherwise (radians).
constexpr float ON_FOOT_PITCH_MIN = -1.255637f;
constexpr float ON_FOOT_PITCH_MAX = 1.25564f;
constexpr float ON_FOOT_COVER_PITCH = 0.87894595f;
// The stick counts as at the rim beyond this deflection.
constexpr float ON_FOOT_STICK_RIM = 0.97f;

// Pitch base, acceleration, maximum; yaw base, acceleration, maximum.
struct camera_look_rates {
  float pitch_base = 1.4f, pitch_acceleration = 4.5f, pitch_maximum = 5.0f;
  float yaw_base = 3.4f, yaw_acceleration = 7.8f, yaw_maximum = 11.0f;
};

struct on_foot_obstacle_probe {
  vector3 points[ON_FOOT_PROBE_POINTS];
  bool valid[ON_FOOT_PROBE_POINTS] = {};
};

struct on_foot_camera_state {
  float look_input_pitch = 0.0f, look_input_yaw = 0.0f;
  float look_rate_pitch = 0.0f, look_rate_yaw = 0.0f;
  float yaw_speed = 0.0f;  // the heading's turn of the last look input, radians per second
  camera_look_rates rates;
  float recoil_pitch_speed = 0.0f, recoil_yaw_speed = 0.0f;
  float look_scale_pitch = 1.0f, look_scale_yaw = 1.0f;
  float recoil_return_pitch = 0.0f;
  uint8_t recoil_flags = 0;  // value 2: the return to recoil_return_pitch runs
  vector3 shoulder_offset, shoulder_target;
  float shoulder_time_left = -1.0f;
  float landing_drop = 0.0f;
  float camera_distance_smoothed = 1.0f;
  float body_fade = 1.0f;
  uint8_t camera_in_body = 0;
  on_foot_obstacle_probe probes[ON_FOOT_PROBES];
  vector3 direct_hit;
  bool direct_valid = false;
};

constexpr uint8_t ON_FOOT_RECOIL_RETURN = 2;

void camera_enter_on_foot_mode(bool blend);
void camera_leave_on_foot_mode();
void camera_look_rates_select();
vector3 on_foot_shoulder_offset();
// The shoulder offset of a character's stance, zoom and cover.
vector3 on_foot_shoulder_offset_for(const camera_player_state& state);
void on_foot_look_input();
// How fast the on-foot view turns about the vertical axis (radians per second, positive with the
// heading); 0 in any other camera mode.
float on_foot_camera_yaw_speed();
void on_foot_camera_update(float frame_time, bool first_call);

// The steps, for the camera and its tests.
// Step 3 of the look input: a rate for the stick value and its axis value (y or x).
float on_foot_look_rate(float rate, float input, float axis, float stick_length, float base, float acceleration,
                        float maximum, float frame_time);
// Step 4 of the shoulder blend toward `target`.
void on_foot_shoulder_step(on_foot_camera_state& s, const vector3& target, float frame_time,
                           int32_t view_change_left_ms);
// The distance a remembered point allows: the full length when it is 0.7 rad or more off the ray
// (acos of the root of the cosine), its own distance short of 0.1 straight on it.
float on_foot_obstacle_falloff(float cosine, float length, float obstacle_distance);
// Step 7 of the placement: in at 15 times the gap per second, out at 3 times.
float on_foot_distance_step(float smoothed, float allowed, float frame_time);
// The third-person placement from base point b along forward f at distance d with offset o.
void on_foot_place_camera(const vector3& b, const vector3& f, float d, const vector3& o, bool cover, float frame_time);
