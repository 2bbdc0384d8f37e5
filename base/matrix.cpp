/*
 * Builds, reads and repairs row-based orientation frames, with rigid and general 4 x 4 transforms
 * on top. The builders turn directions, hints or Euler angles into rows that satisfy right x up =
 * forward, and the readers take angles back out under the same sign convention. Cross products
 * keep that cyclic order, so swapping two operands mirrors the frame. Where a direction or hint is
 * too short or parallel, the checked builders fall back to a simpler one, ending at the identity.
 * Axis-angle reading and interpolation go through quaternions.
 */
#include "base/matrix.h"

#include <utility>

#include "base/quaternion.h"

namespace {

// Below this both horizontal components count as zero: the direction is vertical.
constexpr float VERTICAL_EPSILON = 0.0001f;
constexpr float ROTATION_TOLERANCE = 0.0001f;

// The limit is absolute, so it stands for an angle only when f is of unit length: 0.0001 is then
// about 0.006 degrees off vertical.
bool is_vertical(const vector3& f) { return std::fabs(f.x) < VERTICAL_EPSILON && std::fabs(f.z) < VERTICAL_EPSILON; }

// Normalises v in place; false (v unchanged) when it is shorter than 1e-7.
bool normalize_checked(vector3& v) {
  float length = vector3_length(v);
  if (length < VECTOR_ZERO_EPSILON) return false;
  v *= 1.0f / length;
  return true;
}

}  // namespace

void matrix33_copy_to(const matrix33& m, float out[9]) {
  const vector3* rows[3] = {&m.right, &m.up, &m.forward};
  for (int i = 0; i < 3; ++i) {
    out[i * 3 + 0] = rows[i]->x;
    out[i * 3 + 1] = rows[i]->y;
    out[i * 3 + 2] = rows[i]->z;
  }
}

void matrix33_copy_from(matrix33& m, const float in[9]) {
  m.right = {in[0], in[1], in[2]};
  m.up = {in[3], in[4], in[5]};
  m.forward = {in[6], in[7], in[8]};
}

// Built in a local first, so out may be the same object as a.
void matrix33_transpose_to(matrix33& out, const matrix33& a) {
  matrix33 r;
  r.right = {a.right.x, a.up.x, a.forward.x};
  r.up = {a.right.y, a.up.y, a.forward.y};
  r.forward = {a.right.z, a.up.z, a.forward.z};
  out = r;
}

float matrix33_determinant(const matrix33& m) { return vector3_dot(vector3_cross(m.right, m.up), m.forward); }

matrix33 matrix33_inverted(const matrix33& m) {
  float det = matrix33_determinant(m);
  matrix33 r;
  // The finite test is needed because a NaN determinant compares false with the limit and would
  // otherwise reach the division.
  if (std::fabs(det) < VECTOR_ZERO_EPSILON || !std::isfinite(det)) {
    matrix33_transpose_to(r, m);
    return r;
  }
  // Columns of the inverse are the cross products of the rows, over the determinant.
  float inv = 1.0f / det;
  // The cross products are stored as rows, so one transpose turns them into columns. For rows (2,
  // 0, 0), (0, 4, 0), (0, 0, 5) the determinant is 40 and up x forward is (20, 0, 0), which gives
  // 0.5.
  matrix33 columns;
  columns.right = vector3_cross(m.up, m.forward) * inv;
  columns.up = vector3_cross(m.forward, m.right) * inv;
  columns.forward = vector3_cross(m.right, m.up) * inv;
  matrix33_transpose_to(r, columns);
  return r;
}

bool matrix33_is_finite(const matrix33& m) {
  return vector3_is_finite(m.right) && vector3_is_finite(m.up) && vector3_is_finite(m.forward);
}

bool matrix33_nearly_equal(const matrix33& a, const matrix33& b, float tolerance) {
  return vector3_nearly_equal(a.right, b.right, tolerance) && vector3_nearly_equal(a.up, b.up, tolerance) &&
         vector3_nearly_equal(a.forward, b.forward, tolerance);
}

bool matrix33_is_rotation(const matrix33& m) {
  if (!vector3_is_unit(m.right, ROTATION_TOLERANCE) || !vector3_is_unit(m.up, ROTATION_TOLERANCE) ||
      !vector3_is_unit(m.forward, ROTATION_TOLERANCE))
    return false;
  if (std::fabs(vector3_dot(m.right, m.up)) > ROTATION_TOLERANCE ||
      std::fabs(vector3_dot(m.up, m.forward)) > ROTATION_TOLERANCE ||
      std::fabs(vector3_dot(m.forward, m.right)) > ROTATION_TOLERANCE)
    return false;
  // A mirrored frame also has unit, orthogonal rows: negating one row of a rotation passes the
  // tests above but makes the determinant -1.
  return matrix33_determinant(m) > 0.0f;
}

// At 90 degrees up becomes (0, 0, 1) and forward (0, -1, 0), so a positive angle dips the forward
// row.
void matrix33_rotation_x(matrix33& out, float angle) {
  float c = std::cos(angle), s = std::sin(angle);
  out.right = {1.0f, 0.0f, 0.0f};
  out.up = {0.0f, c, s};
  out.forward = {0.0f, -s, c};
}

void matrix33_rotation_y(matrix33& out, float angle) {
  float c = std::cos(angle), s = std::sin(angle);
  out.right = {c, 0.0f, -s};
  out.up = {0.0f, 1.0f, 0.0f};
  out.forward = {s, 0.0f, c};
}

void matrix33_rotation_z(matrix33& out, float angle) {
  float c = std::cos(angle), s = std::sin(angle);
  out.right = {c, s, 0.0f};
  out.up = {-s, c, 0.0f};
  out.forward = {0.0f, 0.0f, 1.0f};
}

// The rows are the images of the three basis vectors, so turning those gives the matrix. The axis
// must already be of unit length.
void matrix33_from_axis_angle(matrix33& out, const vector3& axis, float angle) {
  out.right = vector3_rotated_about_unit_axis({1.0f, 0.0f, 0.0f}, axis, angle);
  out.up = vector3_rotated_about_unit_axis({0.0f, 1.0f, 0.0f}, axis, angle);
  out.forward = vector3_rotated_about_unit_axis({0.0f, 0.0f, 1.0f}, axis, angle);
}

void matrix33_from_forward(matrix33& out, const vector3& f) {
  if (is_vertical(f)) {
    // Here (f.z, 0, -f.x) is almost zero and gives no usable direction, so right is fixed at world
    // x. With sign -1, up is (0, 0, 1) and right x up gives (0, -1, 0), the forward row.
    float sign = f.y < 0.0f ? -1.0f : 1.0f;
    out.forward = {0.0f, sign, 0.0f};
    out.right = {1.0f, 0.0f, 0.0f};
    out.up = {0.0f, 0.0f, -sign};
    return;
  }
  out.forward = f;
  // This equals (0, 1, 0) x f, so right stays horizontal and the frame has no bank.
  out.right = {f.z, 0.0f, -f.x};
  vector3_normalize(out.right);
  out.up = vector3_cross(out.forward, out.right);
}

void matrix33_from_direction(matrix33& out, const vector3& d) {
  // The copy lets d be a row of out; matrix33_orthonormalize_safe passes its own forward row this
  // way.
  vector3 f = d;
  if (!normalize_checked(f)) {
    matrix33_identity(out);
    return;
  }
  matrix33_from_forward(out, f);
}

// The hint needs neither unit length nor a right angle to forward. A parallel hint gives a zero
// cross product, and the frame then comes from forward alone.
void matrix33_from_forward_up(matrix33& out, const vector3& forward, const vector3& up_hint) {
  vector3 f = forward;
  vector3 right = vector3_cross(up_hint, forward);
  if (!normalize_checked(f) || !normalize_checked(right)) {
    matrix33_from_direction(out, forward);
    return;
  }
  out.forward = f;
  out.right = right;
  out.up = vector3_cross(f, right);
}

// With forward (0, 0, 1) and hint (1, 0, 1) the cross product is (0, 1, 0), and the right row
// comes out as (1, 0, 0).
void matrix33_from_forward_right(matrix33& out, const vector3& forward, const vector3& right_hint) {
  // forward x right hint is the up that makes the hint's perpendicular part the right row.
  matrix33_from_forward_up(out, forward, vector3_cross(forward, right_hint));
}

void matrix33_from_right_up(matrix33& out, const vector3& right, const vector3& up_hint) {
  vector3 r = right;
  vector3 f = vector3_cross(right, up_hint);
  if (!normalize_checked(r) || !normalize_checked(f)) {
    matrix33_identity(out);
    return;
  }
  out.right = r;
  out.forward = f;
  out.up = vector3_cross(f, r);
}

void matrix33_from_euler(matrix33& out, float pitch, float bank, float heading) {
  matrix33 b, p, h;
  matrix33_rotation_z(b, bank);
  matrix33_rotation_x(p, pitch);
  matrix33_rotation_y(h, heading);
  // With row vectors the leftmost factor acts first, so this order means bank, pitch, heading;
  // swapping factors changes the convention that matrix33_to_euler reads.
  matrix33_multiply(out, b, p);
  matrix33_multiply(out, out, h);
}

void matrix33_to_euler(const matrix33& m, float& pitch, float& bank, float& heading) {
  pitch = -float_asin(m.forward.y);
  // With forward vertical, bank and heading turn about the same line and only their combination
  // survives. Pitch 90, bank 20, heading 50 degrees reads back as bank 0, heading 30.
  if (is_vertical(m.forward)) {
    bank = 0.0f;
    heading = std::atan2(-m.right.z, m.right.x);
    return;
  }
  // These elements are sin(bank) cos(pitch) and cos(bank) cos(pitch); the common factor is not
  // negative for the pitch range of asin and cancels in atan2.
  bank = std::atan2(m.right.y, m.up.y);
  heading = std::atan2(m.forward.x, m.forward.z);
}

float matrix33_get_heading(const matrix33& m) {
  if (is_vertical(m.forward)) return std::atan2(-m.right.z, m.right.x);
  return std::atan2(m.forward.x, m.forward.z);
}

float matrix33_get_heading_to(const matrix33& m, const vector3& direction) {
  vector3 local = vector3_unrotated(direction, m);
  return float_atan2_safe(local.x, local.z);
}

// Dividing by the length lets the direction have any scale. Straight up in the frame gives -pi/2,
// since positive pitch points down.
float matrix33_get_pitch_to(const matrix33& m, const vector3& direction) {
  vector3 local = vector3_unrotated(direction, m);
  float length = vector3_length(local);
  if (length < VECTOR_ZERO_EPSILON) return 0.0f;
  return -float_asin(local.y / length);
}

void matrix33_to_axis_angle(const matrix33& m, vector3& axis, float& angle) {
  quaternion q;
  quaternion_from_matrix33(q, m);
  float s = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z);
  if (s < 1e-6f) {
    axis = {1.0f, 0.0f, 0.0f};
    angle = 0.0f;
    return;
  }
  axis = vector3{q.x, q.y, q.z} * (1.0f / s);
  // s and q.w are the sine and cosine of half the angle, so a quarter turn has both near 0.707 and
  // gives pi/2.
  angle = 2.0f * std::atan2(s, q.w);
}

// Turning one row and rebuilding right by a cross product keeps right perpendicular, but relies on
// up being of unit length and perpendicular to forward.
void matrix33_rotate_about_up(matrix33& m, float angle) {
  m.forward = vector3_rotated_about_unit_axis(m.forward, m.up, angle);
  m.right = vector3_cross(m.up, m.forward);
}

void matrix33_rotate_about_right(matrix33& m, float angle) {
  m.up = vector3_rotated_about_unit_axis(m.up, m.right, angle);
  m.forward = vector3_cross(m.right, m.up);
}

void matrix33_rotate_about_forward(matrix33& m, float angle) {
  m.up = vector3_rotated_about_unit_axis(m.up, m.forward, angle);
  m.right = vector3_cross(m.up, m.forward);
}

void matrix33_rotate_about_axis(matrix33& m, const vector3& axis, float angle) {
  vector3_rotate_about_axis(m.right, axis, angle);
  vector3_rotate_about_axis(m.up, axis, angle);
  vector3_rotate_about_axis(m.forward, axis, angle);
}

void matrix33_orthonormalize(matrix33& m) {
  vector3_normalize(m.forward);
  // Forward keeps its direction and the old up row serves as the hint, so up must be replaced
  // last.
  m.right = vector3_normalized(vector3_cross(m.up, m.forward));
  m.up = vector3_cross(m.forward, m.right);
}

void matrix33_orthonormalize_safe(matrix33& m) {
  vector3 f = m.forward;
  vector3 right = vector3_cross(m.up, m.forward);
  if (!normalize_checked(f) || !normalize_checked(right)) {
    matrix33_from_direction(m, m.forward);
    return;
  }
  m.forward = f;
  m.right = right;
  m.up = vector3_cross(f, right);
}

// Holds for orthonormal rows only, as a scaled frame's transpose is not its inverse. Both results
// are ready before out is written, so out may be m.
void matrix43_invert_to(matrix43& out, const matrix43& m) {
  matrix33 inverse;
  matrix33_transpose_to(inverse, m.orientation);
  vector3 position = -vector3_rotated(m.position, inverse);
  out.orientation = inverse;
  out.position = position;
}

void matrix43_interpolate(matrix43& out, const matrix43& a, const matrix43& b, float t) {
  quaternion qa, qb, q;
  quaternion_from_matrix33(qa, a.orientation);
  quaternion_from_matrix33(qb, b.orientation);
  quaternion_slerp(q, qa, qb, t);
  quaternion_to_matrix33(out.orientation, q);
  out.position = vector3_lerp(a.position, b.position, t);
}

void matrix44_identity(matrix44& m) { m = matrix44{}; }

void matrix44_multiply(matrix44& out, const matrix44& a, const matrix44& b) {
  matrix44 r;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      r.m[i][j] = a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j] + a.m[i][3] * b.m[3][j];
  out = r;
}

bool matrix44_inverse(matrix44& out, const matrix44& m) {
  // Gauss-Jordan elimination with partial pivoting, in double for headroom.
  double a[4][8];
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      a[i][j] = m.m[i][j];
      a[i][j + 4] = (i == j) ? 1.0 : 0.0;
    }
  for (int col = 0; col < 4; ++col) {
    int pivot = col;
    for (int row = col + 1; row < 4; ++row)
      if (std::fabs(a[row][col]) > std::fabs(a[pivot][col])) pivot = row;
    // Written as a negated comparison so that a NaN pivot also counts as singular.
    if (!(std::fabs(a[pivot][col]) > 1e-12)) return false;
    if (pivot != col)
      for (int j = 0; j < 8; ++j) std::swap(a[pivot][j], a[col][j]);
    double inv = 1.0 / a[col][col];
    for (int j = 0; j < 8; ++j) a[col][j] *= inv;
    // Clearing the column above the pivot as well as below leaves the identity on the left, so no
    // back substitution is needed.
    for (int row = 0; row < 4; ++row) {
      if (row == col) continue;
      // Saved first because the loop zeroes a[row][col] on its way and the later columns still
      // need the factor.
      double factor = a[row][col];
      for (int j = 0; j < 8; ++j) a[row][j] -= factor * a[col][j];
    }
  }
  // Reached only after all four pivots passed, so a failure leaves out untouched, and out may be
  // m.
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) out.m[i][j] = static_cast<float>(a[i][j + 4]);
  return true;
}

// The copy lets out be v. Row 3 is the translation: (1, 2, 3, 1) with an identity matrix whose row
// 3 is (10, 0, 0, 1) gives (11, 2, 3, 1).
void vector4_transform(vector4& out, const vector4& v, const matrix44& m) {
  const float in[4] = {v.x, v.y, v.z, v.w};
  float r[4];
  for (int j = 0; j < 4; ++j) r[j] = in[0] * m.m[0][j] + in[1] * m.m[1][j] + in[2] * m.m[2][j] + in[3] * m.m[3][j];
  out = {r[0], r[1], r[2], r[3]};
}
