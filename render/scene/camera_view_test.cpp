/*
 * Keeps one frustum, copied in by the setter, which both box tests read; clearing drops only the
 * flag, so the old planes stay stored but go unread until the next set.
 */
#include "render/scene/camera_view_test.h"

#include "render/core/frustum_tests.h"

namespace {
view_frustum g_view;
bool g_view_set = false;
}  // namespace

void camera_view_set(const view_frustum& frustum) {
  g_view = frustum;
  g_view_set = true;
}

void camera_view_clear() { g_view_set = false; }

bool camera_frustum_test_box(const vector3& min, const vector3& max) {
  return !g_view_set || !view_frustum_box_outside(bbox{min, max}, g_view);
}

bool render_bbox_culled(const bbox& box, const vector3& position, const matrix33& orientation) {
  bbox placed;
  bbox_transform(placed, box, orientation, position);
  return !camera_frustum_test_box(placed.min, placed.max);
}
