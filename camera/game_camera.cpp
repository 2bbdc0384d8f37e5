/*
 * Owns the camera, viewport, depth of field and blur records and hands them out by reference, so
 * callers share and change one state. The demo pose is written straight into the camera record,
 * with its orientation rebuilt from a forward and an up direction.
 */
#include "camera/game_camera.h"

#include <cmath>

#include "app/tweak.h"

namespace {

game_camera_record g_camera;
game_viewport g_viewport;
camera_dof g_dof;
camera_blur g_blur;

// MINIMAL: the demo camera's place, from the tweak table when it names them.
float g_demo_x = 0.0f, g_demo_y = 9.0f, g_demo_z = -16.0f;
float g_demo_yaw = 0.0f, g_demo_pitch = 22.0f, g_demo_fov = 60.0f;
const tweak_registration k_demo_x("Demo_camera_x", &g_demo_x, TWEAK_STAND_IN);
const tweak_registration k_demo_y("Demo_camera_y", &g_demo_y, TWEAK_STAND_IN);
const tweak_registration k_demo_z("Demo_camera_z", &g_demo_z, TWEAK_STAND_IN);
const tweak_registration k_demo_yaw("Demo_camera_yaw", &g_demo_yaw, TWEAK_STAND_IN);
const tweak_registration k_demo_pitch("Demo_camera_pitch", &g_demo_pitch, TWEAK_STAND_IN);
const tweak_registration k_demo_fov("Demo_camera_fov", &g_demo_fov, TWEAK_STAND_IN);

// The fallback avoids dividing by a length near zero.
vector3 normalised(const vector3& v, const vector3& fallback) {
  float length = vector3_length(v);
  return length > 1e-6f ? v * (1.0f / length) : fallback;
}

}  // namespace

game_camera_record& game_camera() { return g_camera; }
game_viewport& game_viewport_rect() { return g_viewport; }
camera_dof& camera_dof_params() { return g_dof; }
camera_blur& camera_blur_switches() { return g_blur; }

// Forward keeps its direction; up is only a hint and gets replaced. Right must be computed before
// up, since it needs the old one.
void game_camera_orthonormalise() {
  matrix33& o = g_camera.orientation;
  o.forward = normalised(o.forward, {0.0f, 0.0f, 1.0f});
  o.right = normalised(vector3_cross(o.up, o.forward), {1.0f, 0.0f, 0.0f});
  // Outside the fallbacks, both inputs are perpendicular unit vectors, so the result needs no
  // scaling.
  o.up = vector3_cross(o.forward, o.right);
}

void game_camera_demo_apply() {
  constexpr float DEGREES = 0.017453292f;
  const float yaw = g_demo_yaw * DEGREES, pitch = g_demo_pitch * DEGREES;
  // Pitch down is positive: the camera looks below the horizon.
  matrix33& o = g_camera.orientation;
  o.forward = {std::sin(yaw) * std::cos(pitch), -std::sin(pitch), std::cos(yaw) * std::cos(pitch)};
  o.up = {0.0f, 1.0f, 0.0f};
  // Needs forward and up set first; right is derived here.
  game_camera_orthonormalise();
  g_camera.position = {g_demo_x, g_demo_y, g_demo_z};
  g_camera.base_position = g_camera.position;
  g_camera.eye_position = g_camera.position;
  g_camera.field_of_view = g_demo_fov;
}
