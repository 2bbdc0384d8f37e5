/*
 * Classifies points, spheres and boxes against the planes of a convex volume, and prepares the
 * point set used for shadow fitting. The tests share one plane evaluation and one limited plane
 * count, and return at the first plane that settles the answer. The outside tests are
 * conservative: false means that no single plane separates the volume, which can still lie beyond
 * an edge where two planes meet. The masked variant passes its result on through a bit set, so a
 * caller can carry it from an enclosing volume to its contents.
 */
#include "render/core/frustum_tests.h"

#include <algorithm>

namespace {

// normal . p formed in double precision, rounded to f32, then d added in f32.
float plane_value(const view_frustum_plane& pl, const vector3& p) {
  double dot =
      double(pl.normal.x) * double(p.x) + double(pl.normal.y) * double(p.y) + double(pl.normal.z) * double(p.z);
  return static_cast<float>(dot) + pl.d;
}

// The limit keeps the loops within the slot array, and a negative count behaves like zero planes.
int plane_count(const view_frustum& f) { return std::clamp(f.plane_count, 0, VIEW_FRUSTUM_MAX_PLANES); }

vector3 box_corner(const bbox& box, int index) {
  vector3 corner;
  bbox_corner(corner, index, box.min, box.max);
  return corner;
}

// bbox_corner's corner, without the call: x from max for corners 0, 1, 4, 5; y for 0, 3, 4, 7;
// z for 4 to 7.
vector3 corner_of(const vector3& min, const vector3& max, int index) {
  // The numbering has to agree with bbox_corner, since the indices come from the frustum's slots:
  // 6 gives (min.x, min.y, max.z).
  const int c = index & 7, xy = c & 3;
  return vector3{xy <= 1 ? max.x : min.x, (xy == 0 || xy == 3) ? max.y : min.y, c >= 4 ? max.z : min.z};
}

}  // namespace

void view_frustum_slot_copy(view_frustum_plane& destination, const view_frustum_plane& source) {
  destination.normal = source.normal;
  destination.d = source.d;
  destination.nearest_corner = source.nearest_corner;
  destination.farthest_corner = source.farthest_corner;
}

bool view_frustum_sphere_outside(const vector3& centre, float radius, const view_frustum& f) {
  for (int i = 0; i < plane_count(f); ++i)
    if (radius < plane_value(f.planes[i], centre)) return true;
  return false;
}

bool view_frustum_box_outside(const bbox& box, const view_frustum& f) {
  for (int i = 0; i < plane_count(f); ++i) {
    const view_frustum_plane& pl = f.planes[i];
    // The nearest corner is the one furthest to the inside of the plane, so if it is not inside,
    // no part of the box is.
    if (plane_value(pl, box_corner(box, pl.nearest_corner)) >= 0.0f) return true;
  }
  return false;
}

bool view_frustum_sphere_box_outside(const bounding_volume& volume, const view_frustum& f) {
  if (view_frustum_sphere_outside(volume.centre, volume.radius, f)) return true;
  bbox box;
  bounding_volume_to_bbox(volume, box.min, box.max);
  return view_frustum_box_outside(box, f);
}

bool view_frustum_sphere_box_outside_masked(const bounding_volume& volume, const view_frustum& f, uint32_t& planes) {
  uint32_t open = planes & view_frustum_all_planes(f);
  // With no plane left to test, an enclosing box was already inside them all.
  if (open == 0) return false;
  const vector3 min = volume.centre - volume.half_extents;
  const vector3 max = volume.centre + volume.half_extents;
  uint32_t kept = open;
  while (open != 0) {
    // Takes the lowest set bit and then clears it: 101100 in binary gives slot 2 and leaves
    // 101000. The loop condition keeps zero out of the count, whose result would be undefined.
    const int i = __builtin_ctz(open);
    open &= open - 1;
    const view_frustum_plane& pl = f.planes[i];
    if (volume.radius < plane_value(pl, volume.centre)) return true;
    if (plane_value(pl, corner_of(min, max, pl.nearest_corner)) >= 0.0f) return true;
    // When even the farthest corner is inside, the whole box is, and the plane's bit can go.
    if (plane_value(pl, corner_of(min, max, pl.farthest_corner)) < 0.0f) kept &= ~(1u << i);
  }
  // Bits beyond the frustum's planes pass through unchanged: 0xFF with six planes, of which slot 4
  // was cleared, becomes 0xEF.
  planes = (planes & ~view_frustum_all_planes(f)) | kept;
  return false;
}

// Six planes give 0x3F and none gives 0.
uint32_t view_frustum_all_planes(const view_frustum& f) { return (1u << plane_count(f)) - 1u; }

bool view_frustum_contains_point(const vector3& p, const view_frustum& f) {
  // The negated comparison makes a NaN count as not contained.
  for (int i = 0; i < plane_count(f); ++i)
    if (!(plane_value(f.planes[i], p) < 0.0f)) return false;
  return true;
}

bool view_frustum_contains_sphere(const vector3& centre, float radius, const view_frustum& f) {
  for (int i = 0; i < plane_count(f); ++i)
    if (!(plane_value(f.planes[i], centre) < -radius)) return false;
  return true;
}

bool view_frustum_contains_box(const bbox& box, const view_frustum& f) {
  for (int i = 0; i < plane_count(f); ++i) {
    const view_frustum_plane& pl = f.planes[i];
    if (!(plane_value(pl, box_corner(box, pl.farthest_corner)) < 0.0f)) return false;
  }
  return true;
}

void shadow_point_cloud_init(shadow_point_cloud& cloud) {
  constexpr float FLOAT_MAX = 3.4028235e38f;
  cloud.count = 0;
  cloud.box.min = vector3{FLOAT_MAX, FLOAT_MAX, FLOAT_MAX};
  cloud.box.max = vector3{-FLOAT_MAX, -FLOAT_MAX, -FLOAT_MAX};
}

void shadow_point_cloud_to_local(shadow_point_cloud& cloud, const matrix33& orientation) {
  int count = std::clamp(cloud.count, 0, SHADOW_POINT_CLOUD_CAPACITY);
  // The points are turned in place, so a second call would turn them again.
  for (int i = 0; i < count; ++i) vector3_unrotate(cloud.points[i], orientation);
  // The old box is copied because the call below writes its result to cloud.box. The new box
  // encloses the turned box, not the points, and can be looser than they need.
  bbox old = cloud.box;
  bbox_to_local(cloud.box, orientation, vector3{}, old);
}
