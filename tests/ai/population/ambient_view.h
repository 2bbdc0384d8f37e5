#pragma once
// The camera's view for the ambient tests: one plane, everything below it (in z) out of view; and
// a box for the bed's cars, which keep none.

#include "render/scene/render_world.h"
#include "vehicles/vehicle.h"

namespace ambient_view_testing {

// Everything with z below `z` is out of view.
inline void view_only_above_z(float z) {
  view_frustum view;
  view.plane_count = 1;
  view.planes[0].normal = {0.0f, 0.0f, -1.0f};
  view.planes[0].d = z;
  view.planes[0].nearest_corner = 0;
  view.planes[0].farthest_corner = 7;
  camera_view_set(view);
}
inline void hide_everything() { view_only_above_z(100000.0f); }

// The bed's cars keep no box of their own: one of 2 m around the car, for the view tests.
inline vehicle* with_box(vehicle* v) {
  if (v) v->world_box = bbox{v->position - vector3{1.0f, 1.0f, 1.0f}, v->position + vector3{1.0f, 1.0f, 1.0f}};
  return v;
}

}  // namespace ambient_view_testing
