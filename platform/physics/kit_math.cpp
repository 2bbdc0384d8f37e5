/*
 * Converts between the kit's column-stored rotations, its quaternions and Bullet's matrices, and
 * checks rotations and symmetric matrices against a tolerance. One element reader, taking row then
 * column, serves both the quaternion extraction and the symmetry test. The two quaternion
 * conversions share a sign convention, so for a proper rotation they undo one another up to
 * rounding; a quaternion may come back negated, which is the same rotation.
 */
#include <cmath>

#include "platform/physics/kit_bullet_math.h"
#include "platform/physics/kit_types.h"

namespace {

float dot(const kit_vec3& a, const kit_vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

kit_vec3 cross(const kit_vec3& a, const kit_vec3& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// Element (row, column) of a rotation stored as columns.
float at(const kit_rotation& r, int row, int column) {
  const kit_vec3& c = r.column[column];
  return row == 0 ? c.x : row == 1 ? c.y : c.z;
}

}  // namespace

kit_vec3 kit_rotate(const kit_rotation& r, const kit_vec3& v) {
  const kit_vec3* c = r.column;
  return {c[0].x * v.x + c[1].x * v.y + c[2].x * v.z, c[0].y * v.x + c[1].y * v.y + c[2].y * v.z,
          c[0].z * v.x + c[1].z * v.y + c[2].z * v.z};
}

kit_vec3 kit_transform_point(const kit_transform& t, const kit_vec3& p) {
  kit_vec3 r = kit_rotate(t.rotation, p);
  return {r.x + t.translation.x, r.y + t.translation.y, r.z + t.translation.z};
}

bool kit_vec3_is_finite(const kit_vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Shepperd's method: start from the largest of w, x, y, z so that no division goes near zero.
kit_quat kit_quat_from_rotation(const kit_rotation& r) {
  float m00 = at(r, 0, 0), m11 = at(r, 1, 1), m22 = at(r, 2, 2);
  float trace = m00 + m11 + m22;
  kit_quat q;
  // For a rotation the trace is 4w² - 1, so this branch means |w| is above one half, and s is 4w.
  // Identity: trace 3, s = 4, w = 1.
  if (trace > 0.0f) {
    float s = std::sqrt(trace + 1.0f) * 2.0f;
    q = {(at(r, 2, 1) - at(r, 1, 2)) / s, (at(r, 0, 2) - at(r, 2, 0)) / s, (at(r, 1, 0) - at(r, 0, 1)) / s, 0.25f * s};
  } else if (m00 > m11 && m00 > m22) {
    // A half turn about x has the diagonal (1, -1, -1) and trace -1: s = 4 here, giving x = 1 and
    // w = 0.
    float s = std::sqrt(1.0f + m00 - m11 - m22) * 2.0f;
    q = {0.25f * s, (at(r, 0, 1) + at(r, 1, 0)) / s, (at(r, 0, 2) + at(r, 2, 0)) / s, (at(r, 2, 1) - at(r, 1, 2)) / s};
  } else if (m11 > m22) {
    float s = std::sqrt(1.0f + m11 - m00 - m22) * 2.0f;
    q = {(at(r, 0, 1) + at(r, 1, 0)) / s, 0.25f * s, (at(r, 1, 2) + at(r, 2, 1)) / s, (at(r, 0, 2) - at(r, 2, 0)) / s};
  } else {
    float s = std::sqrt(1.0f + m22 - m00 - m11) * 2.0f;
    q = {(at(r, 0, 2) + at(r, 2, 0)) / s, (at(r, 1, 2) + at(r, 2, 1)) / s, 0.25f * s, (at(r, 1, 0) - at(r, 0, 1)) / s};
  }
  // The division takes out the scale left by a matrix that has drifted slightly from orthonormal.
  float n = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
  if (q.w < 0.0f) n = -n;  // keep w >= 0
  return {q.x / n, q.y / n, q.z / n, q.w / n};
}

kit_rotation kit_rotation_from_quat(const kit_quat& q) {
  float n = q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w;
  // Dividing by the squared length lets a quaternion of other than unit length in: (0, 0, 2, 0)
  // gives n = 4, s = 0.5, zz = 2 and so a half turn about z. A zero quaternion yields identity.
  float s = n > 0.0f ? 2.0f / n : 0.0f;
  float xx = q.x * q.x * s, yy = q.y * q.y * s, zz = q.z * q.z * s;
  float xy = q.x * q.y * s, xz = q.x * q.z * s, yz = q.y * q.z * s;
  float wx = q.w * q.x * s, wy = q.w * q.y * s, wz = q.w * q.z * s;
  kit_rotation r;
  r.column[0] = {1.0f - yy - zz, xy + wz, xz - wy};
  r.column[1] = {xy - wz, 1.0f - xx - zz, yz + wx};
  r.column[2] = {xz + wy, yz - wx, 1.0f - xx - yy};
  return r;
}

bool kit_rotation_is_valid(const kit_rotation& r, float tolerance) {
  for (const kit_vec3& c : r.column) {
    // The tolerance applies to the squared length: a column of length 1.01 is off by 0.0201. The
    // finite test is needed because a NaN compares false and would pass.
    if (!kit_vec3_is_finite(c) || std::fabs(dot(c, c) - 1.0f) > tolerance) return false;
  }
  if (std::fabs(dot(r.column[0], r.column[1])) > tolerance || std::fabs(dot(r.column[0], r.column[2])) > tolerance ||
      std::fabs(dot(r.column[1], r.column[2])) > tolerance) {
    return false;
  }
  // Right-handed: x cross y is z, not -z.
  return dot(cross(r.column[0], r.column[1]), r.column[2]) > 0.0f;
}

btMatrix3x3 bt_matrix(const kit_rotation& r) {
  const kit_vec3* c = r.column;
  // Bullet's constructor takes its elements row by row; passing the columns in sequence would give
  // the transpose, the inverse rotation.
  return btMatrix3x3(c[0].x, c[1].x, c[2].x, c[0].y, c[1].y, c[2].y, c[0].z, c[1].z, c[2].z);
}

kit_rotation kit_from_bt(const btMatrix3x3& m) {
  kit_rotation r;
  for (int i = 0; i < 3; ++i) r.column[i] = kit_from_bt(m.getColumn(i));
  return r;
}

bool kit_matrix_is_symmetric(const kit_matrix3& m, float tolerance) {
  for (int row = 0; row < 3; ++row) {
    for (int column = 0; column < 3; ++column) {
      float v = at(m, row, column);
      // The allowance grows with the element: at tolerance 0.001 an entry of 99 may differ from
      // its mirror by 0.1. The diagonal is visited too, for the finite test.
      if (!std::isfinite(v) || std::fabs(v - at(m, column, row)) > tolerance * (1.0f + std::fabs(v))) return false;
    }
  }
  return true;
}
