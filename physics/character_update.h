#pragma once
// The per-frame state update of a walking character, before the physics step: support, steep
// ground, steps and ledges ahead, slides, landing, jumps and the velocity the proxy gets.

#include "base/vector.h"

class object;
struct character_controller;

struct character_update_input {
  float jump_height = 0.0f;  // 0: no jump
  float time_step = 0.0f;
  bool force_support = false;
  bool driven = false;               // externally driven: the desired velocity is taken as it is
  bool driven_with_support = false;  // externally driven with a support check
};

// `desired` is in and out: steep ground may take its uphill part away.
void character_update_state(character_controller* controller, object* human, vector3* desired,
                            const character_update_input& input);

// The upward speed of a jump of the height under the gravity, given the vertical speed it starts
// from (a character falling faster than 3 m/s jumps 2 m/s less).
float character_jump_speed(float height, const vector3& gravity, float vertical_speed);
