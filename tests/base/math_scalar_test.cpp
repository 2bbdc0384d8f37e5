/*
 * Checks the scalar helpers, mostly with small tables of inputs and expected results that one loop
 * runs through. The tables favour the edges: ties in rounding, empty ranges, inputs outside 0..1
 * and angles that cross 2 pi. The damped approach is instead stepped frame by frame, with value
 * and velocity carried from call to call.
 */
#include <gtest/gtest.h>

#include "base/math_scalar.h"

TEST(math_scalar, rounding_halves_away_from_zero) {
  // 0.49999997f catches rounding by adding 0.5 and truncating: the float sum rounds up to 1.0 and
  // would give 1 instead of 0.
  struct {
    float x;
    int expected;
  } cases[] = {{0.5f, 1}, {-0.5f, -1}, {1.49f, 1}, {2.5f, 3}, {-2.5f, -3}, {0.49999997f, 0}, {-1.2f, -1}};
  for (auto& c : cases) EXPECT_EQ(float_round(c.x), c.expected) << c.x;
  EXPECT_EQ(float_round_unsigned(0.5f), 1u);
  EXPECT_EQ(float_round_unsigned(1.4f), 1u);
  // Negative values and NaN give 0 and large ones saturate; a plain cast of these three inputs to
  // unsigned would be undefined.
  EXPECT_EQ(float_round_unsigned(-3.0f), 0u);
  EXPECT_EQ(float_round_unsigned(1e20f), 0xffffffffu);
  EXPECT_EQ(float_round_unsigned(NAN), 0u);
}

TEST(math_scalar, inverse_lerp_and_remap) {
  // t = (x - a) / (b - a), which also works for a falling range: (5 - 10) / (0 - 10) = 0.5. An
  // empty range gives 0 instead of dividing by zero.
  struct {
    float x, a, b;
    bool clamp;
    float t;
  } cases[] = {{5, 0, 10, false, 0.5f}, {15, 0, 10, false, 1.5f}, {15, 0, 10, true, 1.0f}, {-5, 0, 10, true, 0.0f},
               {5, 10, 0, false, 0.5f}, {3, 2, 2, false, 0.0f},   {3, 2, 2, true, 0.0f}};
  for (auto& c : cases) {
    EXPECT_FLOAT_EQ(float_inverse_lerp(c.x, c.a, c.b, c.clamp), c.t) << c.x << " in " << c.a << ".." << c.b;
    EXPECT_FLOAT_EQ(float_remap(c.x, c.a, c.b, 100.0f, 200.0f, c.clamp), 100.0f + 100.0f * c.t);
  }
}

TEST(math_scalar, comparisons_and_signs) {
  EXPECT_FALSE(float_nearly_equal(1.0f, 1.5f, 0.5f));  // strict
  EXPECT_TRUE(float_nearly_equal(1.0f, 1.25f, 0.5f));
  EXPECT_TRUE(float_greater_equal_tolerance(0.95f, 1.0f, 0.1f));
  EXPECT_FALSE(float_greater_equal_tolerance(0.85f, 1.0f, 0.1f));
  EXPECT_EQ(float_sign(-0.001f), -1.0f);
  EXPECT_EQ(float_sign(0.0f), 1.0f);
  EXPECT_EQ(float_atan2_safe(0.0f, 0.0f), 0.0f);
  EXPECT_FLOAT_EQ(float_atan2_safe(1.0f, 0.0f), PI_2);
  // The input is just above 1, as rounding in a dot product can produce, where a plain arc cosine
  // gives NaN.
  EXPECT_FALSE(std::isnan(float_acos(1.0000001f)));
  float v = 7.0f;
  float_clamp_in_place(v, 0.0f, 5.0f);
  EXPECT_EQ(v, 5.0f);
}

TEST(math_scalar, angle_wrap_difference_and_lerp) {
  struct {
    float angle, base, expected;
  } wraps[] = {{7.0f, 0.0f, 7.0f - PI2}, {-1.0f, 0.0f, PI2 - 1.0f}, {4.0f, -PI, 4.0f - PI2}, {0.5f, 0.0f, 0.5f}};
  for (auto& w : wraps) EXPECT_NEAR(angle_wrap(w.angle, w.base), w.expected, 1e-5f) << w.angle;
  // Every result lies in the half-open range and matches the input modulo 2 pi.
  for (float a = -20.0f; a < 20.0f; a += 0.37f) {
    float d = angle_difference(a, 0.3f);
    EXPECT_GE(d, -PI);
    EXPECT_LT(d, PI);
    // Cosine alone cannot tell d from -d, so the sine is compared too.
    EXPECT_NEAR(std::cos(d), std::cos(a - 0.3f), 1e-4f);
    EXPECT_NEAR(std::sin(d), std::sin(a - 0.3f), 1e-4f);
  }
  EXPECT_NEAR(angle_difference(0.1f, PI2 - 0.1f), 0.2f, 1e-5f);
  // The short way from 6.0 to 0.5 crosses 2 pi.
  EXPECT_NEAR(angle_lerp(6.0f, 0.5f, 0.5f), angle_wrap(6.0f + 0.5f * (0.5f + PI2 - 6.0f), 0.0f), 1e-5f);
  // The result is about 0.108; the long way round would give 3.25.
  EXPECT_LT(angle_lerp(6.0f, 0.5f, 0.5f), 0.5f);
}

TEST(math_scalar, ease_kinds) {
  // At 0.25 the first half gives 2 * 0.25^2 = 0.125, at 0.75 the second gives 1 - 2 * 0.25^2 =
  // 0.875. t is clamped to 0..1 first, even for the unknown kind 99.
  struct {
    int kind;
    float t, expected;
  } cases[] = {{EASE_IN_OUT, 0.25f, 0.125f}, {EASE_IN_OUT, 0.5f, 0.5f}, {EASE_IN_OUT, 0.75f, 0.875f},
               {EASE_IN_OUT, 1.5f, 1.0f},    {EASE_IN, 0.5f, 0.25f},    {EASE_OUT, 0.5f, 0.75f},
               {EASE_LINEAR, 0.3f, 0.3f},    {99, -1.0f, 0.0f}};
  for (auto& c : cases) EXPECT_FLOAT_EQ(float_ease(c.t, c.kind), c.expected) << c.kind << " " << c.t;
}

TEST(math_scalar, approach_damped_limits_speed_brakes_and_stops) {
  // Far away: moves at the speed limit.
  float value = 0.0f, velocity = 0.0f;
  float_approach_damped(value, velocity, 100.0f, 10.0f, 5.0f, 0.1f, 0.001f, 0.0f);
  EXPECT_NEAR(value, 1.0f, 1e-5f);
  EXPECT_NEAR(velocity, 10.0f, 1e-5f);

  // Inside the damping distance the speed stays under the braking curve, and it settles
  // exactly on the target without overshooting.
  value = 0.0f;
  velocity = 0.0f;
  for (int frame = 0; frame < 300; ++frame) {
    // The braking limit depends on the distance left at the start of the step, so value is saved
    // before the call changes it.
    float before = value;
    float_approach_damped(value, velocity, 10.0f, 10.0f, 5.0f, 1.0f / 30.0f, 0.001f, 0.0f);
    EXPECT_GE(value, before);
    EXPECT_LE(value, 10.0f);
    float remaining = 10.0f - before;
    if (remaining < 5.0f) {
      EXPECT_LE(velocity, 10.0f * std::sqrt(remaining / 5.0f) + 1e-4f);
    }
  }
  EXPECT_EQ(value, 10.0f);
  EXPECT_EQ(velocity, 0.0f);

  // A velocity pointing away is braked first when an initial deceleration is given.
  value = 0.0f;
  velocity = -5.0f;
  float_approach_damped(value, velocity, 10.0f, 10.0f, 5.0f, 0.1f, 0.001f, 50.0f);
  // Matches eight sub-steps of 0.0125 s that first cut the speed by 0.625 and then move;
  // continuous braking would give -0.25.
  EXPECT_NEAR(value, -0.21875f, 1e-5f);
  EXPECT_EQ(velocity, 0.0f);
  value = 0.0f;
  velocity = -5.0f;
  float_approach_damped(value, velocity, 10.0f, 10.0f, 5.0f, 0.1f, 0.001f, 0.0f);
  EXPECT_GT(value, 0.0f);
}

TEST(math_scalar, srgb_to_linear_both_pieces) {
  EXPECT_FLOAT_EQ(srgb_to_linear(0.04045f), 0.04045f / 12.92f);
  EXPECT_FLOAT_EQ(srgb_to_linear(1.0f), 1.0f);
  EXPECT_NEAR(srgb_to_linear(0.5f), 0.214041f, 1e-5f);
  EXPECT_FLOAT_EQ(srgb_to_linear(0.0f), 0.0f);
}
