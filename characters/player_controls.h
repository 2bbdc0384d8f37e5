#pragma once
// The player's movement from this frame's controls: the control dispatch's on-foot movement input
// hands over the stick (already halved by the walk key) and the sprint flag once a frame; the stick
// becomes the human's move input and a camera-relative steering target, and the body's posture
// follows the crouch the crouch action set.

#include "base/vector.h"

class player;

// The stick's reach in front of the player that the steering aims at (metres).
constexpr float PLAYER_CONTROLS_TARGET_DISTANCE = 2.0f;

struct player_move_request {
  float stick_x = 0.0f;  // right positive, -1..1
  float stick_y = 0.0f;  // forward positive, -1..1
  bool sprint = false;
};

// The stick turned from the camera's flat forward into a world direction (y 0), its length kept.
vector3 player_controls_world_stick(float stick_x, float stick_y, const vector3& camera_forward);
// One frame of the player's controls: posture, move input and the steering.
void player_controls_apply(player* p, const player_move_request& request);
