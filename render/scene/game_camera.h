#pragma once
// The game camera as the render world reads it each hand-off: position, orientation, field of
// view, the three distances, the zoom factor, the eye and base positions, the viewport rectangle
// that letterbox bars narrow, and the camera view's depth-of-field and blur switches. The camera
// code writes it; the render world only reads it.

#include <cstdint>

#include "base/matrix.h"
#include "base/vector.h"

struct game_camera_record {
  vector3 position;
  matrix33 orientation;
  float field_of_view = 60.0f;  // vertical, degrees
  float near_distance = 0.1f;
  float far_distance = 500.0f;
  float second_far_distance = 1000.0f;
  float zoom = 1.0f;  // 1.0 in the normal view
  bool eye_flag = false;
  vector3 eye_position;
  vector3 base_position;
};
game_camera_record& game_camera();

// Left, top, right, bottom in pixels; all zero means the whole screen.
struct game_viewport {
  int32_t left = 0, top = 0, right = 0, bottom = 0;
};
game_viewport& game_viewport_rect();

struct camera_dof {
  uint8_t enabled = 0;
  float focal[4] = {};
};
camera_dof& camera_dof_params();

struct camera_blur {
  uint8_t motion_blur = 0;         // the camera's own motion blur switch
  uint8_t distortion_request = 0;  // the persistent distortion request
};
camera_blur& camera_blur_switches();

// Makes the orientation's rows unit length and at right angles again (forward kept).
void game_camera_orthonormalise();
