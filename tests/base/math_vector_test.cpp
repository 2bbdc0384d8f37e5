/*
 * Checks the vector functions: normalising with a fallback, rotations, angles, distances and
 * random directions. Expected values are worked out by hand or come from a second function that
 * must agree, such as the general rotation about an axis for the x, y and z rotations. The random
 * test seeds the generator first and then checks ranges and an average, not single values.
 */
#include <gtest/gtest.h>

#include "base/random.h"
#include "base/vector.h"
#include "math_test_util.h"

TEST(math_vector, zero_test_is_strict_per_component) {
  // The limit of 1e-7 applies to components, not to the length: two components of 9.9e-8 have a
  // length of 1.4e-7 and still count as zero.
  struct {
    vector3 v;
    bool zero;
  } cases[] = {{{0, 0, 0}, true},
               {{9.9e-8f, -9.9e-8f, 0}, true},
               {{1e-7f, 0, 0}, false},
               {{0, 0, -2e-7f}, false},
               {{0, 1, 0}, false}};
  for (auto& c : cases) EXPECT_EQ(vector3_is_zero(c.v), c.zero) << c.v.x << " " << c.v.y << " " << c.v.z;
}

TEST(math_vector, safe_normalising_gives_unit_x_below_threshold) {
  // Below the threshold the result is unit x with a returned length of 0, which lets a caller
  // detect the fallback. The xz variants drop y first, so (0, -2, 0) is a normal vector for the
  // full version but falls back here.
  struct {
    vector3 v;
    vector3 unit;
    float length;
    vector3 unit_xz;
    float length_xz;
  } cases[] = {
      {{0, 0, 0}, {1, 0, 0}, 0.0f, {1, 0, 0}, 0.0f},
      {{5e-8f, 5e-8f, 5e-8f}, {1, 0, 0}, 0.0f, {1, 0, 0}, 0.0f},
      {{3, 4, 0}, {0.6f, 0.8f, 0}, 5.0f, {1, 0, 0}, 3.0f},
      {{3, 7, 4}, vector3{3, 7, 4} * (1.0f / std::sqrt(74.0f)), std::sqrt(74.0f), {0.6f, 0, 0.8f}, 5.0f},
      {{0, -2, 0}, {0, -1, 0}, 2.0f, {1, 0, 0}, 0.0f},
  };
  for (auto& c : cases) {
    // The normalising calls work in place, so v is reset from the table before the next variant.
    vector3 v = c.v;
    EXPECT_FLOAT_EQ(vector3_normalize_safe_length(v), c.length);
    EXPECT_TRUE(vec_near(v, c.unit));
    EXPECT_TRUE(vec_near(vector3_normalized_safe(c.v), c.unit));
    v = c.v;
    vector3_normalize_safe(v);
    EXPECT_TRUE(vec_near(v, c.unit));
    v = c.v;
    EXPECT_FLOAT_EQ(vector3_normalize_xz_safe_length(v), c.length_xz);
    EXPECT_TRUE(vec_near(v, c.unit_xz));
    EXPECT_TRUE(vec_near(vector3_normalized_xz_safe(c.v), c.unit_xz));
  }
  vector3 out;
  EXPECT_FLOAT_EQ(vector3_direction_between(out, {1, 2, 3}, {1, 2, 3}), 0.0f);
  EXPECT_TRUE(vec_near(out, {1, 0, 0}));
  // The direction runs from the second point to the first: (3, 0, 4) / 5.
  EXPECT_FLOAT_EQ(vector3_direction_between(out, {4, 2, 3}, {1, 2, -1}), 5.0f);
  EXPECT_TRUE(vec_near(out, {0.6f, 0, 0.8f}));
  vector2 flat{0, 0};
  EXPECT_EQ(vector2_normalize_safe_length(flat), 0.0f);
  EXPECT_EQ(flat.x, 1.0f);
}

TEST(math_vector, axis_rotations_agree_with_rotation_about_axis) {
  const vector3 samples[] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, -2, 3}};
  const float angles[] = {0.3f, -1.2f, PI_2, 3.0f};
  const vector3 axes[] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  void (*rotate[])(vector3&, float) = {vector3_rotate_x, vector3_rotate_y, vector3_rotate_z};
  for (int k = 0; k < 3; ++k)
    for (const vector3& s : samples)
      for (float a : angles) {
        vector3 by_axis = s, by_general = s;
        rotate[k](by_axis, a);
        // The factor 4 checks that the axis need not have unit length.
        vector3_rotate_about_axis(by_general, axes[k] * 4.0f, a);
        EXPECT_TRUE(vec_near(by_axis, by_general)) << "axis " << k << " angle " << a;
      }
  // y: x' = x cos a + z sin a, z' = z cos a - x sin a.
  vector3 v{0, 0, 1};
  vector3_rotate_y(v, PI_2);
  EXPECT_TRUE(vec_near(v, {1, 0, 0}));
  vector3 unchanged{1, 2, 3};
  // A zero axis defines no rotation, so the vector must come back exactly unchanged.
  vector3_rotate_about_axis(unchanged, {0, 0, 0}, 1.0f);
  EXPECT_TRUE(vec_near(unchanged, {1, 2, 3}, 0.0f));
}

TEST(math_vector, angles_and_turns_between_directions) {
  EXPECT_NEAR(vector3_signed_angle({1, 0, 0}, {0, 0, -1}, {0, 1, 0}), PI_2, 1e-6f);
  EXPECT_NEAR(vector3_signed_angle({1, 0, 0}, {0, 0, 1}, {0, 1, 0}), -PI_2, 1e-6f);
  // Turning a by its signed angle about the axis lands on b's direction.
  vector3 a{1, 0, 0.3f}, b{-0.5f, 0, 0.7f};
  vector3 turned = a;
  vector3_rotate_about_axis(turned, {0, 1, 0}, vector3_signed_angle(a, b, {0, 1, 0}));
  // a and b differ in length and the turn keeps a's, so only the directions can be compared.
  EXPECT_TRUE(vec_near(vector3_normalized_xz(turned), vector3_normalized_xz(b)));
  EXPECT_NEAR(vector3_heading_difference({0, 0, 1}, {1, 0, 0}), PI_2, 1e-6f);
  // Height is ignored, so y = 5 has no effect. The z of 0.001 shifts the heading by about 0.001,
  // hence the wide tolerance.
  EXPECT_NEAR(vector3_heading_difference({0, 0, 1}, {-1, 5, 0.001f}), -PI_2, 1e-2f);

  vector3 out;
  // The last argument is a fraction of the angle, not radians: half of a quarter turn is 45
  // degrees.
  vector3_rotate_toward(out, {1, 0, 0}, {0, 1, 0}, 0.5f);
  EXPECT_TRUE(vec_near(out, {std::sqrt(0.5f), std::sqrt(0.5f), 0}));
  // Opposite directions share no unique plane to turn in, so the start direction is returned
  // unchanged.
  vector3_rotate_toward(out, {1, 0, 0}, {-3, 0, 0}, 0.5f);
  EXPECT_TRUE(vec_near(out, {1, 0, 0}, 0.0f));
  vector3_rotate_about_point(out, {2, 0, 0}, PI, {1, 0, 0}, {0, 1, 0});
  EXPECT_TRUE(vec_near(out, {0, 0, 0}));
  EXPECT_NEAR(vector3_dot_to_point({1, 0, 0}, {1, 1, 1}, {1, 1, 4}), 0.0f, 1e-6f);
  EXPECT_TRUE(vec_near(vector3_project_on_plane({1, 2, 3}, {0, 1, 0}), {1, 0, 3}));
}

TEST(math_vector, distances_and_predicates) {
  EXPECT_TRUE(vector3_within_distance({0, 0, 0}, {3, 4, 0}, 5.0f));  // inclusive
  EXPECT_FALSE(vector3_within_distance({0, 0, 0}, {3, 4, 0}, 4.99f));
  EXPECT_FLOAT_EQ(vector3_distance_xz({0, 100, 0}, {3, -5, 4}), 5.0f);
  EXPECT_FLOAT_EQ(vector3_distance_squared_xz({0, 100, 0}, {3, -5, 4}), 25.0f);
  EXPECT_TRUE(vector3_is_parallel({1, 1, 0}, {3, 3, 0}, 1e-4f));
  // Opposite vectors do not count as parallel, and neither does a zero vector.
  EXPECT_FALSE(vector3_is_parallel({1, 1, 0}, {-3, -3, 0}, 1e-4f));
  EXPECT_FALSE(vector3_is_parallel({0, 0, 0}, {1, 0, 0}, 1e-4f));
  EXPECT_TRUE(vector3_is_unit({0, 1.005f, 0}, 0.01f));
  EXPECT_FALSE(vector3_is_unit({0, 1.02f, 0}, 0.01f));
  EXPECT_FALSE(vector3_is_finite({0, NAN, 0}));
  EXPECT_FALSE(vector3_is_finite({INFINITY, 0, 0}));
  EXPECT_GT(vector2_side_of_line({0, 1}, {0, 0}, {1, 0}), 0.0f);
  EXPECT_LT(vector2_side_of_line({0, -1}, {0, 0}, {1, 0}), 0.0f);
  vector4 w;
  vector4_from_vector3(w, {1, 2, 3});
  EXPECT_EQ(w.w, 0.0f);
}

TEST(math_vector, random_directions_stay_in_their_ranges) {
  // A fixed seed repeats the same sequence, so the check of the average below does not vary from
  // run to run.
  random_seed(1234);
  const vector3 direction = vector3_normalized({1, 2, -0.5f});
  float mean_cone_x = 0.0f;
  for (int i = 0; i < 500; ++i) {
    vector3 u = vector3_random_unit();
    EXPECT_NEAR(vector3_length(u), 1.0f, 1e-5f);
    vector3 band = vector3_random_in_z_band(-0.2f, 0.3f);
    EXPECT_NEAR(vector3_length(band), 1.0f, 1e-5f);
    EXPECT_GE(band.z, -0.2f);
    EXPECT_LE(band.z, 0.3f);
    // The limits are cosines: 0.8 to 0.9 means 36.9 down to 25.8 degrees from the direction.
    vector3 cone = vector3_random_in_cone(direction, 0.8f, 0.9f);
    EXPECT_NEAR(vector3_length(cone), 1.0f, 1e-5f);
    float c = vector3_dot(cone, direction);
    EXPECT_GE(c, 0.8f - 1e-5f);
    EXPECT_LE(c, 0.9f + 1e-5f);
    // Removing the part along direction leaves the sideways part, 0.44 to 0.6 long. For an even
    // roll the mean of its x over 500 samples strays by about 0.015, well under the limit of 0.05.
    mean_cone_x += (cone - direction * c).x;
  }
  // The roll is spread all round: the sideways parts nearly cancel.
  EXPECT_LT(std::fabs(mean_cone_x / 500.0f), 0.05f);
}
