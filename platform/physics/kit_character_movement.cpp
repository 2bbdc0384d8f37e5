// The character movement utility: the desired velocity is given in the surface's frame (along the
// surface forward, along it to the side, along the normal), so that walking up or down a slope
// follows the slope. The current velocity, taken relative to the surface, moves towards it by the
// gain, never by more than the largest change in one call.

#include "platform/physics/kit_bullet_math.h"
#include "platform/physics/kit_character.h"
#include "platform/physics/kit_types.h"

namespace {

btVector3 unit_or(const btVector3& v, const btVector3& fallback) {
  float length = v.length();
  return length > 1e-6f ? v / length : fallback;
}

}  // namespace

kit_vec3 kit_movement_calculate(const kit_movement_input& in) {
  btVector3 forward = bt_vec(in.forward), up = bt_vec(in.up);
  btVector3 normal = unit_or(bt_vec(in.surface_normal), unit_or(up, btVector3(0, 1, 0)));
  // The surface frame: the side axis from forward and up, the tangent from it and the normal.
  btVector3 side = unit_or(forward.cross(up), btVector3(-1, 0, 0));
  btVector3 tangent = unit_or(side.cross(normal), btVector3(0, 0, -1));
  side = unit_or(tangent.cross(normal), side);
  btVector3 surface = bt_vec(in.surface_velocity);
  btVector3 relative = bt_vec(in.current_velocity) - surface;
  btVector3 local(relative.dot(tangent), relative.dot(side), relative.dot(normal));
  btVector3 change = (bt_vec(in.desired_velocity) - local) * in.gain;
  float length = change.length();
  if (length > in.max_velocity_delta && length > 0.0f) change *= in.max_velocity_delta / length;
  local += change;
  return kit_from_bt(tangent * local.x() + side * local.y() + normal * local.z() + surface);
}
