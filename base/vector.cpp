#include "base/vector.h"

#include "base/matrix.h"
#include "base/random.h"

bool vector3_is_parallel(const vector3& a, const vector3& b, float tolerance) {
  float la = vector3_length(a), lb = vector3_length(b);
  if (la < VECTOR_ZERO_EPSILON || lb < VECTOR_ZERO_EPSILON) return false;
  return vector3_dot(a, b) / (la * lb) >= 1.0f - tolerance;
}

void vector3_rotate_x(vector3& v, float angle) {
  float c = std::cos(angle), s = std::sin(angle);
  float y = v.y * c - v.z * s;
  v.z = v.z * c + v.y * s;
  v.y = y;
}

void vector3_rotate_y(vector3& v, float angle) {
  float c = std::cos(angle), s = std::sin(angle);
  float x = v.x * c + v.z * s;
  v.z = v.z * c - v.x * s;
  v.x = x;
}

void vector3_rotate_z(vector3& v, float angle) {
  float c = std::cos(angle), s = std::sin(angle);
  float x = v.x * c - v.y * s;
  v.y = v.y * c + v.x * s;
  v.x = x;
}

void vector3_rotate_about_axis(vector3& v, const vector3& axis, float angle) {
  float length = vector3_length(axis);
  if (length < VECTOR_ZERO_EPSILON) return;
  v = vector3_rotated_about_unit_axis(v, axis * (1.0f / length), angle);
}

void vector3_rotate_about_point(vector3& out, const vector3& point, float angle, const vector3& pivot,
                                const vector3& direction) {
  vector3 offset = point - pivot;
  vector3_rotate_about_axis(offset, direction, angle);
  out = pivot + offset;
}

void vector3_rotate_toward(vector3& out, const vector3& from, const vector3& to, float fraction) {
  vector3 axis = vector3_cross(from, to);
  float length = vector3_length(axis);
  if (length < VECTOR_ZERO_EPSILON) {
    out = from;
    return;
  }
  axis *= 1.0f / length;
  out = vector3_rotated_about_unit_axis(from, axis, vector3_signed_angle(from, to, axis) * fraction);
}

float vector3_signed_angle(const vector3& a, const vector3& b, const vector3& axis) {
  return std::atan2(vector3_dot(vector3_cross(a, b), vector3_normalized_safe(axis)), vector3_dot(a, b));
}

float vector3_heading_difference(const vector3& a, const vector3& b) {
  return angle_difference(float_atan2_safe(b.x, b.z), float_atan2_safe(a.x, a.z));
}

vector3 vector3_random_unit() { return vector3_random_in_z_band(-1.0f, 1.0f); }

vector3 vector3_random_in_z_band(float min_z, float max_z) {
  float z = random_float_range(min_z, max_z);
  float azimuth = random_float_range(0.0f, PI2);
  float r = std::sqrt(float_max(0.0f, 1.0f - z * z));
  return {r * std::cos(azimuth), r * std::sin(azimuth), z};
}

vector3 vector3_random_in_cone(const vector3& direction, float min_cos, float max_cos) {
  float c = random_float_range(min_cos, max_cos);
  float roll = random_float_range(0.0f, PI2);
  float s = std::sqrt(float_max(0.0f, 1.0f - c * c));
  matrix33 frame;
  matrix33_from_direction(frame, direction);
  return vector3_rotated({s * std::cos(roll), s * std::sin(roll), c}, frame);
}
