#include <gtest/gtest.h>

#include "base/curves.h"
#include "math_test_util.h"

namespace {

const vector3 POINTS[5] = {{0, 0, 0}, {1, 2, 0}, {3, 1, 1}, {4, 4, 2}, {6, 0, 0}};

}  // namespace

TEST(math_curves, cardinal_end_rules_and_interpolation) {
  cardinal_spline s;
  cardinal_spline_set(s, POINTS, 5, 0.3f);
  struct {
    float t;
    vector3 expected;
  } cases[] = {{-1.0f, POINTS[1]}, {0.0f, POINTS[1]}, {0.99f, POINTS[1]}, {1.0f, POINTS[1]},
               {2.0f, POINTS[2]},  {3.0f, POINTS[3]}, {10.0f, POINTS[3]}, {NAN, POINTS[1]}};
  for (auto& c : cases) EXPECT_TRUE(vec_near(cardinal_spline_evaluate(s, c.t), c.expected)) << c.t;
  // Continuous across the segment joint, and the tangent matches the slope.
  EXPECT_TRUE(vec_near(cardinal_spline_evaluate(s, 1.9999f), cardinal_spline_evaluate(s, 2.0001f), 1e-3f));
  vector3 slope = (cardinal_spline_evaluate(s, 1.501f) - cardinal_spline_evaluate(s, 1.499f)) * (1.0f / 0.002f);
  EXPECT_TRUE(vec_near(cardinal_spline_tangent(s, 1.5f), slope, 2e-2f));
  // The tangent at a point is (1 - tension) (next - previous) / 2.
  EXPECT_TRUE(vec_near(cardinal_spline_tangent(s, 2.0f), (POINTS[3] - POINTS[1]) * 0.35f));

  cardinal_spline few;
  cardinal_spline_set(few, POINTS, 3);
  EXPECT_TRUE(vec_near(cardinal_spline_evaluate(few, 1.5f), {0, 0, 0}, 0.0f));
  EXPECT_TRUE(vec_near(cardinal_spline_tangent(few, 1.5f), {0, 0, 0}, 0.0f));
  cardinal_spline empty;
  EXPECT_TRUE(vec_near(cardinal_spline_evaluate(empty, 1.5f), {0, 0, 0}, 0.0f));
}

TEST(math_curves, catmull_rom_is_tension_zero) {
  const vector3 line[4] = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}};
  catmull_rom_spline s;
  catmull_rom_spline_init(s, line, 4);
  // Evenly spaced points on a line are walked at constant speed over t in 1..2.
  EXPECT_TRUE(vec_near(catmull_rom_spline_evaluate(s, 1.25f), {1.25f, 0, 0}));
  EXPECT_TRUE(vec_near(catmull_rom_spline_tangent(s, 1.7f), {1, 0, 0}));

  cardinal_spline loose, tight;
  cardinal_spline_set(loose, POINTS, 5, 0.0f);
  cardinal_spline_set(tight, POINTS, 5, 0.4f);
  catmull_rom_spline_init(s, POINTS, 5);
  EXPECT_TRUE(vec_near(catmull_rom_spline_evaluate(s, 2.4f), cardinal_spline_evaluate(loose, 2.4f)));
  EXPECT_FALSE(vec_near(cardinal_spline_evaluate(tight, 2.4f), cardinal_spline_evaluate(loose, 2.4f), 1e-3f));

  // The 2D forms: the same curve on (x, y); Catmull-Rom ignores the spline's tension.
  vector2 flat[5];
  for (int i = 0; i < 5; ++i) flat[i] = {POINTS[i].x, POINTS[i].y};
  cardinal_spline flat_loose, flat_tight;
  cardinal_spline_set(flat_loose, flat, 5, 0.0f);
  cardinal_spline_set(flat_tight, flat, 5, 0.4f);
  vector2 a = cardinal_spline_evaluate_2d(flat_loose, 2.4f), b = catmull_rom_spline_evaluate_2d(flat_tight, 2.4f);
  vector3 solid = cardinal_spline_evaluate(loose, 2.4f);
  EXPECT_NEAR(a.x, solid.x, 1e-5f);
  EXPECT_NEAR(a.y, solid.y, 1e-5f);
  EXPECT_NEAR(b.x, a.x, 1e-5f);
  EXPECT_NEAR(b.y, a.y, 1e-5f);
}

TEST(math_curves, bezier_evaluation_derivatives_and_split) {
  const vector3 points[3] = {{0, 0, 0}, {3, 0, 0}, {3, 3, 0}};
  const vector3 out_handles[3] = {{1, 1, 0}, {4, 1, 0}, {}};
  const vector3 in_handles[3] = {{}, {2, -1, 0}, {3, 2, 0}};
  bezier_spline s;
  bezier_spline_set(s, points, out_handles, in_handles, 3);
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(vec_near(bezier_spline_evaluate(s, static_cast<float>(i)), points[i]));
  EXPECT_TRUE(vec_near(bezier_spline_evaluate(s, -2.0f), points[0]));
  EXPECT_TRUE(vec_near(bezier_spline_evaluate(s, 7.0f), points[2]));
  // End tangents are three times the handle offsets.
  EXPECT_TRUE(vec_near(bezier_spline_tangent(s, 0.0f), (out_handles[0] - points[0]) * 3.0f));
  EXPECT_TRUE(vec_near(bezier_spline_tangent(s, 1.0f), (out_handles[1] - points[1]) * 3.0f));
  EXPECT_TRUE(vec_near(bezier_spline_tangent(s, 0.999999f), (points[1] - in_handles[1]) * 3.0f, 1e-3f));
  // Second derivative against differences of the first.
  vector3 change = (bezier_spline_tangent(s, 1.301f) - bezier_spline_tangent(s, 1.299f)) * (1.0f / 0.002f);
  EXPECT_TRUE(vec_near(bezier_spline_curvature(s, 1.3f), change, 1e-2f));

  // A straight segment with handles at thirds runs at constant speed.
  const vector3 line[2] = {{0, 0, 0}, {9, 0, 0}};
  const vector3 line_out[2] = {{3, 0, 0}, {}};
  const vector3 line_in[2] = {{}, {6, 0, 0}};
  bezier_spline straight;
  bezier_spline_set(straight, line, line_out, line_in, 2);
  EXPECT_NEAR(bezier_spline_length(straight, 0.0f, 1.0f, 1), 9.0f, 1e-5f);
  EXPECT_NEAR(bezier_spline_length(straight, 0.25f, 0.75f, 8), 4.5f, 1e-4f);
  EXPECT_NEAR(bezier_spline_closest_parameter(straight, {3.6f, 5, 0}), 0.4f, 1e-4f);
  EXPECT_NEAR(bezier_spline_closest_parameter(straight, {-4, 0, 0}), 0.0f, 1e-4f);
  EXPECT_NEAR(bezier_spline_closest_parameter(s, bezier_spline_evaluate(s, 1.37f)), 1.37f, 1e-3f);

  vector3 left[4], right[4];
  bezier_spline_split(s, 0.3f, left, right);
  EXPECT_TRUE(vec_near(left[3], bezier_spline_evaluate(s, 0.3f)));
  EXPECT_TRUE(vec_near(right[0], left[3], 0.0f));
  bezier_spline left_curve;
  const vector3 left_points[2] = {left[0], left[3]};
  const vector3 left_out[2] = {left[1], {}};
  const vector3 left_in[2] = {{}, left[2]};
  bezier_spline_set(left_curve, left_points, left_out, left_in, 2);
  EXPECT_TRUE(vec_near(bezier_spline_evaluate(left_curve, 0.5f), bezier_spline_evaluate(s, 0.15f)));

  bezier_spline_clear(s);
  EXPECT_EQ(s.count, 0);
  EXPECT_TRUE(vec_near(bezier_spline_evaluate(s, 0.5f), {0, 0, 0}, 0.0f));
  EXPECT_TRUE(vec_near(bezier_spline_tangent(s, 0.5f), {0, 0, 0}, 0.0f));
}

// A point that lies behind a curve's start (or past its end) is nearest to that end itself: the
// parameter is exactly 0 (or the last), never a hair inside, since followers tell "on this curve"
// from "before or after it" by the open interval. The road piece has its handles at uneven
// distances (a road's node tangents), and its trimmed copy is what a rounded corner leaves of it.
TEST(math_curves, a_point_beyond_an_end_is_nearest_to_that_end_exactly) {
  const vector3 road[2] = {{125, 10, -110}, {75, 10, -110}};
  const vector3 road_out[2] = {{101.4f, 10, -110}, {}};
  const vector3 road_in[2] = {{}, {99.7f, 10, -110}};
  bezier_spline full;
  bezier_spline_set(full, road, road_out, road_in, 2);
  vector3 left[4], right[4];
  bezier_spline_split(full, 0.1f, left, right);
  const vector3 trimmed_points[2] = {right[0], right[3]};
  const vector3 trimmed_out[2] = {right[1], {}};
  const vector3 trimmed_in[2] = {{}, right[2]};
  bezier_spline trimmed;
  bezier_spline_set(trimmed, trimmed_points, trimmed_out, trimmed_in, 2);
  const vector3 after_points[2] = {{0x1.cc0efep+6f, 10, -110}, {75, 10, -110}};
  const vector3 after_out[2] = {{0x1.977eb8p+6f, 10, -110}, {}};
  const vector3 after_in[2] = {{}, {0x1.63cdcap+6f, 10, -110}};
  bezier_spline after_corner;
  bezier_spline_set(after_corner, after_points, after_out, after_in, 2);
  const vector3 corner[2] = {{0, 0, 0}, {10, 0, 10}};
  const vector3 corner_out[2] = {{0, 0, 5}, {}};
  const vector3 corner_in[2] = {{}, {5, 0, 10}};
  bezier_spline bend;
  bezier_spline_set(bend, corner, corner_out, corner_in, 2);
  struct {
    const char* name;
    const bezier_spline* curve;
    vector3 point;
    float expected;
  } cases[] = {
      {"behind a road piece, beside it", &full, {128.96f, 10.9f, -113.9f}, 0.0f},
      {"behind a trimmed road piece, to one side", &trimmed, {123.96f, 10.9f, -113.9f}, 0.0f},
      {"behind a rounded corner's straight", &after_corner, {0x1.efd9a6p+6f, 0x1.3fca4ep+3f, -0x1.c798eep+6f}, 0.0f},
      {"behind a trimmed road piece, far to one side", &trimmed, {122.9f, 10.9f, -101.8f}, 0.0f},
      {"past a trimmed road piece's end", &trimmed, {70.0f, 10.0f, -108.0f}, 1.0f},
      {"behind a bend's start", &bend, {1.0f, 0.0f, -3.0f}, 0.0f},
      {"past a bend's end", &bend, {14.0f, 0.0f, 11.0f}, 1.0f},
  };
  for (const auto& c : cases) EXPECT_EQ(bezier_spline_closest_parameter(*c.curve, c.point), c.expected) << c.name;
}

TEST(math_curves, two_bone_ik) {
  const vector3 hip{0, 0, 0}, knee{1, 1, 0}, foot{2, 0, 0};
  const float l1 = std::sqrt(2.0f), l2 = std::sqrt(2.0f);
  vector3 k2, f2;

  // Out of reach: laid straight toward the target.
  two_bone_ik_solve(hip, knee, foot, {0, 0, 10}, 0.0f, k2, f2);
  EXPECT_TRUE(vec_near(k2, {0, 0, l1}));
  EXPECT_TRUE(vec_near(f2, {0, 0, l1 + l2}));

  struct {
    vector3 target;
    float twist;
    vector3 bend_side;  // the knee lies on this side of the hip-target line
  } cases[] = {{{2, 0, 0}, 0.0f, {0, 1, 0}},
               {{1.5f, 0, 0}, 0.0f, {0, 1, 0}},
               {{1.5f, 0, 0}, PI, {0, -1, 0}},
               {{1.5f, 0, 0}, PI_2, {0, 0, 1}},
               {{0, 1.2f, 1}, 0.0f, {}}};
  for (auto& c : cases) {
    two_bone_ik_solve(hip, knee, foot, c.target, c.twist, k2, f2);
    EXPECT_TRUE(vec_near(f2, c.target));
    EXPECT_NEAR(vector3_distance(k2, hip), l1, 1e-5f);
    EXPECT_NEAR(vector3_distance(f2, k2), l2, 1e-5f);
    if (!vector3_is_zero(c.bend_side)) {
      EXPECT_GT(vector3_dot(k2, c.bend_side), 0.1f) << c.twist;
    }
  }

  // A straight chain still bends (toward some perpendicular) and keeps its lengths.
  two_bone_ik_solve(hip, {1, 0, 0}, {2, 0, 0}, {1, 0, 0}, 0.0f, k2, f2);
  EXPECT_NEAR(vector3_distance(k2, hip), 1.0f, 1e-5f);
  EXPECT_NEAR(vector3_distance(f2, k2), 1.0f, 1e-5f);
  EXPECT_TRUE(vec_near(f2, {1, 0, 0}));

  // A target on the hip leaves the chain as it was.
  two_bone_ik_solve(hip, knee, foot, hip, 0.0f, k2, f2);
  EXPECT_TRUE(vec_near(k2, knee, 0.0f));
  EXPECT_TRUE(vec_near(f2, foot, 0.0f));
}
