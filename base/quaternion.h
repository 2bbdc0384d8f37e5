#pragma once
// Quaternions x, y, z, w. A unit quaternion (k sin(a/2), cos(a/2)) is the same turn as
// matrix33_from_axis_angle(k, a).

#include <cstdint>

#include "base/matrix.h"

struct quaternion {
  float x = 0.0f, y = 0.0f, z = 0.0f, w = 1.0f;
};

inline float quaternion_dot(const quaternion& a, const quaternion& b) {
  return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
}
// In place; a zero quaternion becomes the identity.
void quaternion_normalize(quaternion& q);
void quaternion_from_axis_angle(quaternion& out, const vector3& unit_axis, float angle);
// The quaternion of a rotation matrix (w kept >= 0).
void quaternion_from_matrix33(quaternion& out, const matrix33& m);
// The rotation matrix of a unit quaternion.
void quaternion_to_matrix33(matrix33& out, const quaternion& q);
// Componentwise blend along the shorter arc, normalised.
void quaternion_nlerp(quaternion& out, const quaternion& a, const quaternion& b, float t);
// Spherical interpolation along the shorter arc (`to` negated when the dot product is
// negative); linear when 1 - cos <= 1e-7.
void quaternion_slerp(quaternion& out, const quaternion& from, const quaternion& to, float t);
// A compressed rotation: four signed 16-bit values x, y, z, w, each scaled by 1/16383.
void quaternion_decompress(quaternion& out, const int16_t packed[4]);
