#pragma once
// What the world, physics and destruction ask of the camera: a shake started by name (an impact on
// the local player, a building under stress), a named view of the local player (climbing, aiming,
// vehicles) and the demo camera's placement when a level or the demo scene starts. Each entry has a
// default that does nothing. The camera's position is in camera_position.h.

struct camera_hooks {
  // MINIMAL: the camera subsystem installs its shakes, its views and its demo camera.
  void (*shake_start_by_name)(const char* name, float intensity);
  void (*view_apply)(const char* name);
  void (*demo_apply)();
};
camera_hooks& camera_hooks_get();
void camera_hooks_reset();
