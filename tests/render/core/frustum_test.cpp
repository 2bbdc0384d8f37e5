// Frustum geometry: camera frustums, the shadow caster volume, corners, the transform into
// another frame and the look-at matrix.
#include "render/core/frustum.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

::testing::AssertionResult plane_near(const view_frustum_plane& p, vector3 normal, float d, float tolerance = 1e-5f) {
  if (vector3_nearly_equal(p.normal, normal, tolerance) && std::fabs(p.d - d) <= tolerance) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << "plane (" << p.normal.x << ", " << p.normal.y << ", " << p.normal.z << "; "
                                       << p.d << "), expected (" << normal.x << ", " << normal.y << ", " << normal.z
                                       << "; " << d << ")";
}

bool inside(const view_frustum& f, const vector3& p) {
  for (int i = 0; i < f.plane_count; ++i) {
    if (vector3_dot(f.planes[i].normal, p) + f.planes[i].d > 1e-4f) return false;
  }
  return true;
}

// A 90 x 90 degree view from the origin along +z, near 1, far 10.
view_frustum square_view() {
  view_frustum f;
  view_frustum_build_fov(f, matrix33{}, vector3{}, 90.0f, 90.0f, 1.0f, 10.0f);
  return f;
}

const float H = std::sqrt(0.5f);

TEST(frustum, camera_frustums_have_their_planes_in_slot_order) {
  view_frustum f = square_view();
  ASSERT_EQ(f.plane_count, 6);
  EXPECT_TRUE(f.changed);
  EXPECT_TRUE(plane_near(f.planes[0], {-H, 0, -H}, 0, 1e-4f)) << "left";
  EXPECT_TRUE(plane_near(f.planes[1], {0, H, -H}, 0, 1e-4f)) << "top";
  EXPECT_TRUE(plane_near(f.planes[2], {H, 0, -H}, 0, 1e-4f)) << "right";
  EXPECT_TRUE(plane_near(f.planes[3], {0, -H, -H}, 0, 1e-4f)) << "bottom";
  EXPECT_TRUE(plane_near(f.planes[4], {0, 0, 1}, -10)) << "far";
  EXPECT_TRUE(plane_near(f.planes[5], {0, 0, -1}, 1)) << "near";
  // The corner indices come from the normal's signs: for -x, -z the nearest corner has max x, max z.
  int nearest, farthest;
  bbox_octant_corners(f.planes[0].normal, nearest, farthest);
  EXPECT_EQ(f.planes[0].nearest_corner, nearest);
  EXPECT_EQ(f.planes[0].farthest_corner, farthest);

  view_frustum ortho;
  view_frustum_build_ortho(ortho, {0, 0, 5}, matrix33{}, 1, 20, 4, 3);
  EXPECT_TRUE(plane_near(ortho.planes[0], {-1, 0, 0}, -4));
  EXPECT_TRUE(plane_near(ortho.planes[1], {0, 1, 0}, -3));
  EXPECT_TRUE(plane_near(ortho.planes[2], {1, 0, 0}, -4));
  EXPECT_TRUE(plane_near(ortho.planes[3], {0, -1, 0}, -3));
  EXPECT_TRUE(plane_near(ortho.planes[4], {0, 0, 1}, -25));
  EXPECT_TRUE(plane_near(ortho.planes[5], {0, 0, -1}, 6));

  // A perspective projection with m00 = m11 = m22 gives the same 90-degree side planes.
  matrix44 projection;
  projection.m[0][0] = projection.m[1][1] = projection.m[2][2] = 2.0f;
  view_frustum from_projection;
  view_frustum_build_perspective(from_projection, matrix33{}, vector3{}, projection, 1, 10);
  for (int i = 0; i < 6; ++i) EXPECT_TRUE(plane_near(from_projection.planes[i], f.planes[i].normal, f.planes[i].d));
}

TEST(frustum, corners_lie_on_the_far_and_near_planes) {
  matrix33 turned;
  matrix33_from_forward_up(turned, {1, 0.5f, 2}, {0, 1, 0});
  view_frustum f;
  view_frustum_build_fov(f, turned, {3, -2, 7}, 70.0f, 45.0f, 0.5f, 40.0f);
  vector3 apex;
  ASSERT_TRUE(view_frustum_corner(f, 0, apex));
  EXPECT_TRUE(vector3_nearly_equal(apex, {3, -2, 7}, 0));
  for (int corner = 1; corner <= 8; ++corner) {
    vector3 p;
    ASSERT_TRUE(view_frustum_corner(f, corner, p)) << corner;
    const view_frustum_plane& cap = f.planes[corner <= 4 ? VIEW_FRUSTUM_SLOT_FAR : VIEW_FRUSTUM_SLOT_NEAR];
    EXPECT_NEAR(vector3_dot(cap.normal, p) + cap.d, 0.0f, 1e-3f) << corner;
    // On both side planes of its pair.
    int pair = (corner - 1) % 4;
    for (int side : {pair, (pair + 1) % 4}) {
      EXPECT_NEAR(vector3_dot(f.planes[side].normal, p) + f.planes[side].d, 0.0f, 1e-3f) << corner << " " << side;
    }
  }
  vector3 untouched{9, 9, 9};
  EXPECT_FALSE(view_frustum_corner(f, 9, untouched));
  EXPECT_TRUE(vector3_nearly_equal(untouched, {9, 9, 9}, 0));

  vector3 min, max;
  view_frustum_bbox(square_view(), min, max);
  EXPECT_TRUE(vector3_nearly_equal(min, {-10, -10, 0}, 1e-3f));
  EXPECT_TRUE(vector3_nearly_equal(max, {10, 10, 10}, 1e-3f));
}

// A light straight behind the camera keeps only the far plane; its four edges become planes along
// the light, and the cap closes the volume behind the camera.
TEST(frustum, caster_volume_with_the_light_behind_the_camera) {
  view_frustum view = square_view();
  view_frustum volume;
  view_frustum_caster_volume(volume, view, {0, 0, -1}, 50.0f);
  ASSERT_EQ(volume.plane_count, 6);
  EXPECT_FALSE(volume.changed);
  EXPECT_TRUE(plane_near(volume.planes[0], {0, 0, 1}, -10)) << "the far plane";
  const vector3 sides[4] = {{0, 1, 0}, {1, 0, 0}, {0, -1, 0}, {-1, 0, 0}};  // top, right, bottom, left edges
  // tan(45 degrees) through the renderer's 0.017453 is 0.99997: the edges lie a little inside 10.
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(plane_near(volume.planes[1 + i], sides[i], -10, 1e-3f)) << i;
  EXPECT_TRUE(plane_near(volume.planes[5], {0, 0, -1}, -50)) << "the cap";
  EXPECT_TRUE(inside(volume, {0, 0, 5}));
  EXPECT_TRUE(inside(volume, {9, -9, -40})) << "behind the camera toward the light";
  EXPECT_FALSE(inside(volume, {0, 0, -60})) << "past the cap";
  EXPECT_FALSE(inside(volume, {11, 0, 5}));
}

TEST(frustum, caster_volume_keeps_a_face_parallel_to_the_light) {
  view_frustum view = square_view();
  view_frustum volume;
  view_frustum_caster_volume(volume, view, {0, 1, 0}, 30.0f);
  // Left, right, bottom and far face the light at a right angle or away; top is dropped.
  ASSERT_GE(volume.plane_count, 5);
  EXPECT_TRUE(plane_near(volume.planes[0], view.planes[0].normal, view.planes[0].d)) << "left is kept";
  EXPECT_TRUE(plane_near(volume.planes[1], view.planes[2].normal, view.planes[2].d));
  EXPECT_TRUE(plane_near(volume.planes[2], view.planes[3].normal, view.planes[3].d));
  EXPECT_TRUE(plane_near(volume.planes[3], view.planes[4].normal, view.planes[4].d));
  EXPECT_TRUE(plane_near(volume.planes[volume.plane_count - 1], {0, 1, 0}, -30));
  EXPECT_TRUE(inside(volume, {0, 25, 8})) << "above the view, toward the light";
  EXPECT_FALSE(inside(volume, {0, -9, -1}));
}

TEST(frustum, transformed_into_a_frame_and_back_gives_the_same_planes) {
  matrix33 camera;
  matrix33_from_forward_up(camera, {0.3f, -0.2f, 1}, {0, 1, 0});
  view_frustum f;
  view_frustum_build_fov(f, camera, {12, 3, -40}, 80, 50, 0.1f, 300);
  matrix33 box;
  matrix33_from_euler(box, 0.4f, -1.1f, 2.0f);
  const vector3 position{-7, 15, 22};

  view_frustum local, back;
  view_frustum_transform(f, local, box, position);
  matrix33 inverse;
  matrix33_transpose_to(inverse, box);
  view_frustum_transform(local, back, inverse, -vector3_unrotated(position, box));
  ASSERT_EQ(back.plane_count, f.plane_count);
  for (int i = 0; i < f.plane_count; ++i) {
    EXPECT_TRUE(plane_near(back.planes[i], f.planes[i].normal, f.planes[i].d, 1e-5f * 300)) << i;
    EXPECT_EQ(back.planes[i].nearest_corner, f.planes[i].nearest_corner) << i;
  }
  EXPECT_TRUE(vector3_nearly_equal(back.origin, f.origin, 1e-4f));
  // A point keeps its side of every plane in the box's frame.
  vector3 p{10, 2, 0};
  EXPECT_EQ(inside(f, p), inside(local, vector3_unrotated(p - position, box)));

  // Identity at the origin changes nothing.
  view_frustum same;
  view_frustum_transform(f, same, matrix33{}, vector3{});
  for (int i = 0; i < f.plane_count; ++i) EXPECT_TRUE(plane_near(same.planes[i], f.planes[i].normal, f.planes[i].d, 0));
}

TEST(frustum, look_at_rows) {
  struct look_case {
    vector3 eye, target;
    float rows[4][4];
  };
  const look_case cases[] = {
      {{0, 0, -10}, {0, 0, 0}, {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 10, 1}}},
      {{10, 0, 0}, {0, 0, 0}, {{0, 0, -1, 0}, {0, 1, 0, 0}, {1, 0, 0, 0}, {0, 0, 10, 1}}},
      {{5, 2, 3}, {5, 2, 9}, {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {-5, -2, -3, 1}}},
      {{1, 1, 1}, {1, 1, -4}, {{-1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, -1, 0}, {1, -1, 1, 1}}},
  };
  for (const look_case& c : cases) {
    matrix44 m;
    view_matrix_look_at(c.target, m, c.eye, {0, 1, 0});
    for (int r = 0; r < 4; ++r) {
      for (int col = 0; col < 4; ++col) EXPECT_NEAR(m.m[r][col], c.rows[r][col], 1e-5f) << r << "," << col;
    }
    // The eye lands at the view origin, the target straight ahead.
    vector4 t;
    vector4_transform(t, {c.target.x, c.target.y, c.target.z, 1}, m);
    EXPECT_NEAR(t.x, 0, 1e-5f);
    EXPECT_NEAR(t.y, 0, 1e-5f);
    EXPECT_GT(t.z, 0);
  }
}

}  // namespace

namespace {

TEST(frustum, a_plane_copy_takes_the_planes_and_makes_the_other_slots_fresh) {
  const view_frustum source = square_view();
  view_frustum copy;
  copy.origin = {3, 4, 5};
  copy.planes[7].normal = {1, 0, 0};
  copy.planes[7].d = 9.0f;
  copy.changed = true;
  view_frustum_copy_planes(copy, source);
  ASSERT_EQ(copy.plane_count, 6);
  for (int i = 0; i < 6; ++i) EXPECT_TRUE(plane_near(copy.planes[i], source.planes[i].normal, source.planes[i].d));
  for (int i = 6; i < VIEW_FRUSTUM_MAX_PLANES; ++i) EXPECT_TRUE(plane_near(copy.planes[i], {0, 0, 0}, 0.0f)) << i;
  EXPECT_FALSE(copy.changed);
  EXPECT_EQ(copy.origin.x, 3.0f);  // not written
}

}  // namespace
