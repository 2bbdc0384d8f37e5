#pragma once
// The AI's view tweaks at the tweak table's values, for tests and benchmarks that run the sensing
// without the tweak table loaded.

#include "ai/perception/ai_tweaks.h"

inline void ai_view_tweaks_set() {
  ai_tweaks& t = ai_tweaks_get();
  t.ai_fov_length_low = 40.0f;
  t.ai_fov_length_low_spotted = 60.0f;
  t.ai_fov_length_high = 80.0f;
  t.ai_fov_length_high_spotted = 120.0f;
  t.ai_fov_width = 120.0f;
  t.ai_fov_width_spotted = 160.0f;
  t.ai_fov_height = 60.0f;
  t.ai_fov_height_spotted = 90.0f;
}
