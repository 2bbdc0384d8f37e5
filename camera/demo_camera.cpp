#include "camera/demo_camera.h"

#include <cmath>

#include "app/tweak.h"
#include "render/scene/game_camera.h"

namespace {

// MINIMAL: the demo camera's place, from the tweak table when it names them.
float g_demo_x = 0.0f, g_demo_y = 9.0f, g_demo_z = -16.0f;
float g_demo_yaw = 0.0f, g_demo_pitch = 22.0f, g_demo_fov = 60.0f;
const tweak_registration DEMO_X_TWEAK("Demo_camera_x", &g_demo_x, TWEAK_STAND_IN);
const tweak_registration DEMO_Y_TWEAK("Demo_camera_y", &g_demo_y, TWEAK_STAND_IN);
const tweak_registration DEMO_Z_TWEAK("Demo_camera_z", &g_demo_z, TWEAK_STAND_IN);
const tweak_registration DEMO_YAW_TWEAK("Demo_camera_yaw", &g_demo_yaw, TWEAK_STAND_IN);
const tweak_registration DEMO_PITCH_TWEAK("Demo_camera_pitch", &g_demo_pitch, TWEAK_STAND_IN);
const tweak_registration DEMO_FOV_TWEAK("Demo_camera_fov", &g_demo_fov, TWEAK_STAND_IN);

}  // namespace

void game_camera_demo_apply() {
  constexpr float DEGREES = 0.017453292f;
  const float yaw = g_demo_yaw * DEGREES, pitch = g_demo_pitch * DEGREES;
  // Pitch down is positive: the camera looks below the horizon.
  game_camera_record& camera = game_camera();
  matrix33& o = camera.orientation;
  o.forward = {std::sin(yaw) * std::cos(pitch), -std::sin(pitch), std::cos(yaw) * std::cos(pitch)};
  o.up = {0.0f, 1.0f, 0.0f};
  game_camera_orthonormalise();
  camera.position = {g_demo_x, g_demo_y, g_demo_z};
  camera.base_position = camera.position;
  camera.eye_position = camera.position;
  camera.field_of_view = g_demo_fov;
}
