#pragma once
// The movement and look inputs of the player controls: after the actions of a frame the player's
// human state turns the sticks into movement (on foot, on a ladder, in cover, driving) and into
// look (the on-foot and follow cameras, a turret, a vehicle seat, the satellite view). Sticks read
// for looking are curved, sign(v)·|v|^1.9; the vehicle sticks fade out after release; tanks steer
// their treads by zones of the stick's direction.

#include <cstdint>

#include "base/matrix.h"
#include "base/vector.h"
#include "camera/controls/control_actions.h"

class player;

// The walk key halves the movement stick.
constexpr int PLAYER_WALK_KEY = 0x2C;  // Z
constexpr float PLAYER_WALK_FACTOR = 0.5f;
constexpr float STICK_LOOK_EXPONENT = 1.9f;
constexpr float STICK_RELEASED = 0.1f;

// The values the vehicle actions read.
extern float stick_steer, stick_drive, stick_throttle;
// The last stick values of the movement inputs (x, y, z).
extern float stick_memory[3];

// The look values of this frame, as the cameras read them (curved).
struct player_look_record {
  float rotate = 0.0f;   // right positive
  float elevate = 0.0f;  // up positive
};
const player_look_record& player_look_last();
// No look this frame (the dispatch clears it before the controls run).
void player_look_clear();
// This frame's look values as the on-foot camera reads them (the onlooker's orbit).
void player_look_set(float rotate, float elevate);

// Written by every movement input in a multiplayer game.
struct player_replication_record {
  float forward = 0.0f, side = 0.0f;
  matrix33 camera_orientation;
  vector3 camera_position;
  float pitch_rate = 0.0f, heading_rate = 0.0f;  // radians per second
  float last_pitch = 0.0f, last_heading = 0.0f;
  bool has_last = false;
};
player_replication_record& player_replication_get();
// Fills the record: values, the camera, and its turn rates over the frame time (none for a frame
// time of 0).
void player_replication_fill(float forward, float side, float frame_time);

// The tread-steering tweak values.
struct tread_zones {
  float side = 0.0f, accel = 0.0f, dead = 0.0f, turn = 0.0f;
};
tread_zones& tread_zones_get();

// Everything back to 0.
void player_movement_reset();

// sign(v)·|v|^1.9 clamped to -1..1.
float stick_curve(float v);
// The two axis actions curved; both 0 while look is blocked.
void stick_read_curved(control_axis_action a, control_axis_action b, float* x, float* y);
// The tread steering of a stick (x, y) for a vehicle travelling with `travel_sign`.
void tread_steer(float x, float y, float travel_sign, const tread_zones& zones, float* steer, float* throttle);
// The stick throttle of a value: 0 inside 0.1, else (t - sign(t)·0.2) / 0.8.
float stick_throttle_of(float t);

// The movement input of the player's human state, when it has one.
void player_state_move_input();
// The camera input of the player's human state (the default look without a local player).
void player_camera_input();
// The on-foot stick (strafe, move) limited to the unit circle, halved while the walk key is held.
void player_move_stick(float* x, float* y);
// The on-foot movement; `stop` stops the character.
void player_move_input(bool stop);
void player_look_input_default();
void player_vehicle_look_input();
void player_ladder_input();
void player_cover_input();
void player_vehicle_drive_input();
// The player's look on the turret it operates.
void turret_look_input(float pitch, float yaw);

// Registers the tread steering tweaks (camera's registry).
void player_movement_tweaks_register();
