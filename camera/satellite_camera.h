#pragma once
// The satellite view's entry points that the player controls call in human state 16.

// MINIMAL: the satellite camera mode is not built: the entry points only count their calls and
// keep the hold flag.
void satellite_camera_fire();
void satellite_camera_set_hold(bool hold);
void satellite_camera_toggle_return();
// The camera-input callback of human state 16.
void satellite_camera_read_input();

// What the stand-ins were asked (for tests).
struct satellite_camera_calls {
  int fires = 0, returns = 0, reads = 0;
  bool hold = false;
};
satellite_camera_calls& satellite_camera_calls_get();
