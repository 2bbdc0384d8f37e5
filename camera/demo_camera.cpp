/*
 * Places the camera at a fixed pose read from tweak values, in one of two ways.
 * game_camera_demo_apply drives the camera controller's external mode and publishes, while
 * game_camera_demo_view only fills the caller's view and leaves the controller alone. Both read
 * the same angles in degrees.
 */
#include "camera/demo_camera.h"

#include <cmath>
#include <cstdlib>

#include "app/tweak.h"
#include "camera/camera_controller.h"
#include "camera/camera_modes.h"
#include "world/object.h"
#include "world/world.h"

namespace {

// The demo camera's place, from the tweak table when it names them.
float g_demo_x = 0.0f, g_demo_y = 9.0f, g_demo_z = -16.0f;
float g_demo_yaw = 0.0f, g_demo_pitch = 22.0f, g_demo_fov = 60.0f;
const tweak_variable TWEAKS[] = {tweak_of("Demo_camera_x", &g_demo_x, TWEAK_STAND_IN),
                                 tweak_of("Demo_camera_y", &g_demo_y, TWEAK_STAND_IN),
                                 tweak_of("Demo_camera_z", &g_demo_z, TWEAK_STAND_IN),
                                 tweak_of("Demo_camera_yaw", &g_demo_yaw, TWEAK_STAND_IN),
                                 tweak_of("Demo_camera_pitch", &g_demo_pitch, TWEAK_STAND_IN),
                                 tweak_of("Demo_camera_fov", &g_demo_fov, TWEAK_STAND_IN)};

}  // namespace

bool& game_camera_demo_hold() {
  static bool hold = false;
  return hold;
}

bool game_camera_demo_held() {
  const char* env = std::getenv("ZVK_DEMO_CAMERA");
  // Only the first character is tested, so any value beginning with 1 holds the pose.
  return game_camera_demo_hold() || (env && env[0] == '1');
}

bool game_camera_demo_view(vector3* position, matrix33* orientation, float* fov) {
  const char* env = std::getenv("ZVK_DEMO_VIEW");
  if (!env || env[0] != '1') return false;
  constexpr float DEGREES = 0.017453292f;
  const float yaw = g_demo_yaw * DEGREES, pitch = g_demo_pitch * DEGREES;
  // Positive pitch looks down: the defaults, yaw 0 and pitch 22, give a forward of about (0,
  // -0.37, 0.93).
  matrix33_from_forward_up(
      *orientation, {std::sin(yaw) * std::cos(pitch), -std::sin(pitch), std::cos(yaw) * std::cos(pitch)}, {0, 1, 0});
  *position = {g_demo_x, g_demo_y, g_demo_z};
  *fov = g_demo_fov;
  return true;
}

void game_camera_demo_apply() {
  // A handle that yields no object counts as having no local player.
  if (!game_camera_demo_held() && object_from_handle(local_player_handle())) return;
  camera_external_hold({g_demo_x, g_demo_y, g_demo_z}, g_demo_yaw, g_demo_pitch, g_demo_fov);
  camera_publish();
}

void demo_camera_tweaks_register() { tweaks_register(TWEAKS); }
