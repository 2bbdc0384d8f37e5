/*
 * Checks the matrix and quaternion functions against hand-computed frames and against one another.
 * A 3x3 matrix holds three rows, right, up and forward, and a vector multiplies from the left, so
 * the leftmost factor of a product acts first. Many checks convert a rotation and convert it back,
 * or build the same rotation in a second way. Several functions work in place, so tests copy an
 * input that they still need later. The tests share no state.
 */
#include <gtest/gtest.h>

#include "base/matrix.h"
#include "base/quaternion.h"
#include "math_test_util.h"

namespace {

// Stores the rows as given, without normalising or checking them, so tests can also build scaled,
// mirrored and singular matrices.
matrix33 rows(vector3 r, vector3 u, vector3 f) {
  matrix33 m;
  m.right = r;
  m.up = u;
  m.forward = f;
  return m;
}

matrix33 some_rotation() { return matrix33_make_euler(0.4f, -0.7f, 2.1f); }

}  // namespace

TEST(math_matrix, row_vector_frames_round_trip) {
  matrix33 m = some_rotation();
  ASSERT_TRUE(matrix33_is_rotation(m));
  vector3 local{1.5f, -2.0f, 0.25f}, origin{10, 20, 30};
  // x right + y up + z forward.
  EXPECT_TRUE(vec_near(vector3_rotated(local, m), m.right * 1.5f + m.up * -2.0f + m.forward * 0.25f));
  vector3 world = vector3_to_world(local, origin, m);
  vector3 back = world;
  vector3_to_local(back, origin, m);
  EXPECT_TRUE(vec_near(back, local));
  vector3 v = local;
  vector3_rotate(v, m);
  vector3_unrotate(v, m);
  EXPECT_TRUE(vec_near(v, local));
  vector3 out;
  // Components in m's frame are dot products with its rows: up gives 0 with right and forward, and
  // 1 with itself.
  vector3_unrotate_to(out, m.up, m);
  EXPECT_TRUE(vec_near(out, {0, 1, 0}));
  // v (A B) = (v A) B.
  matrix33 a = matrix33_make_euler(1.0f, 0.2f, -0.3f), ab;
  matrix33_multiply(ab, a, m);
  EXPECT_TRUE(vec_near(vector3_rotated(local, ab), vector3_rotated(vector3_rotated(local, a), m)));
}

TEST(math_matrix, from_direction_conventions) {
  // Away from the vertical, right is the world up (0, 1, 0) x forward: for (2, 0, 0) that is (0,
  // 0, -1). The product vanishes for a vertical direction, so right is then (1, 0, 0) and up =
  // forward x right, which is (0, 0, -1) looking up and (0, 0, 1) looking down. The near-vertical
  // case must snap to the exact vertical, as its offset of 0.00005 exceeds mat_near's default
  // tolerance of 0.00001.
  struct {
    vector3 d;
    matrix33 expected;
  } cases[] = {
      {{0, 0, 5}, rows({1, 0, 0}, {0, 1, 0}, {0, 0, 1})},
      {{2, 0, 0}, rows({0, 0, -1}, {0, 1, 0}, {1, 0, 0})},
      {{0, 3, 0}, rows({1, 0, 0}, {0, 0, -1}, {0, 1, 0})},
      {{0, -2, 0}, rows({1, 0, 0}, {0, 0, 1}, {0, -1, 0})},
      {{0.00005f, 1, -0.00005f}, rows({1, 0, 0}, {0, 0, -1}, {0, 1, 0})},  // near vertical
      {{0, 0, 0}, rows({1, 0, 0}, {0, 1, 0}, {0, 0, 1})},                  // no direction
  };
  for (auto& c : cases) {
    matrix33 m;
    matrix33_from_direction(m, c.d);
    EXPECT_TRUE(mat_near(m, c.expected)) << c.d.x << " " << c.d.y << " " << c.d.z;
    EXPECT_TRUE(matrix33_is_rotation(m));
  }
  // A general direction: up = forward x right, right level.
  matrix33 m;
  matrix33_from_direction(m, {1, 2, 3});
  EXPECT_TRUE(matrix33_is_rotation(m));
  EXPECT_NEAR(m.right.y, 0.0f, 1e-6f);
  EXPECT_TRUE(vec_near(m.forward, vector3_normalized({1, 2, 3})));
  EXPECT_GT(m.up.y, 0.0f);
}

TEST(math_matrix, frames_from_hints_and_their_fallbacks) {
  matrix33 m, expected;
  matrix33_from_forward_up(m, {1, 0, 0}, {0, 1, 0});
  matrix33_from_direction(expected, {1, 0, 0});
  EXPECT_TRUE(mat_near(m, expected));
  matrix33_from_forward_up(m, {0, 0, 1}, {1, 0, 0});  // banked a quarter turn
  EXPECT_TRUE(mat_near(m, rows({0, -1, 0}, {1, 0, 0}, {0, 0, 1})));
  // A hint parallel to forward says nothing about the roll, so the frame must equal the one built
  // from the direction alone.
  matrix33_from_forward_up(m, {0, 2, 0}, {0, 1, 0});  // hint along forward
  matrix33_from_direction(expected, {0, 1, 0});
  EXPECT_TRUE(mat_near(m, expected));
  matrix33_from_forward_right(m, {0, 0, 1}, {1, 0, 0});
  EXPECT_TRUE(mat_near(m, matrix33{}));
  matrix33_from_forward_right(m, {0, 0, 3}, {0, 0, 1});
  matrix33_from_direction(expected, {0, 0, 1});
  EXPECT_TRUE(mat_near(m, expected));
  matrix33_from_right_up(m, {0, 0, -2}, {0, 1, 0});
  EXPECT_TRUE(mat_near(m, rows({0, 0, -1}, {0, 1, 0}, {1, 0, 0})));
  // right x up is zero here, so no forward can be derived; the expected result is the identity,
  // still a valid rotation.
  matrix33_from_right_up(m, {1, 0, 0}, {1, 0, 0});
  EXPECT_TRUE(mat_near(m, matrix33{}));
}

TEST(math_matrix, euler_round_trip_and_headings) {
  // Pitch stays inside -PI/2..PI/2, bank and heading inside -PI..PI. Beyond that the same rotation
  // has another set of angles, and the round trip could return those instead.
  struct {
    float pitch, bank, heading;
  } cases[] = {{0, 0, 0}, {0.3f, 0, 0}, {0, 0.5f, 0}, {0, 0, 2.0f}, {-0.6f, 1.1f, -2.5f}, {1.2f, -0.4f, 3.0f}};
  for (auto& c : cases) {
    matrix33 m;
    matrix33_from_euler(m, c.pitch, c.bank, c.heading);
    EXPECT_TRUE(matrix33_is_rotation(m));
    // Positive pitch turns the forward row down.
    EXPECT_TRUE(vec_near(m.forward, {std::sin(c.heading) * std::cos(c.pitch), -std::sin(c.pitch),
                                     std::cos(c.heading) * std::cos(c.pitch)}));
    float p, b, h;
    matrix33_to_euler(m, p, b, h);
    EXPECT_NEAR(p, c.pitch, 1e-5f);
    EXPECT_NEAR(b, c.bank, 1e-5f);
    EXPECT_NEAR(h, c.heading, 1e-5f);
    EXPECT_NEAR(matrix33_get_heading(m), c.heading, 1e-5f);
  }
  // Looking straight down: bank folds into heading, read from the right row.
  matrix33 m = matrix33_make_euler(PI_2, 0.0f, 0.8f);
  float p, b, h;
  // With pitch at PI/2 the forward row is (0, -1, 0) whatever the heading. At zero bank the right
  // row is (cos h, 0, -sin h), which still gives back 0.8.
  matrix33_to_euler(m, p, b, h);
  // The sine is flat near PI/2: an error of 6e-8 in it stands for about 3.5e-4 in the angle, hence
  // the wider tolerance.
  EXPECT_NEAR(p, PI_2, 1e-3f);
  EXPECT_EQ(b, 0.0f);
  EXPECT_NEAR(h, 0.8f, 1e-5f);
  EXPECT_NEAR(matrix33_get_heading(m), 0.8f, 1e-5f);

  matrix33 identity;
  EXPECT_NEAR(matrix33_get_heading_to(identity, {1, 0, 1}), PI / 4, 1e-6f);
  EXPECT_NEAR(matrix33_get_pitch_to(identity, {0, -1, 1}), PI / 4, 1e-6f);
  EXPECT_EQ(matrix33_get_pitch_to(identity, {0, 0, 0}), 0.0f);
}

TEST(math_matrix, rotation_builders_agree) {
  const float angles[] = {0.0f, 0.4f, -1.3f, 2.9f};
  // The tables run in parallel: index k picks x, y, z and also right, up, forward. The two sets
  // agree only because turned starts as the identity, whose own axes are the world axes.
  void (*axis_builders[])(matrix33&, float) = {matrix33_rotation_x, matrix33_rotation_y, matrix33_rotation_z};
  void (*own_axis_turns[])(matrix33&, float) = {matrix33_rotate_about_right, matrix33_rotate_about_up,
                                                matrix33_rotate_about_forward};
  const vector3 axes[] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  for (int k = 0; k < 3; ++k)
    for (float a : angles) {
      matrix33 built, turned, general, about_axis;
      axis_builders[k](built, a);
      own_axis_turns[k](turned, a);
      matrix33_from_axis_angle(general, axes[k], a);
      // The factor 3 checks that the length of the axis does not affect the angle.
      matrix33_rotate_about_axis(about_axis, axes[k] * 3.0f, a);
      EXPECT_TRUE(mat_near(built, turned)) << k << " " << a;
      EXPECT_TRUE(mat_near(built, general)) << k << " " << a;
      EXPECT_TRUE(mat_near(built, about_axis)) << k << " " << a;
    }
  // Turning an arbitrary frame about its own up keeps up and stays a rotation.
  matrix33 m = some_rotation();
  vector3 up = m.up;
  matrix33_rotate_about_up(m, 0.7f);
  EXPECT_TRUE(vec_near(m.up, up));
  EXPECT_TRUE(matrix33_is_rotation(m));
}

TEST(math_matrix, quaternion_and_axis_angle_round_trips) {
  // Angles close to PI bring w near zero (cos(1.57) is about 0.0008), where x, y and z cannot be
  // found accurately by dividing by w. The different axes make different components the largest.
  struct {
    vector3 axis;
    float angle;
  } cases[] = {{{1, 0, 0}, 0.5f},  {{0, 1, 0}, 3.0f},  {{0, 0, 1}, -2.8f}, {{1, 1, 0}, 3.1f},
               {{1, -2, 3}, 1.7f}, {{0, 1, 1}, 3.14f}, {{1, 0, 0}, 0.0f}};
  for (auto& c : cases) {
    vector3 axis = vector3_normalized(c.axis);
    matrix33 m, back;
    matrix33_from_axis_angle(m, axis, c.angle);
    quaternion q, from_axis;
    quaternion_from_matrix33(q, m);
    quaternion_from_axis_angle(from_axis, axis, c.angle);
    // q and -q are the same rotation, so only the size of the dot product counts.
    EXPECT_NEAR(std::fabs(quaternion_dot(q, from_axis)), 1.0f, 1e-5f);
    quaternion_to_matrix33(back, q);
    EXPECT_TRUE(mat_near(back, m)) << c.angle;
    vector3 out_axis;
    float out_angle;
    matrix33_to_axis_angle(m, out_axis, out_angle);
    if (c.angle == 0.0f) {
      EXPECT_TRUE(vec_near(out_axis, {1, 0, 0}, 0.0f));
      EXPECT_EQ(out_angle, 0.0f);
    } else {
      // The same turn, perhaps as (-axis, |angle|).
      EXPECT_NEAR(out_angle, std::fabs(c.angle), 1e-3f);
      // For -2.8 about z the output is 2.8 about -z. The tolerance is wider because near PI the
      // cosine is flat and the sine small, which magnifies rounding errors.
      EXPECT_TRUE(vec_near(out_axis, c.angle > 0 ? axis : -axis, 1e-3f));
    }
  }
}

TEST(math_matrix, slerp_takes_the_shorter_arc) {
  quaternion a, b, out;
  quaternion_from_axis_angle(a, {0, 1, 0}, 0.2f);
  quaternion_from_axis_angle(b, {0, 1, 0}, 1.4f);
  // Negating four components keeps the rotation but makes the dot product with a negative. Without
  // a sign flip the halfway turn would be 0.8 + PI instead of 0.8.
  quaternion negated{-b.x, -b.y, -b.z, -b.w};
  matrix33 expected, m;
  matrix33_rotation_y(expected, 0.8f);
  for (const quaternion& to : {b, negated}) {
    quaternion_slerp(out, a, to, 0.5f);
    quaternion_to_matrix33(m, out);
    EXPECT_TRUE(mat_near(m, expected));
    // At t = 0.5 the normalised average bisects the arc, so it matches the slerp; at 0.25, for
    // example, the two would differ slightly.
    quaternion_nlerp(out, a, to, 0.5f);
    quaternion_to_matrix33(m, out);
    EXPECT_TRUE(mat_near(m, expected, 1e-4f));
  }
  quaternion_slerp(out, a, b, 0.0f);
  EXPECT_NEAR(quaternion_dot(out, a), 1.0f, 1e-6f);
  // Nearly equal inputs blend linearly instead of dividing by a vanishing sine.
  quaternion near = a;
  near.w += 1e-8f;
  quaternion_slerp(out, a, near, 0.5f);
  EXPECT_FALSE(std::isnan(out.w));
  EXPECT_NEAR(quaternion_dot(out, a), 1.0f, 1e-5f);
  quaternion zero{0, 0, 0, 0};
  quaternion_normalize(zero);
  EXPECT_EQ(zero.w, 1.0f);
}

TEST(math_matrix, orthonormalize_keeps_forward) {
  matrix33 m = some_rotation();
  // Only the length of forward is changed below, while up is also tilted, so the repair must leave
  // forward's direction alone and correct the other rows.
  vector3 forward = m.forward;
  m.forward *= 1.3f;
  m.up += vector3{0.05f, -0.02f, 0.04f};
  m.right *= 0.9f;
  matrix33 safe = m;
  matrix33_orthonormalize(m);
  EXPECT_TRUE(matrix33_is_rotation(m));
  EXPECT_TRUE(vec_near(m.forward, forward));
  matrix33_orthonormalize_safe(safe);
  EXPECT_TRUE(mat_near(safe, m));
  // Up along forward: rebuilt from forward alone.
  matrix33 degenerate = rows({1, 0, 0}, {0, 0, 2}, {0, 0, 1});
  matrix33_orthonormalize_safe(degenerate);
  EXPECT_TRUE(mat_near(degenerate, matrix33{}));
}

TEST(math_matrix, tests_inverses_and_copies) {
  matrix33 scaled = rows({2, 0, 0}, {0, 1, 0}, {0, 0, 1});
  EXPECT_FALSE(matrix33_is_rotation(scaled));
  // These rows are perpendicular and of unit length, but the determinant is -1, so checking
  // lengths and angles alone would accept them.
  EXPECT_FALSE(matrix33_is_rotation(rows({-1, 0, 0}, {0, 1, 0}, {0, 0, 1})));  // mirror
  matrix33 general = rows({2, 1, 0}, {0, 3, 1}, {1, 0, 4}), product;
  matrix33_multiply(product, general, matrix33_inverted(general));
  EXPECT_TRUE(mat_near(product, matrix33{}));
  // The second row is twice the first, so the determinant is 0 and matrix33_inverted must return
  // exactly the transpose.
  matrix33 singular = rows({1, 2, 3}, {2, 4, 6}, {0, 0, 1}), transposed;
  matrix33_transpose_to(transposed, singular);
  EXPECT_TRUE(mat_near(matrix33_inverted(singular), transposed, 0.0f));
  matrix33 nan_matrix;
  nan_matrix.up.y = NAN;
  EXPECT_FALSE(matrix33_is_finite(nan_matrix));
  EXPECT_TRUE(matrix33_nearly_equal(rows({1, 0, 0.009f}, {0, 1, 0}, {0, 0, 1}), matrix33{}, 0.01f));
  float nine[9];
  matrix33 copy;
  matrix33_copy_to(general, nine);
  // Index 5 is row 1, column 2: up.z = 1. In column order it would be forward.y = 0.
  EXPECT_EQ(nine[5], 1.0f);
  matrix33_copy_from(copy, nine);
  EXPECT_TRUE(mat_near(copy, general, 0.0f));
}

TEST(math_matrix, matrix43_invert_concat_interpolate) {
  matrix43 m;
  matrix43_set(m, {1, 2, 3}, some_rotation());
  matrix43 inverse, both;
  matrix43_invert_to(inverse, m);
  transform_concat(both, m, inverse);
  EXPECT_TRUE(mat_near(both.orientation, matrix33{}));
  EXPECT_TRUE(vec_near(both.position, {0, 0, 0}));
  // Concatenation maps a point through the child, then the parent.
  matrix43 parent;
  matrix43_set(parent, {-4, 0, 9}, matrix33_make_euler(0.1f, 0.2f, 0.3f));
  matrix43 chained;
  transform_concat(chained, m, parent);
  vector3 p{0.5f, -1, 2};
  EXPECT_TRUE(vec_near(vector3_to_world(p, chained), vector3_to_world(vector3_to_world(p, m), parent)));
  // m is both child and output, so this comes after the point check, which needs the old m.
  transform_concat(m, m, parent);  // in place
  EXPECT_TRUE(vec_near(m.position, chained.position));

  matrix43 a, b, mid;
  matrix33 ra, rb, expected;
  matrix33_rotation_y(ra, 0.2f);
  matrix33_rotation_y(rb, 1.2f);
  matrix33_rotation_y(expected, 0.7f);
  matrix43_set(a, {0, 0, 0}, ra);
  matrix43_set(b, {2, 4, 6}, rb);
  matrix43_interpolate(mid, a, b, 0.5f);
  EXPECT_TRUE(mat_near(mid.orientation, expected));
  EXPECT_TRUE(vec_near(matrix43_get_position(mid), {1, 2, 3}));
}

TEST(math_matrix, matrix44_inverse_and_row_vector_transform) {
  matrix44 m;
  const float values[4][4] = {{2, 0, 1, 0}, {1, 3, 0, 0}, {0, 1, 4, 0}, {5, -2, 7, 1}};
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) m.m[i][j] = values[i][j];
  matrix44 inverse, product;
  ASSERT_TRUE(matrix44_inverse(inverse, m));
  matrix44_multiply(product, m, inverse);
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) EXPECT_NEAR(product.m[i][j], i == j ? 1.0f : 0.0f, 1e-5f);
  // The last row translates points (w = 1), not directions (w = 0).
  vector4 point{1, 0, 0, 1}, direction, out;
  // x = 1 * 2 + 1 * 5 = 7 and z = 1 * 1 + 1 * 7 = 8. With w = 0 the last row drops out, leaving 2
  // and 1.
  vector4_transform(out, point, m);
  EXPECT_FLOAT_EQ(out.x, 7.0f);
  EXPECT_FLOAT_EQ(out.z, 8.0f);
  vector4_from_vector3(direction, {1, 0, 0});
  vector4_transform(out, direction, m);
  EXPECT_FLOAT_EQ(out.x, 2.0f);
  EXPECT_FLOAT_EQ(out.z, 1.0f);
  matrix44 singular;
  singular.m[2][2] = 0.0f;
  // Starts with known values, because a failed inversion must leave its output as it was.
  matrix44 untouched = inverse;
  EXPECT_FALSE(matrix44_inverse(untouched, singular));
  EXPECT_EQ(untouched.m[0][0], inverse.m[0][0]);
}
