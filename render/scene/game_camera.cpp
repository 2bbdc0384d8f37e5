/*
 * Holds the camera state as single instances handed out by reference, so a write through an
 * accessor is what later readers see.
 */
#include "render/scene/game_camera.h"

namespace {

game_camera_record g_camera;
game_viewport g_viewport;
camera_dof g_dof;
camera_blur g_blur;

vector3 normalised(const vector3& v, const vector3& fallback) {
  float length = vector3_length(v);
  return length > 1e-6f ? v * (1.0f / length) : fallback;
}

}  // namespace

game_camera_record& game_camera() { return g_camera; }
game_viewport& game_viewport_rect() { return g_viewport; }
camera_dof& camera_dof_params() { return g_dof; }
camera_blur& camera_blur_switches() { return g_blur; }

void game_camera_orthonormalise() {
  matrix33& o = g_camera.orientation;
  o.forward = normalised(o.forward, {0.0f, 0.0f, 1.0f});
  o.right = normalised(vector3_cross(o.up, o.forward), {1.0f, 0.0f, 0.0f});
  // A right vector taken from the cross product is unit length and perpendicular to forward, so
  // this product needs no scaling.
  o.up = vector3_cross(o.forward, o.right);
}
