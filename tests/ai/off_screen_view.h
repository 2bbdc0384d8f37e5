#pragma once
// The camera's view for the tests of characters out of sight: one plane at the origin's z facing
// +z, so that everything beyond the origin toward +z lies out of view (camera_view_clear undoes it).

#include "base/vector.h"
#include "render/core/frustum.h"
#include "render/scene/render_world.h"

namespace off_screen_testing {

inline void look_away_from_positive_z(const vector3& origin) {
  view_frustum view;
  view.plane_count = 1;
  view.planes[0].normal = {0.0f, 0.0f, 1.0f};
  view.planes[0].d = -origin.z;
  view.planes[0].nearest_corner = 0;
  view.planes[0].farthest_corner = 7;
  camera_view_set(view);
}

}  // namespace off_screen_testing
