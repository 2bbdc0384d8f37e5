#pragma once
// What the world, physics and destruction ask of the camera: a shake started by name (an impact on
// the local player, a building under stress), a named view of the local player (climbing, aiming,
// vehicles), the demo camera's placement when a level or the demo scene starts, and a new camera
// position set by the level start, tools or tests. Each entry has a default that does nothing. The
// camera's published position is in camera_position.h.

#include "base/vector.h"

struct camera_hooks {
  // The camera subsystem installs its shakes, its views, its demo camera and its setter.
  void (*shake_start_by_name)(const char* name, float intensity);
  void (*view_apply)(const char* name);
  void (*demo_apply)();
  void (*set_position)(const vector3& position);
};
camera_hooks& camera_hooks_get();
void camera_hooks_reset();
