#pragma once
// The camera's view for the ambient tests: one plane, everything below it (in z) out of view.

#include "render/scene/render_world.h"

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

}  // namespace ambient_view_testing
