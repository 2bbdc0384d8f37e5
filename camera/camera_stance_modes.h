#pragma once
// The on-foot camera's stance modes as the characters switch them: the current and the previous
// mode record, the blend of the last switch and the override word that keeps the characters from
// switching while it is set. Mode 5 is the standing on-foot camera, mode 4 the crouched one.
//
// missing: the on-foot camera's reading of these records; they keep the numbers and the blend of
// each switch.

#include <cstdint>

constexpr int CAMERA_STANCE_CROUCHED = 4;
constexpr int CAMERA_STANCE_STANDING = 5;

struct camera_stance_state {
  int32_t current = CAMERA_STANCE_STANDING;
  int32_t previous = CAMERA_STANCE_STANDING;
  float blend_seconds = 0.0f;
  uint32_t override_word = 0;
  int32_t switches = 0;
};

camera_stance_state& camera_stance_get();
void camera_stance_reset();
int camera_stance_mode();
bool camera_stance_overridden();
// Switches to the mode over the blend (the old one becomes the previous).
void camera_stance_set_mode(int mode, float blend_seconds);
// Returns to the previous mode over the blend.
void camera_stance_previous(float blend_seconds);
