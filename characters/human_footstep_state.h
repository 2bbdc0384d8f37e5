#pragma once
// The footstep fields of a human (characters/human_footsteps.h): which foot is planted and the
// step and noise timers. One record inside every human.

#include <cstdint>

#include "base/timestamp.h"

// `foot_state`: which foot is planted.
enum human_foot_state : int32_t {
  FOOT_LEFT_DOWN = 0,
  FOOT_RIGHT_DOWN = 1,
  FOOT_BETWEEN_STEPS = 2,
  FOOT_NOT_STEPPING = 3,
};

// The footstep fields of a human.
struct human_footstep_state {
  int32_t foot_state = FOOT_NOT_STEPPING;
  timestamp step_timer;   // armed at every step (the look pose reads it)
  timestamp noise_timer;  // a player's footstep noise
  float previous_frame = -1.0f;
};
