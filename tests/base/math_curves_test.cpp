#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "base/curves.h"
#include "base/random.h"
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

namespace {

// The nearest-parameter search trying every sample, as it stood before its far segments were
// skipped: the faster search must give the same bits.
float closest_by_every_sample(const bezier_spline& spline, const vector3& p) {
  const float last = static_cast<float>(spline.count - 1), step = 1.0f / 16;
  const int samples = (spline.count - 1) * 16;
  float best = 0.0f, best_distance = vector3_distance_squared(bezier_spline_evaluate(spline, 0.0f), p);
  for (int k = 1; k <= samples; ++k) {
    const float d = vector3_distance_squared(bezier_spline_evaluate(spline, k * step), p);
    if (d < best_distance) {
      best_distance = d;
      best = k * step;
    }
  }
  float lo = float_max(0.0f, best - step), hi = float_min(last, best + step);
  for (int k = 0; k < 30; ++k) {
    const float a = lo + (hi - lo) / 3.0f, b = hi - (hi - lo) / 3.0f;
    if (vector3_distance_squared(bezier_spline_evaluate(spline, a), p) <
        vector3_distance_squared(bezier_spline_evaluate(spline, b), p))
      hi = b;
    else
      lo = a;
  }
  float t = 0.5f * (lo + hi);
  for (int k = 0; k < 4; ++k) {
    const vector3 offset = bezier_spline_evaluate(spline, t) - p;
    const vector3 d1 = bezier_spline_tangent(spline, t);
    const float slope = vector3_dot(d1, d1) + vector3_dot(offset, bezier_spline_curvature(spline, t));
    if (!(slope > 0.0f)) break;
    const float next = float_clamp(t - vector3_dot(offset, d1) / slope, 0.0f, last);
    if (vector3_distance_squared(bezier_spline_evaluate(spline, next), p) > vector3_length_squared(offset)) break;
    t = next;
  }
  const auto slope_at = [&](float u) {
    return vector3_dot(bezier_spline_evaluate(spline, u) - p, bezier_spline_tangent(spline, u));
  };
  if (best <= step && slope_at(0.0f) >= 0.0f && slope_at(t) > 0.0f) return 0.0f;
  if (best >= last - step && slope_at(last) <= 0.0f && slope_at(t) < 0.0f) return last;
  return t;
}

uint32_t bits(float f) {
  uint32_t b = 0;
  std::memcpy(&b, &f, sizeof b);
  return b;
}

}  // namespace

// Random curves (roads of up to a dozen nodes, tight hairpins that pass one place twice, pieces
// with a repeated node, far-off and enormous ones) and points on, beside and far from them.
TEST(math_curves, nearest_parameter_equals_the_search_over_every_sample) {
  mt_random_generator rng(20261220u);
  const auto in = [&](float lo, float hi) { return lo + (hi - lo) * mt_random_unit_float(rng); };
  struct shape {
    const char* name;
    float offset, spread, handle;
    int min_points, max_points;
  } shapes[] = {
      {"road", 0.0f, 400.0f, 40.0f, 2, 12},        {"hairpin", 0.0f, 3.0f, 30.0f, 2, 6},
      {"far away", 30000.0f, 200.0f, 20.0f, 2, 8}, {"enormous", 3e15f, 1e15f, 1e14f, 2, 4},
      {"tiny", 0.0f, 1e-3f, 1e-3f, 2, 5},
  };
  std::vector<vector3> points, outs, ins;
  for (const shape& sh : shapes) {
    for (int curve = 0; curve < 50; ++curve) {
      const int n = mt_random_int_range(rng, sh.min_points, sh.max_points);
      points.assign(n, {});
      outs.assign(n, {});
      ins.assign(n, {});
      for (int i = 0; i < n; ++i) {
        points[i] = {sh.offset + in(-sh.spread, sh.spread), in(-sh.spread, sh.spread) * 0.05f,
                     in(-sh.spread, sh.spread)};
        if (i > 0 && mt_random_int_range(rng, 0, 9) == 0) points[i] = points[i - 1];
        const vector3 h{in(-sh.handle, sh.handle), in(-1.0f, 1.0f), in(-sh.handle, sh.handle)};
        outs[i] = points[i] + h;
        ins[i] = points[i] - h;
      }
      bezier_spline s;
      bezier_spline_set(s, points.data(), outs.data(), ins.data(), n);
      for (int q = 0; q < 16; ++q) {
        vector3 p;
        const int kind = q % 4;
        if (kind == 0) p = bezier_spline_evaluate(s, in(0.0f, static_cast<float>(n - 1)));
        if (kind == 1)
          p = bezier_spline_evaluate(s, in(0.0f, static_cast<float>(n - 1))) + vector3{in(-8, 8), 0, in(-8, 8)};
        if (kind == 2) p = points[mt_random_int_range(rng, 0, n - 1)];
        if (kind == 3) p = {sh.offset + in(-3, 3) * sh.spread, in(-sh.spread, sh.spread), in(-3, 3) * sh.spread};
        if (kind == 0) {
          vector3 lo, hi;
          ASSERT_TRUE(bezier_spline_bounds(s, &lo, &hi));
          // A computed point may stray from the box by the rounding of its sums, far less than this.
          const float room = 1e-5f * std::max({std::fabs(lo.x), std::fabs(lo.z), std::fabs(hi.x), std::fabs(hi.z),
                                               std::fabs(lo.y), std::fabs(hi.y)}) +
                             1e-6f;
          EXPECT_TRUE(p.x >= lo.x - room && p.y >= lo.y - room && p.z >= lo.z - room && p.x <= hi.x + room &&
                      p.y <= hi.y + room && p.z <= hi.z + room)
              << sh.name << " curve " << curve << ": a curve point outside its bounds";
        }
        const float fast = bezier_spline_closest_parameter(s, p), full = closest_by_every_sample(s, p);
        ASSERT_EQ(bits(fast), bits(full))
            << sh.name << " curve " << curve << " query " << q << ": " << fast << " against " << full;
      }
    }
  }
  // Points that are not numbers and infinite ones take the search over every sample as well.
  const vector3 straight[3] = {{0, 0, 0}, {10, 0, 0}, {20, 0, 0}};
  bezier_spline line;
  bezier_spline_set(line, straight, straight, straight, 3);
  for (const vector3& p : {vector3{NAN, 0, 0}, vector3{INFINITY, 0, 0}, vector3{0, -INFINITY, 5}})
    EXPECT_EQ(bits(bezier_spline_closest_parameter(line, p)), bits(closest_by_every_sample(line, p)));
  // Bounds: none for a curve with a point that is not finite, or of no segment.
  const vector3 broken[2] = {{0, 0, 0}, {NAN, 0, 0}};
  bezier_spline bad, single;
  bezier_spline_set(bad, broken, broken, broken, 2);
  bezier_spline_set(single, straight, straight, straight, 1);
  vector3 lo, hi;
  EXPECT_FALSE(bezier_spline_bounds(bad, &lo, &hi));
  EXPECT_FALSE(bezier_spline_bounds(single, &lo, &hi));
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
