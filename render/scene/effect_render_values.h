#pragma once
// Values the game's effect code writes for the render world, copied at each hand-off: the
// explosion value, the distortion scales and the render view override.

#include <cstdint>

struct effect_render_values_record {
  int32_t explosion = -1;  // -1: none
  float distortion_scale = 0.0f;
  float distortion_blur_scale = 0.0f;
  bool override_active = false;  // a render view override
  float override_factor = 1.0f;  // used in place of the colour-correction intensity
  uint8_t override_flag = 0;
};
// missing: the effects' writes of the explosion value, the distortion scales and the render view
// override; nothing writes them, so there is no explosion and no override.
effect_render_values_record& effect_render_values();
