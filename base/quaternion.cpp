/*
 * Turns axis-angle pairs, rotation matrices and packed 16-bit values into quaternions, turns unit
 * quaternions back into matrices, and blends two of them. Both blends flip the second input's sign
 * when the dot product is negative, since q and -q are the same turn. Only the matrix conversion
 * and nlerp normalise their result.
 */
#include "base/quaternion.h"

void quaternion_normalize(quaternion& q) {
  float length = std::sqrt(quaternion_dot(q, q));
  if (length < VECTOR_ZERO_EPSILON) {
    q = quaternion{};
    return;
  }
  float inv = 1.0f / length;
  q = {q.x * inv, q.y * inv, q.z * inv, q.w * inv};
}

void quaternion_from_axis_angle(quaternion& out, const vector3& unit_axis, float angle) {
  float s = std::sin(0.5f * angle);
  out = {unit_axis.x * s, unit_axis.y * s, unit_axis.z * s, std::cos(0.5f * angle)};
}

// r(i, j) is element (i, j) of the column-vector rotation, the transpose of our rows.
void quaternion_from_matrix33(quaternion& out, const matrix33& m) {
  // Dividing by a component near zero would lose precision, so the trace or the largest diagonal
  // element picks the one to divide by. The identity has trace 3, giving s = 4 and w = 1; a half
  // turn about x has trace -1 and r00 = 1, giving s = 4 and x = 1.
  const float r00 = m.right.x, r10 = m.right.y, r20 = m.right.z;
  const float r01 = m.up.x, r11 = m.up.y, r21 = m.up.z;
  const float r02 = m.forward.x, r12 = m.forward.y, r22 = m.forward.z;
  float trace = r00 + r11 + r22;
  quaternion q;
  if (trace > 0.0f) {
    float s = std::sqrt(trace + 1.0f) * 2.0f;
    q = {(r21 - r12) / s, (r02 - r20) / s, (r10 - r01) / s, 0.25f * s};
  } else if (r00 > r11 && r00 > r22) {
    float s = std::sqrt(1.0f + r00 - r11 - r22) * 2.0f;
    q = {0.25f * s, (r01 + r10) / s, (r02 + r20) / s, (r21 - r12) / s};
  } else if (r11 > r22) {
    float s = std::sqrt(1.0f + r11 - r00 - r22) * 2.0f;
    q = {(r01 + r10) / s, 0.25f * s, (r12 + r21) / s, (r02 - r20) / s};
  } else {
    float s = std::sqrt(1.0f + r22 - r00 - r11) * 2.0f;
    q = {(r02 + r20) / s, (r12 + r21) / s, 0.25f * s, (r10 - r01) / s};
  }
  if (q.w < 0.0f) q = {-q.x, -q.y, -q.z, -q.w};
  quaternion_normalize(q);
  out = q;
}

// Assumes unit length, as nothing is rescaled here. A quarter turn about z has zz = zw = 0.5, so
// right becomes (0, 1, 0) and up (-1, 0, 0).
void quaternion_to_matrix33(matrix33& out, const quaternion& q) {
  float xx = q.x * q.x, yy = q.y * q.y, zz = q.z * q.z;
  float xy = q.x * q.y, xz = q.x * q.z, yz = q.y * q.z;
  float xw = q.x * q.w, yw = q.y * q.w, zw = q.z * q.w;
  out.right = {1.0f - 2.0f * (yy + zz), 2.0f * (xy + zw), 2.0f * (xz - yw)};
  out.up = {2.0f * (xy - zw), 1.0f - 2.0f * (xx + zz), 2.0f * (yz + xw)};
  out.forward = {2.0f * (xz + yw), 2.0f * (yz - xw), 1.0f - 2.0f * (xx + yy)};
}

namespace {

quaternion blend(const quaternion& a, const quaternion& b, float wa, float wb) {
  return {a.x * wa + b.x * wb, a.y * wa + b.y * wb, a.z * wa + b.z * wb, a.w * wa + b.w * wb};
}

}  // namespace

void quaternion_nlerp(quaternion& out, const quaternion& a, const quaternion& b, float t) {
  float sign = quaternion_dot(a, b) < 0.0f ? -1.0f : 1.0f;
  out = blend(a, b, 1.0f - t, sign * t);
  quaternion_normalize(out);
}

void quaternion_slerp(quaternion& out, const quaternion& from, const quaternion& to, float t) {
  float cosine = quaternion_dot(from, to);
  float sign = 1.0f;
  if (cosine < 0.0f) {
    cosine = -cosine;
    sign = -1.0f;
  }
  float wa = 1.0f - t, wb = t;
  // Nearly equal inputs keep the linear weights, because sin(omega) would approach zero. At 90
  // degrees and t = 0.5 both weights are 0.7071.
  if (1.0f - cosine > 1e-7f) {
    float omega = std::acos(float_min(cosine, 1.0f));
    float inv_sin = 1.0f / std::sin(omega);
    wa = std::sin((1.0f - t) * omega) * inv_sin;
    wb = std::sin(t * omega) * inv_sin;
  }
  out = blend(from, to, wa, sign * wb);
}

void quaternion_decompress(quaternion& out, const int16_t packed[4]) {
  constexpr float SCALE = 1.0f / 16383.0f;
  out = {packed[0] * SCALE, packed[1] * SCALE, packed[2] * SCALE, packed[3] * SCALE};
}
