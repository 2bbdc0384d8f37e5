#pragma once
// The frame's shadow record: what the shadow fits fill and the scene renderer hands to the
// materials (the receiver matrix, the two switches, the fade distances and the darkness).

#include <cstdint>

#include "base/matrix.h"

struct rl_shadow_params {
  matrix44 matrix;                 // render-origin-relative world position to map texture space
  int32_t shadow_switch = 0;       // the materials apply shadows
  int32_t screen_mask_switch = 0;  // 1: read the screen shadow mask; 0: sample the map with the matrix
  float split = 1000.0f;           // distance at which the materials' shadow term has faded out
  float scale = 1.0f;              // fraction of the split at which the fade begins
  int32_t fitted = 0;
  float strength = 1.0f;
};
