#pragma once
// Containment tests of points, spheres and boxes against a `view_frustum`, walking its planes in
// slot order and stopping at the first plane that decides. A box costs one dot product per plane
// through the nearest and farthest corner indices the frustum builder stored. Dot products are
// formed in double precision and rounded to f32 before d is added, so every caller gets the same
// answer for the same floats. A frustum of zero planes contains everything and excludes nothing.
//
// The shadow point cloud is the set of points the shadow-map fitting bounds.

#include <cstdint>

#include "base/geometry.h"
#include "render/resources/scene_entity.h"

// Copies normal, d and the two corner indices of a plane slot.
void view_frustum_slot_copy(view_frustum_plane& destination, const view_frustum_plane& source);

// True when for some plane radius < normal . centre + d (a sphere touching a plane from outside
// is not outside).
bool view_frustum_sphere_outside(const vector3& centre, float radius, const view_frustum& f);
// True when for some plane the box's nearest corner c gives normal . c + d >= 0.
bool view_frustum_box_outside(const bbox& box, const view_frustum& f);
// The sphere test first; the box test (centre -/+ half extents) only for a sphere not outside.
bool view_frustum_sphere_box_outside(const bounding_volume& volume, const view_frustum& f);

// `view_frustum_sphere_box_outside` over the planes whose bits are set in `planes` (bit i for slot
// i). The bit of each plane that holds the box entirely (farthest corner inside) is cleared, so
// that what lies inside the box need not be tested against it again. The bits are left as they
// are when the volume is outside.
bool view_frustum_sphere_box_outside_masked(const bounding_volume& volume, const view_frustum& f, uint32_t& planes);
// The bits of every plane of the frustum.
uint32_t view_frustum_all_planes(const view_frustum& f);

// True when normal . p + d < 0 for every plane (a point on a plane is not contained).
bool view_frustum_contains_point(const vector3& p, const view_frustum& f);
// True when normal . centre + d < -radius for every plane.
bool view_frustum_contains_sphere(const vector3& centre, float radius, const view_frustum& f);
// True when the box's farthest corner c gives normal . c + d < 0 for every plane.
bool view_frustum_contains_box(const bbox& box, const view_frustum& f);

constexpr int SHADOW_POINT_CLOUD_CAPACITY = 256;
struct shadow_point_cloud {
  vector3 points[SHADOW_POINT_CLOUD_CAPACITY];
  int32_t count = 0;
  bbox box;
};
// Count 0 and an inverted box (+/-3.4028235e38) that any point replaces.
void shadow_point_cloud_init(shadow_point_cloud& cloud);
// Every point turned into the orientation's frame (times its transpose), and the box replaced by
// the box of the old box in that frame.
void shadow_point_cloud_to_local(shadow_point_cloud& cloud, const matrix33& orientation);
