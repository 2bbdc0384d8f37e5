#pragma once
// The player's movement speed and steering: the speed caps (the character's walk speed, the dash
// ramp, the weapon, zoom, crouch and backpack factors) and one frame of steering that accelerates
// the player's move velocity towards the velocity a target point and an amount ask for.

#include <cstdint>

#include "base/vector.h"

class player;

constexpr float PLAYER_DASH_SPEED = 8.0f;
constexpr float PLAYER_DASH_SPEED_CHEAT = 16.0f;
constexpr float PLAYER_DASH_RAMP_MS = 300.0f;
// How long the controls arm the dash timer at the start of a sprint.
constexpr int32_t PLAYER_DASH_MS = 300;
constexpr float PLAYER_CROUCH_FACTOR = 0.5f;
constexpr float PLAYER_FINE_AIM_FACTOR = 0.35f;
constexpr float PLAYER_SPEED_LIMIT = 20.0f;
constexpr float PLAYER_ACCELERATION = 10.0f;  // m/s^2, halved without ground support

struct player_move_speeds {
  float maximum = 0.0f;
  float walk = 0.0f;
};

player_move_speeds player_get_move_speeds(const player* p);
// One frame of steering towards `target` with the stick's amount 0..1.
void player_steer_to(player* p, const vector3& target, float amount);
// The acceleration of a frame: `acceleration` for a change of `delta_length` (m/s) over `seconds`,
// halved without support.
float player_steer_step(float seconds, float delta_length, float acceleration, bool supported);
