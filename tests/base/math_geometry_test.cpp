/*
 * Checks the box, plane, segment and polygon helpers against results worked out by hand. Several
 * tests loop over a table of cases, where an empty expected point belongs to a miss and is not
 * compared. Tests that share the MIN and MAX box rely on its half extents 1, 2 and 3 being
 * different, so that mixed-up axes change the result. A vec_near tolerance of 0.0f asks for exact
 * equality and is used where values should be copied or are exactly representable.
 */
#include <gtest/gtest.h>

#include "base/geometry.h"
#include "math_test_util.h"

namespace {

const vector3 MIN{-1, -2, -3};
const vector3 MAX{1, 2, 3};

// Exact comparison works because corners are picked from MIN and MAX rather than computed.
bool is_box_corner(const vector3& p) {
  return (p.x == MIN.x || p.x == MAX.x) && (p.y == MIN.y || p.y == MAX.y) && (p.z == MIN.z || p.z == MAX.z);
}

// 0 means the same corner, 1 two corners joined by a box edge, 3 opposite corners.
int differing_axes(const vector3& a, const vector3& b) { return (a.x != b.x) + (a.y != b.y) + (a.z != b.z); }

// Shoelace sum: positive for counter-clockwise points and negative for clockwise ones. The modulo
// closes the outline from the last point to the first, and n = 0 gives 0.
float polygon_area(int n, const vector2* p) {
  float area = 0.0f;
  for (int i = 0; i < n; ++i) area += p[i].x * p[(i + 1) % n].y - p[(i + 1) % n].x * p[i].y;
  return 0.5f * area;
}

}  // namespace

TEST(math_geometry, corner_order_and_octants) {
  vector3 a{0, 0, 0}, b{1, 2, 3};
  // Corners 0 to 3 go round the low z face from (max x, max y) through (max, min) and (min, min)
  // to (min, max). Adding 4 gives the same corner on the high z face.
  const vector3 expected[8] = {{1, 2, 0}, {1, 0, 0}, {0, 0, 0}, {0, 2, 0}, {1, 2, 3}, {1, 0, 3}, {0, 0, 3}, {0, 2, 3}};
  vector3 corners[8];
  bbox_corners(corners, a, b);
  for (int c = 0; c < 8; ++c) {
    EXPECT_TRUE(vec_near(corners[c], expected[c], 0.0f)) << c;
    vector3 one;
    bbox_corner(one, c, a, b);
    EXPECT_TRUE(vec_near(one, expected[c], 0.0f)) << c;
  }
  // For every sign pattern the two indices are the least and greatest corners along it.
  for (int signs = 0; signs < 8; ++signs) {
    // Bits 0, 1 and 2 pick the signs of x, y and z. For signs = 0, d is (-1, -0.5, -2): corner 4
    // at (1, 2, 3) scores -8, the least, and corner 2 at the origin scores 0, the greatest.
    vector3 d{signs & 1 ? 1.0f : -1.0f, signs & 2 ? 0.5f : -0.5f, signs & 4 ? 2.0f : -2.0f};
    int nearest, farthest;
    bbox_octant_corners(d, nearest, farthest);
    for (int c = 0; c < 8; ++c) {
      EXPECT_LE(vector3_dot(d, corners[nearest]), vector3_dot(d, corners[c]));
      EXPECT_GE(vector3_dot(d, corners[farthest]), vector3_dot(d, corners[c]));
    }
  }
}

TEST(math_geometry, silhouette_is_a_closed_outline_of_corners) {
  // The count depends on how many faces the eye is strictly outside of: none gives 0, one gives a
  // 4-corner face, two or three give 6. An eye at (1, 10, 0) is level with the x = 1 face, which
  // does not count, so only the top face is seen.
  struct {
    vector3 eye;
    int count;
  } cases[] = {{{0, 0, 0}, 0},   {{1, 2, 0}, 0},    {{0, 0, -10}, 4}, {{0, 10, 0}, 4},
               {{5, 0, -10}, 6}, {{5, 10, -10}, 6}, {{1, 10, 0}, 4}};
  for (auto& c : cases) {
    vector3 out[BBOX_SILHOUETTE_MAX];
    int n = bbox_silhouette(out, c.eye, MIN, MAX);
    ASSERT_EQ(n, c.count) << c.eye.x << " " << c.eye.y << " " << c.eye.z;
    for (int i = 0; i < n; ++i) {
      EXPECT_TRUE(is_box_corner(out[i]));
      // Neighbours in the outline, including last to first, must share a box edge.
      EXPECT_EQ(differing_axes(out[i], out[(i + 1) % n]), 1) << "outline step " << i;
      // No corner may appear twice, so the outline cannot cross itself at a corner.
      for (int j = i + 1; j < n; ++j) EXPECT_GT(differing_axes(out[i], out[j]), 0);
    }
  }
}

TEST(math_geometry, box_distances_and_sphere_tests) {
  bbox box{MIN, MAX};
  vector3 out;
  // The return value is a squared distance; a point inside comes back unchanged with 0.
  EXPECT_EQ(bbox_closest_point(out, MIN, MAX, {0.5f, 0, 0}), 0.0f);
  EXPECT_TRUE(vec_near(out, {0.5f, 0, 0}, 0.0f));
  // Clamping (4, 6, 0) gives (1, 2, 0), so the result is 3² + 4² = 25.
  EXPECT_FLOAT_EQ(bbox_closest_point(out, MIN, MAX, {4, 6, 0}), 25.0f);
  EXPECT_TRUE(vec_near(out, {1, 2, 0}, 0.0f));
  EXPECT_FLOAT_EQ(bbox_distance_squared(MIN, MAX, {0, 0, -5}), 4.0f);
  // Height is ignored: y = 100 adds nothing, and x is 3 beyond the box, giving 9.
  EXPECT_FLOAT_EQ(bbox_distance_squared_xz(MIN, MAX, {4, 100, 0}), 9.0f);
  // A radius equal to the distance still counts as within.
  EXPECT_TRUE(bbox_within_radius_xz(MIN, MAX, {4, 100, 0}, 3.0f));
  EXPECT_FALSE(bbox_within_radius_xz(MIN, MAX, {4, 100, 0}, 2.9f));
  EXPECT_TRUE(bbox_intersects_sphere(MIN, MAX, {0, 0, 5}, 2.0f));  // touching
  EXPECT_FALSE(bbox_intersects_sphere(MIN, MAX, {0, 0, 5}, 1.9f));
  EXPECT_TRUE(bbox_contains_point(box, MAX));
  EXPECT_FALSE(bbox_contains_point(box, {0, 2.001f, 0}));

  bbox other{{1, 0, 0}, {5, 5, 5}}, common;
  EXPECT_TRUE(bbox_overlap(box, other));  // touching at x = 1
  ASSERT_TRUE(bbox_intersection(common, box, other));
  EXPECT_TRUE(vec_near(common.min, {1, 0, 0}, 0.0f));
  EXPECT_TRUE(vec_near(common.max, {1, 2, 3}, 0.0f));
  EXPECT_FALSE(bbox_overlap(box, {{1.01f, 0, 0}, {5, 5, 5}}));

  bbox grown;
  // The empty state has to be set before growing, so that the first point added becomes both min
  // and max.
  bbox_set_empty(grown);
  bbox_add_point(grown, {1, 1, 1});
  EXPECT_TRUE(vec_near(grown.min, {1, 1, 1}, 0.0f));
  bbox_min_max_add_bbox(grown.min, grown.max, box);
  EXPECT_TRUE(vec_near(grown.min, MIN, 0.0f));
  // A sweep stretches each axis only toward the motion: y min goes from -2 to -5, z max from 3 to
  // 13, and x stays.
  bbox_sweep(grown, {0, -3, 10});
  EXPECT_TRUE(vec_near(grown.min, {-1, -5, -3}, 0.0f));
  EXPECT_TRUE(vec_near(grown.max, {1, 2, 13}, 0.0f));
}

TEST(math_geometry, cone_against_box) {
  const vector3 apex{0, 0, 0}, axis{0, 0, 1};
  // The cone is given by the cosine of its half angle. At 45 degrees about z, a point is inside
  // when its distance from the axis is at most its z.
  const float cos45 = std::sqrt(0.5f);
  // In the edge case the box's corners sit at x = ±10, far outside, yet (0, 4, 5) on its edge is
  // inside because 4 < 5. In the corner case the nearest approach to the axis is about 7.07, more
  // than the highest z of 6.
  struct {
    vector3 min, max;
    bool meets;
  } cases[] = {
      {{-1, -1, -1}, {1, 1, 1}, true},        // holds the apex
      {{-1, -1, 5}, {1, 1, 6}, true},         // on the axis
      {{-1, -1, -6}, {1, 1, -5}, false},      // behind
      {{-10, 4, 4}, {10, 6, 5}, true},        // only an edge lies inside the cone
      {{-10, 6, 4}, {10, 7, 5}, false},       // just outside the angle
      {{5, 5, 5.1f}, {6, 6, 6}, false},       // corner region outside
      {{-2, -2, 1.5f}, {-1.5f, 2, 2}, true},  // a corner inside
  };
  for (auto& c : cases)
    EXPECT_EQ(bbox_intersects_cone(c.min, c.max, apex, axis, cos45), c.meets)
        << c.min.x << " " << c.min.y << " " << c.min.z;
}

TEST(math_geometry, box_transforms_enclose_the_turned_box) {
  matrix33 quarter;
  matrix33_rotation_y(quarter, PI_2);
  vector3 out_min, out_max;
  bbox_transform_min_max(out_min, out_max, {0, 0, 0}, {1, 2, 3}, quarter, {10, 0, 0});
  // x -> -z, z -> x under a quarter turn about y.
  EXPECT_TRUE(vec_near(out_min, {10, 0, -1}));
  // The x range 0..1 becomes z -1..0, and the z range 0..3 becomes x 0..3, shifted by 10.
  EXPECT_TRUE(vec_near(out_max, {13, 2, 0}));

  matrix33 turn = matrix33_make_euler(0.3f, 0.5f, 0.9f);
  bbox box{MIN, MAX}, world;
  bbox_transform(world, box, turn, {1, 2, 3});
  vector3 corners[8];
  bbox_corners(corners, MIN, MAX);
  // Reference result: start with inverted limits and grow them over all eight turned corners,
  // giving the tightest enclosing box.
  vector3 tight_min{1e9f, 1e9f, 1e9f}, tight_max{-1e9f, -1e9f, -1e9f};
  for (const vector3& c : corners) bbox_add_point_min_max(tight_min, tight_max, vector3_to_world(c, {1, 2, 3}, turn));
  EXPECT_TRUE(vec_near(world.min, tight_min, 1e-4f));
  EXPECT_TRUE(vec_near(world.max, tight_max, 1e-4f));

  // Back into the frame: the world box of an axis-aligned turn returns exactly.
  bbox local;
  bbox_transform(world, box, quarter, {5, 6, 7});
  // This round trip is exact only because a quarter turn maps axes onto axes. At other angles each
  // conversion encloses a tilted box, and the result would come back larger.
  bbox_to_local(local, quarter, {5, 6, 7}, world);
  EXPECT_TRUE(vec_near(local.min, MIN));
  EXPECT_TRUE(vec_near(local.max, MAX));
  // Turning about a pivot keeps the pivot where it is.
  bbox point_box{{2, 2, 2}, {2, 2, 2}}, turned;
  bbox_transform_about_point(turned, point_box, turn, {2, 2, 2});
  EXPECT_TRUE(vec_near(turned.min, {2, 2, 2}));
  vector3 centre, extents;
  bbox_center_extents_world(centre, extents, box, quarter, {0, 0, 0});
  // The half extents (1, 2, 3) have x and z exchanged by the quarter turn.
  EXPECT_TRUE(vec_near(extents, {3, 2, 1}));
}

TEST(math_geometry, bbox16_rounds_outward) {
  bbox16 b;
  // One step is 1/16. 0.03 is 0.48 steps, so its min rounds down to 0 and its max up to 1; -0.03
  // gives -1 and 0. 5000 would need 80000 steps and is held at the 16-bit limit.
  bbox16_from_min_max(b, {0.03f, -0.03f, 1.0f}, {0.03f, -0.03f, 5000.0f});
  EXPECT_EQ(b.min[0], 0);
  EXPECT_EQ(b.min[1], -1);
  EXPECT_EQ(b.min[2], 16);
  EXPECT_EQ(b.max[0], 1);
  EXPECT_EQ(b.max[1], 0);
  EXPECT_EQ(b.max[2], 32767);  // limited to 16 bits
  vector3 mn, mx;
  bbox16_to_min_max(b, mn, mx);
  EXPECT_TRUE(vec_near(mn, {0, -0.0625f, 1}, 0.0f));
  // Rounding outward means the unpacked box still encloses the original point along x.
  EXPECT_LE(mn.x, 0.03f);
  EXPECT_GE(mx.x, 0.03f);

  bbox16 a, c, d;
  bbox16_from_min_max(a, {0, 0, 0}, {1, 1, 1});
  bbox16_from_min_max(c, {1, 0, 0}, {2, 1, 1});
  EXPECT_FALSE(bbox16_overlap(a, c));  // touching is not overlap
  // 0.99 is 15.84 steps and rounds down to 15, below the 16 where the first box ends, so the two
  // now overlap.
  bbox16_from_min_max(c, {0.99f, 0, 0}, {2, 1, 1});
  EXPECT_TRUE(bbox16_overlap(a, c));
  bbox16_copy(d, a);
  // Grows the copy in place; x = 2 becomes 32 steps.
  bbox16_add(d, c);
  EXPECT_EQ(d.min[0], 0);
  EXPECT_EQ(d.max[0], 32);
}

TEST(math_geometry, oriented_boxes) {
  obb a, b;
  a.half_extents = {1, 1, 1};
  b.half_extents = {1, 1, 1};
  matrix33_rotation_z(b.orientation, PI / 4);
  // B's corner reaches sqrt(2) toward A along x.
  struct {
    // The reaches add up to 1 + 1.414 = 2.414, which lies between the 2.3 and 2.5 cases.
    float dx;
    bool overlap;
  } cases[] = {{0.0f, true}, {2.3f, true}, {2.5f, false}, {-2.5f, false}};
  for (auto& c : cases) {
    b.centre = {c.dx, 0, 0};
    EXPECT_EQ(obb_overlap(a, b), c.overlap) << c.dx;
    // Swapping the boxes must not change the answer, and neither must passing the unturned one as
    // a plain min and max box.
    EXPECT_EQ(obb_overlap(b, a), c.overlap) << c.dx;
    EXPECT_EQ(obb_box_overlap(b, {{-1, -1, -1}, {1, 1, 1}}), c.overlap) << c.dx;
  }
  // Two thin crossing bars separated only along the cross product of their long edges.
  vector3 long_x{5, 0.1f, 0.1f}, long_z{0.1f, 0.1f, 5};
  matrix33 diagonal;
  matrix33_from_axis_angle(diagonal, {0, 0, 1}, PI / 4);
  // Along y the first bar reaches 0.1 and the second, its square section turned by 45 degrees,
  // about 0.141. An offset of 0.5 exceeds their sum of 0.241, and 0.1 does not.
  EXPECT_TRUE(obb_separated_relative(long_x, long_z, diagonal, {0, 0.5f, 0}));
  EXPECT_FALSE(obb_separated_relative(long_x, long_z, diagonal, {0, 0.1f, 0}));

  matrix33 turn;
  matrix33_rotation_y(turn, PI_2);
  // Relative to the frame the point is (0, 0, -2.5). Since local x points along world -z, that is
  // local x = 2.5, within 0..3. The next point is 2.5 along world x, which is local z, and that
  // range ends at 1.
  EXPECT_TRUE(obb_contains_point({10, 0, -2.5f}, {10, 0, 0}, turn, {0, -1, 0}, {3, 1, 1}));
  EXPECT_FALSE(obb_contains_point({12.5f, 0, 0}, {10, 0, 0}, turn, {0, -1, 0}, {3, 1, 1}));
  // The rectangles share only the point (1, 1), which counts as overlap here, unlike for
  // bbox16_overlap.
  EXPECT_TRUE(rect_overlap_xz({0, 0, 1, 1}, {1, 1, 2, 2}));
  EXPECT_FALSE(rect_overlap_xz({0, 0, 1, 1}, {1.1f, 0, 2, 2}));
}

TEST(math_geometry, planes_and_crossings) {
  plane p;
  // The normal follows the cross product of the edges to the second and third points: z cross x
  // gives +y. Reversing the point order would flip it.
  ASSERT_TRUE(plane_from_points(p, {0, 2, 0}, {0, 2, 1}, {1, 2, 0}));
  EXPECT_TRUE(vec_near(p.normal, {0, 1, 0}));
  // d is minus the dot product of the normal with a point of the plane, so (5, 7, 5) is 7 - 2 = 5
  // above it.
  EXPECT_FLOAT_EQ(p.d, -2.0f);
  EXPECT_FLOAT_EQ(vector3_distance_to_plane({5, 7, 5}, p), 5.0f);
  // Points on one line define no normal, so the plane is refused.
  EXPECT_FALSE(plane_from_points(p, {0, 0, 0}, {1, 1, 1}, {2, 2, 2}));

  // The plane seen from a frame holds the points that the frame sees on it.
  plane world, local;
  plane_from_normal_point(world, vector3_normalized({1, 2, 3}), {4, 5, 6});
  matrix33 frame = matrix33_make_euler(0.2f, 0.4f, -1.0f);
  vector3 origin{-3, 1, 8};
  plane_transform(local, world, frame, origin);
  // A cross product with the normal is perpendicular to it, so adding it to a point of the plane
  // stays on the plane.
  vector3 on_plane = vector3{4, 5, 6} + vector3_cross(world.normal, {0, 1, 0});
  // Converts the point in place, so the check below sees frame coordinates.
  vector3_to_local(on_plane, origin, frame);
  EXPECT_NEAR(vector3_distance_to_plane(on_plane, local), 0.0f, 1e-4f);

  // Touching counts at either end. A segment lying in the plane has no single crossing and reports
  // its start, while a parallel one above it misses.
  struct {
    vector3 a, b;
    bool meets;
    vector3 point;
  } cases[] = {{{1, 0, 1}, {1, 4, 1}, true, {1, 2, 1}},
               {{1, 0, 1}, {1, 1.9f, 1}, false, {}},
               {{0, 3, 0}, {5, 3, 0}, false, {}},
               {{0, 2, 0}, {5, 2, 0}, true, {0, 2, 0}},
               {{0, 4, 0}, {0, 2, 0}, true, {0, 2, 0}}};
  plane_from_normal_point(p, {0, 1, 0}, {0, 2, 0});
  for (auto& c : cases) {
    vector3 out;
    EXPECT_EQ(segment_plane_intersect(out, c.a, c.b, p), c.meets);
    if (c.meets) {
      EXPECT_TRUE(vec_near(out, c.point));
    }
  }

  view_frustum f;
  // Nonzero values first, so the checks show that init really clears them.
  f.plane_count = 6;
  f.origin = {1, 2, 3};
  view_frustum_init(f);
  EXPECT_EQ(f.plane_count, 0);
  EXPECT_TRUE(vec_near(f.origin, {0, 0, 0}, 0.0f));
  view_params params;
  view_params_reset(params);
  EXPECT_EQ(params.value[0], 10.0f);
  EXPECT_EQ(params.value[1], 1.6f);
  EXPECT_EQ(params.value[3], 0.1f);
}

TEST(math_geometry, closest_points_on_segments_and_rays) {
  struct {
    vector3 p;
    float along;
    vector3 closest;
  } cases[] = {{{2, 5, 0}, 2.0f, {2, 0, 0}}, {{-3, 1, 0}, 0.0f, {0, 0, 0}}, {{9, -1, 0}, 4.0f, {4, 0, 0}}};
  for (auto& c : cases) {
    vector3 out;
    // Returns the length along the segment, clamped to 0..4, while the function below yields the
    // fraction: 2 along is t = 0.5.
    EXPECT_FLOAT_EQ(segment_closest_point(out, c.p, {0, 0, 0}, {4, 0, 0}), c.along);
    EXPECT_TRUE(vec_near(out, c.closest));
    float t;
    EXPECT_FLOAT_EQ(point_segment_distance_squared_t(t, c.p, {0, 0, 0}, {4, 0, 0}),
                    vector3_distance_squared(c.p, c.closest));
    EXPECT_FLOAT_EQ(t, c.along / 4.0f);
  }
  vector3 out;
  // Both ends coincide, so there is no direction to measure along; the result is that point at
  // length 0.
  EXPECT_EQ(segment_closest_point(out, {5, 5, 5}, {1, 1, 1}, {1, 1, 1}), 0.0f);
  EXPECT_TRUE(vec_near(out, {1, 1, 1}, 0.0f));
  float t;
  EXPECT_FLOAT_EQ(point_segment_distance_squared_t(t, {1, 1, 3}, {1, 1, 1}, {1, 1, 1}), 4.0f);
  // For a segment of no length this function reports the middle, t = 0.5, unlike the length of 0
  // above.
  EXPECT_EQ(t, 0.5f);
  // The radius is inclusive: a distance of 15 passes and 15.1 fails.
  EXPECT_TRUE(segment_point_test(out, {0, 0, 0}, {100, 0, 0}, {50, 15, 0}, 15.0f));
  EXPECT_FALSE(segment_point_test(out, {0, 0, 0}, {100, 0, 0}, {50, 15.1f, 0}, 15.0f));

  EXPECT_FLOAT_EQ(ray_closest_point(out, {3, 4, 0}, {0, 0, 0}, {1, 0, 0}), 3.0f);
  // A ray is clamped at its origin only, so a point behind it maps to the origin.
  EXPECT_FLOAT_EQ(ray_closest_point(out, {-3, 4, 0}, {0, 0, 0}, {1, 0, 0}), 0.0f);
  EXPECT_TRUE(vec_near(out, {0, 0, 0}, 0.0f));

  vector2 flat;
  // The point comes last here, unlike in the 3D form. The nearest point is the end (2, 0), and 1²
  // + 4² = 17 is squared.
  EXPECT_FLOAT_EQ(segment_closest_point_2d(flat, {0, 0}, {2, 0}, {3, 4}), 17.0f);
  EXPECT_EQ(flat.x, 2.0f);
  vector2 same = vector2_closest_point_on_segment({1, 1}, {0, 0}, {0, 0});
  EXPECT_EQ(same.x, 0.0f);
}

TEST(math_geometry, segment_against_sphere) {
  const vector3 centre{0, 0, 10};
  // The sphere spans z from 8 to 12 on its axis. A segment starting inside reports its own start
  // rather than an exit point.
  struct {
    vector3 a, b;
    bool meets;
    vector3 point;
  } cases[] = {
      {{0, 0, 0}, {0, 0, 20}, true, {0, 0, 8}},  // through: entry point
      {{0, 1, 9}, {0, 0, 30}, true, {0, 1, 9}},  // starts inside
      {{0, 0, 9}, {0, 0, 9}, true, {0, 0, 9}},   // zero length inside
      {{0, 0, 0}, {0, 0, 0}, false, {}},         // zero length outside
      {{0, 0, 0}, {0, 0, 7.9f}, false, {}},      // stops short
      {{0, 0, 20}, {0, 0, 30}, false, {}},       // sphere behind
      {{0, 2.5f, 0}, {0, 2.5f, 20}, false, {}},  // passes beside
      {{0, 0, 0}, {0, 0, 8}, true, {0, 0, 8}},   // ends on the surface
  };
  for (auto& c : cases) {
    vector3 out;
    EXPECT_EQ(segment_sphere_intersect(out, c.a, c.b, centre, 2.0f), c.meets) << c.a.z << " " << c.b.z;
    if (c.meets) {
      EXPECT_TRUE(vec_near(out, c.point, 1e-4f));
    }
  }
}

TEST(math_geometry, segment_against_cylinder_and_box) {
  // Axis along y, centre at origin, length 4 (y in [-2, 2]), radius 1.
  const vector3 centre{0, 0, 0}, axis{0, 1, 0};
  // A hit reports where the segment enters, or its start when that is already inside. The radius
  // and the cap planes limit separately: x = 1.5 misses although it crosses both caps.
  struct {
    vector3 a, b;
    bool hit;
    vector3 point;
  } cylinder_cases[] = {
      {{-5, 0, 0}, {5, 0, 0}, true, {-1, 0, 0}},      // through the side
      {{0, 5, 0}, {0, -5, 0}, true, {0, 2, 0}},       // through the top cap
      {{0.2f, 1, 0}, {5, 1, 0}, true, {0.2f, 1, 0}},  // starts inside
      {{-5, 3, 0}, {5, 3, 0}, false, {}},             // above the cap
      {{-5, 0, 1.5f}, {5, 0, 1.5f}, false, {}},       // beside
      {{-5, 0, 0}, {-2, 0, 0}, false, {}},            // stops short
      {{1.5f, -5, 0}, {1.5f, 5, 0}, false, {}},       // parallel, outside the radius
      {{0, 0, 0}, {0, 0, 0}, true, {0, 0, 0}},        // zero length inside
  };
  for (auto& c : cylinder_cases) {
    vector3 out;
    EXPECT_EQ(segment_cylinder_hit(c.a, c.b, centre, axis, 4.0f, 1.0f, out), c.hit) << c.a.x << " " << c.a.y;
    if (c.hit) {
      EXPECT_TRUE(vec_near(out, c.point, 1e-5f));
    }
  }

  bbox box{MIN, MAX};
  struct {
    vector3 a, b;
    bool meets;
    vector3 first, last;
  } box_cases[] = {
      {{-5, 0, 0}, {5, 0, 0}, true, {-1, 0, 0}, {1, 0, 0}},
      {{0, 0, 0}, {0, 10, 0}, true, {0, 0, 0}, {0, 2, 0}},
      {{-5, 3, 0}, {5, 3, 0}, false, {}, {}},
      {{-5, 0, 0}, {-1.5f, 0, 0}, false, {}, {}},
      {{0.5f, 0.5f, 0.5f}, {0.5f, 0.5f, 0.5f}, true, {0.5f, 0.5f, 0.5f}, {0.5f, 0.5f, 0.5f}},
      {{5, 5, 5}, {5, 5, 5}, false, {}, {}},
  };
  // A flat box (no height) is still met by a segment crossing it.
  vector3 first;
  // The box has no thickness in y, so entry and exit fall on the same point and that must still
  // count as a hit. The segment ending at y = 0.1 stops before it.
  EXPECT_TRUE(segment_intersects_box({0, 5, 0}, {0, -5, 0}, {-1, 0, -1}, {1, 0, 1}, first));
  EXPECT_TRUE(vec_near(first, {0, 0, 0}));
  EXPECT_FALSE(segment_intersects_box({0, 5, 0}, {0, 0.1f, 0}, {-1, 0, -1}, {1, 0, 1}, first));
  for (auto& c : box_cases) {
    // segment_clip_box shortens the segment in place, so it works on copies and leaves the table
    // intact.
    vector3 start = c.a, end = c.b;
    EXPECT_EQ(segment_intersects_box(c.a, c.b, MIN, MAX, first), c.meets);
    EXPECT_EQ(segment_clip_box(box, start, end), c.meets);
    if (!c.meets) continue;
    EXPECT_TRUE(vec_near(first, c.first));
    EXPECT_TRUE(vec_near(start, c.first));
    // The clipped end is the exit point: the segment from the origin to y = 10 is cut at y = 2.
    EXPECT_TRUE(vec_near(end, c.last));
  }
}

TEST(math_geometry, polygon_clip_triangulate_contain) {
  const vector2 square[4] = {{0, 0}, {2, 0}, {2, 2}, {0, 2}};
  const vector2 offset[4] = {{1, 1}, {3, 1}, {3, 3}, {1, 3}};
  // The same square wound clockwise; the overlap must not depend on the winding of the clip
  // polygon.
  const vector2 offset_cw[4] = {{1, 1}, {1, 3}, {3, 3}, {3, 1}};
  const vector2 far_square[4] = {{10, 10}, {11, 10}, {11, 11}, {10, 11}};
  vector2 out[16];
  int n = polygon_clip_convex(4, square, 4, offset, out, 16);
  EXPECT_EQ(n, 4);
  // The overlap is the square from (1, 1) to (2, 2). The absolute value leaves the winding of the
  // result open.
  EXPECT_NEAR(std::fabs(polygon_area(n, out)), 1.0f, 1e-5f);
  n = polygon_clip_convex(4, square, 4, offset_cw, out, 16);
  EXPECT_NEAR(std::fabs(polygon_area(n, out)), 1.0f, 1e-5f);
  EXPECT_EQ(polygon_clip_convex(4, square, 4, far_square, out, 16), 0);
  // Sharing only an edge leaves nothing of area.
  const vector2 neighbour[4] = {{2, 0}, {4, 0}, {4, 2}, {2, 2}};
  n = polygon_clip_convex(4, square, 4, neighbour, out, 16);
  // Either no points or a degenerate polygon without area is accepted.
  EXPECT_NEAR(n > 0 ? polygon_area(n, out) : 0.0f, 0.0f, 1e-4f);
  // The four result points do not fit into two, which gives -1, distinct from the 0 that means no
  // overlap.
  EXPECT_EQ(polygon_clip_convex(4, square, 4, offset, out, 2), -1);
  // Two points do not make a polygon, so the result is empty.
  EXPECT_EQ(polygon_clip_convex(2, square, 4, offset, out, 16), 0);

  // An L shape in the x-z plane: 6 points, 4 triangles covering its area of 3.
  const vector3 l_shape[6] = {{0, 1, 0}, {2, 1, 0}, {2, 1, 1}, {1, 1, 1}, {1, 1, 2}, {0, 1, 2}};
  // Triangulating n points gives n - 2 triangles, so six points need 4 * 3 = 12 indices.
  int indices[12];
  int triangles = polygon_triangulate(6, l_shape, indices);
  ASSERT_EQ(triangles, 4);
  float total = 0.0f;
  for (int k = 0; k < triangles; ++k) {
    const vector3& a = l_shape[indices[k * 3]];
    const vector3& b = l_shape[indices[k * 3 + 1]];
    const vector3& c = l_shape[indices[k * 3 + 2]];
    vector3 normal = vector3_cross(b - a, c - a);
    // The outline's first three points give a normal of (0, -2, 0), so every triangle must point
    // toward -y as well.
    EXPECT_LT(normal.y, 0.0f);  // same winding as the outline
    total += 0.5f * vector3_length(normal);
  }
  // The cross product's length is twice a triangle's area. With one shared winding, the right
  // total means that the triangles neither overlap nor spill into the notch.
  EXPECT_NEAR(total, 3.0f, 1e-5f);
  const vector3 line[3] = {{0, 0, 0}, {1, 1, 1}, {2, 2, 2}};
  // Points on one line enclose nothing, so no triangle is produced.
  EXPECT_EQ(polygon_triangulate(3, line, indices), 0);
  EXPECT_EQ(polygon_triangulate(2, l_shape, indices), 0);

  const vector2 l_flat[6] = {{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}};
  EXPECT_TRUE(polygon_contains_point(6, l_flat, {0.5f, 1.5f}));
  EXPECT_TRUE(polygon_contains_point(6, l_flat, {1.5f, 0.5f}));
  // This point is in the notch: inside the bounding square but outside the L.
  EXPECT_FALSE(polygon_contains_point(6, l_flat, {1.5f, 1.5f}));
  EXPECT_FALSE(polygon_contains_point(6, l_flat, {-0.5f, 0.5f}));
  // The unit square: one edge crossed inside, none to the right, two to the left; a point on the
  // lower edge is in, one on the upper edge is out.
  const vector2 unit[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  EXPECT_TRUE(polygon_contains_point(4, unit, {0.5f, 0.5f}));
  EXPECT_FALSE(polygon_contains_point(4, unit, {1.5f, 0.5f}));
  EXPECT_FALSE(polygon_contains_point(4, unit, {-0.5f, 0.5f}));
  EXPECT_TRUE(polygon_contains_point(4, unit, {0.5f, 0.0f}));
  // With this half-open rule, a square stacked on top would claim (0.5, 1) as its lower edge, so a
  // point on the shared edge belongs to exactly one of the two.
  EXPECT_FALSE(polygon_contains_point(4, unit, {0.5f, 1.0f}));
}
