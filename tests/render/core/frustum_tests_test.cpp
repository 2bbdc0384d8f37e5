// Point, sphere and box tests against a frustum: the exact comparison on each side of a plane,
// the corner indices, the empty frustum, and the shadow point cloud.
#include "render/core/frustum_tests.h"

#include <gtest/gtest.h>

#include "render/core/frustum.h"

namespace {

// One plane: outside where x > 10.
view_frustum wall() {
  view_frustum f;
  view_frustum_init(f);
  view_frustum_set_plane(f, 0, plane{vector3{1, 0, 0}, -10.0f});
  f.plane_count = 1;
  return f;
}

// The box [-5, 5]^3 as six planes.
view_frustum cube() {
  view_frustum f;
  view_frustum_init(f);
  const vector3 normals[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
  for (int i = 0; i < 6; ++i) view_frustum_set_plane(f, i, plane{normals[i], -5.0f});
  f.plane_count = 6;
  return f;
}

bbox box(float min_x, float max_x) { return bbox{vector3{min_x, -1, -1}, vector3{max_x, 1, 1}}; }

TEST(frustum_tests, the_comparison_on_a_plane_decides_each_test) {
  view_frustum f = wall();
  // A sphere touching the plane from outside (radius = distance) is not outside.
  EXPECT_FALSE(view_frustum_sphere_outside(vector3{12, 0, 0}, 2.0f, f));
  EXPECT_TRUE(view_frustum_sphere_outside(vector3{12, 0, 0}, 1.9f, f));
  // A box whose nearest corner lies on the plane is outside; one just inside is not.
  EXPECT_TRUE(view_frustum_box_outside(box(10, 12), f));
  EXPECT_FALSE(view_frustum_box_outside(box(9.99f, 12), f));
  // A box whose farthest corner lies on the plane is not contained.
  EXPECT_FALSE(view_frustum_contains_box(box(0, 10), f));
  EXPECT_TRUE(view_frustum_contains_box(box(0, 9.99f), f));
  // A point on the plane is not contained; a sphere must stay clear by its radius.
  EXPECT_FALSE(view_frustum_contains_point(vector3{10, 5, 5}, f));
  EXPECT_TRUE(view_frustum_contains_point(vector3{9.99f, 5, 5}, f));
  EXPECT_FALSE(view_frustum_contains_sphere(vector3{8, 0, 0}, 2.0f, f));
  EXPECT_TRUE(view_frustum_contains_sphere(vector3{8, 0, 0}, 1.9f, f));
}

TEST(frustum_tests, corner_indices_pick_the_deciding_corner_on_every_plane) {
  view_frustum f = cube();
  struct row {
    bbox b;
    bool outside;
    bool contained;
  };
  const row rows[] = {
      {bbox{{-1, -1, -1}, {1, 1, 1}}, false, true},   {bbox{{4, 4, 4}, {6, 6, 6}}, false, false},
      {bbox{{-7, 0, 0}, {-5, 1, 1}}, true, false},    {bbox{{0, 0, 5}, {1, 1, 6}}, true, false},
      {bbox{{-5, -5, -5}, {5, 5, 5}}, false, false},  {bbox{{-9, -9, -9}, {9, 9, 9}}, false, false},
      {bbox{{0, -8, 0}, {1, -5.5f, 1}}, true, false},
  };
  for (const row& r : rows) {
    EXPECT_EQ(view_frustum_box_outside(r.b, f), r.outside) << r.b.min.x << " " << r.b.min.y << " " << r.b.min.z;
    EXPECT_EQ(view_frustum_contains_box(r.b, f), r.contained) << r.b.min.x << " " << r.b.min.y << " " << r.b.min.z;
  }
}

TEST(frustum_tests, the_sphere_box_test_spends_the_box_test_only_on_spheres_not_outside) {
  view_frustum f = wall();
  bounding_volume v;
  // The sphere reaches inside, the box starts on the plane: outside by the box.
  v.centre = vector3{11, 0, 0};
  v.half_extents = vector3{1, 1, 1};
  v.radius = 5.0f;
  EXPECT_TRUE(view_frustum_sphere_box_outside(v, f));
  // A sphere wholly outside decides without the box (whose half extents reach inside).
  v.centre = vector3{20, 0, 0};
  v.half_extents = vector3{15, 1, 1};
  v.radius = 1.0f;
  EXPECT_TRUE(view_frustum_sphere_box_outside(v, f));
  v.centre = vector3{9, 0, 0};
  v.half_extents = vector3{0.5f, 0.5f, 0.5f};
  v.radius = 0.9f;
  EXPECT_FALSE(view_frustum_sphere_box_outside(v, f));
}

TEST(frustum_tests, a_frustum_of_no_planes_contains_everything_and_excludes_nothing) {
  view_frustum f;
  view_frustum_init(f);
  f.plane_count = 0;
  bbox b{vector3{-1e30f, -1e30f, -1e30f}, vector3{1e30f, 1e30f, 1e30f}};
  EXPECT_TRUE(view_frustum_contains_point(vector3{1e30f, 0, 0}, f));
  EXPECT_TRUE(view_frustum_contains_sphere(vector3{}, 1e30f, f));
  EXPECT_TRUE(view_frustum_contains_box(b, f));
  EXPECT_FALSE(view_frustum_sphere_outside(vector3{}, 1.0f, f));
  EXPECT_FALSE(view_frustum_box_outside(b, f));
}

TEST(frustum_tests, slot_copy_takes_the_plane_and_its_corners) {
  view_frustum f = cube();
  view_frustum_plane copy;
  view_frustum_slot_copy(copy, f.planes[3]);
  EXPECT_EQ(copy.normal.y, -1.0f);
  EXPECT_EQ(copy.d, -5.0f);
  EXPECT_EQ(copy.nearest_corner, f.planes[3].nearest_corner);
  EXPECT_EQ(copy.farthest_corner, f.planes[3].farthest_corner);
}

TEST(frustum_tests, the_shadow_point_cloud_starts_empty_and_turns_into_a_frame) {
  shadow_point_cloud cloud;
  cloud.count = 5;
  shadow_point_cloud_init(cloud);
  EXPECT_EQ(cloud.count, 0);
  EXPECT_EQ(cloud.box.min.x, 3.4028235e38f);
  EXPECT_EQ(cloud.box.max.z, -3.4028235e38f);

  // A frame turned 90 degrees about y: its right axis is world -z, its forward world +x.
  matrix33 m;
  m.right = vector3{0, 0, -1};
  m.up = vector3{0, 1, 0};
  m.forward = vector3{1, 0, 0};
  cloud.points[0] = vector3{1, 2, 3};
  cloud.count = 1;
  cloud.box = bbox{vector3{0, 0, 0}, vector3{1, 2, 3}};
  shadow_point_cloud_to_local(cloud, m);
  EXPECT_FLOAT_EQ(cloud.points[0].x, -3.0f);
  EXPECT_FLOAT_EQ(cloud.points[0].y, 2.0f);
  EXPECT_FLOAT_EQ(cloud.points[0].z, 1.0f);
  EXPECT_FLOAT_EQ(cloud.box.min.x, -3.0f);
  EXPECT_FLOAT_EQ(cloud.box.max.x, 0.0f);
  EXPECT_FLOAT_EQ(cloud.box.max.z, 1.0f);
}

}  // namespace
