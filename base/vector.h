#pragma once
// Vectors: `vector2` (user interface, map, flat curves), `vector3` (positions and directions of
// the whole program) and vector4. Zero tests use 1e-7. Turning by a `matrix33` lives in matrix.h.

#include <cmath>

#include "base/math_scalar.h"

constexpr float VECTOR_ZERO_EPSILON = 1e-7f;

struct vector2 {
  float x = 0.0f, y = 0.0f;
};

struct vector3 {
  float x = 0.0f, y = 0.0f, z = 0.0f;
};

struct vector4 {
  float x = 0.0f, y = 0.0f, z = 0.0f, w = 0.0f;
};

inline vector2 operator+(vector2 a, vector2 b) { return {a.x + b.x, a.y + b.y}; }
inline vector2 operator-(vector2 a, vector2 b) { return {a.x - b.x, a.y - b.y}; }
inline vector2 operator*(vector2 a, float s) { return {a.x * s, a.y * s}; }

inline vector3 operator+(const vector3& a, const vector3& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline vector3 operator-(const vector3& a, const vector3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline vector3 operator-(const vector3& a) { return {-a.x, -a.y, -a.z}; }
inline vector3 operator*(const vector3& a, float s) { return {a.x * s, a.y * s, a.z * s}; }
inline vector3 operator*(float s, const vector3& a) { return {a.x * s, a.y * s, a.z * s}; }
inline vector3& operator+=(vector3& a, const vector3& b) {
  a.x += b.x;
  a.y += b.y;
  a.z += b.z;
  return a;
}
inline vector3& operator-=(vector3& a, const vector3& b) {
  a.x -= b.x;
  a.y -= b.y;
  a.z -= b.z;
  return a;
}
inline vector3& operator*=(vector3& a, float s) {
  a.x *= s;
  a.y *= s;
  a.z *= s;
  return a;
}

// ---- vector3 basics ----
inline void vector3_zero(vector3& v) { v = vector3{}; }
inline float vector3_dot(const vector3& a, const vector3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline vector3 vector3_cross(const vector3& a, const vector3& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline void vector3_add(vector3& out, const vector3& a, const vector3& b) { out = a + b; }
inline void vector3_subtract(vector3& out, const vector3& a, const vector3& b) { out = a - b; }
inline void vector3_scale_in_place(vector3& v, float s) { v *= s; }
inline vector3 vector3_lerp(const vector3& a, const vector3& b, float t) { return a + (b - a) * t; }

inline float vector3_length_squared(const vector3& v) { return vector3_dot(v, v); }
inline float vector3_length(const vector3& v) { return std::sqrt(vector3_dot(v, v)); }
inline float vector3_length_xz(const vector3& v) { return std::sqrt(v.x * v.x + v.z * v.z); }
// The exact length: a hardware square root is as cheap as the old estimates.
inline float vector3_length_approx(const vector3& v) { return vector3_length(v); }
inline float vector3_distance_squared(const vector3& a, const vector3& b) { return vector3_length_squared(a - b); }
inline float vector3_distance(const vector3& a, const vector3& b) { return vector3_length(a - b); }
inline float vector3_distance_approx(const vector3& a, const vector3& b) { return vector3_length_approx(a - b); }
inline float vector3_distance_squared_xz(const vector3& a, const vector3& b) {
  float dx = a.x - b.x, dz = a.z - b.z;
  return dx * dx + dz * dz;
}
inline float vector3_distance_xz(const vector3& a, const vector3& b) {
  return std::sqrt(vector3_distance_squared_xz(a, b));
}
// |a - b| <= r.
inline bool vector3_within_distance(const vector3& a, const vector3& b, float r) {
  return vector3_distance_squared(a, b) <= r * r;
}

// ---- tests ----
// Every component strictly within +-1e-7.
inline bool vector3_is_zero(const vector3& v) {
  return std::fabs(v.x) < VECTOR_ZERO_EPSILON && std::fabs(v.y) < VECTOR_ZERO_EPSILON &&
         std::fabs(v.z) < VECTOR_ZERO_EPSILON;
}
inline bool vector3_is_finite(const vector3& v) {
  return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}
// | |v| - 1 | <= tolerance.
inline bool vector3_is_unit(const vector3& v, float tolerance) {
  return std::fabs(vector3_length(v) - 1.0f) <= tolerance;
}
// Every component within the tolerance.
inline bool vector3_nearly_equal(const vector3& a, const vector3& b, float tolerance) {
  return std::fabs(a.x - b.x) <= tolerance && std::fabs(a.y - b.y) <= tolerance && std::fabs(a.z - b.z) <= tolerance;
}
// Same direction: the cosine of the angle between a and b is at least 1 - tolerance. Zero
// vectors have no direction and agree with nothing.
bool vector3_is_parallel(const vector3& a, const vector3& b, float tolerance);

// ---- normalising ----
// Plain forms: no zero check.
inline void vector3_normalize(vector3& v) { v *= 1.0f / vector3_length(v); }
inline vector3 vector3_normalized(const vector3& v) { return v * (1.0f / vector3_length(v)); }
// Returns the former length.
inline float vector3_normalize_length(vector3& v) {
  float length = vector3_length(v);
  v *= 1.0f / length;
  return length;
}
// Safe forms: a vector shorter than 1e-7 becomes (1, 0, 0) and its length counts as 0.
inline float vector3_normalize_safe_length(vector3& v) {
  float length = vector3_length(v);
  if (length < VECTOR_ZERO_EPSILON) {
    v = {1.0f, 0.0f, 0.0f};
    return 0.0f;
  }
  v *= 1.0f / length;
  return length;
}
inline void vector3_normalize_safe(vector3& v) { vector3_normalize_safe_length(v); }
inline vector3 vector3_normalized_safe(const vector3& v) {
  vector3 r = v;
  vector3_normalize_safe_length(r);
  return r;
}
// Horizontal forms: y dropped, (x, 0, z) / |(x, z)|; the safe ones give (1, 0, 0) and length 0
// below 1e-7.
inline vector3 vector3_normalized_xz(const vector3& v) {
  float inv = 1.0f / vector3_length_xz(v);
  return {v.x * inv, 0.0f, v.z * inv};
}
inline float vector3_normalize_xz_safe_length(vector3& v) {
  v.y = 0.0f;
  return vector3_normalize_safe_length(v);
}
inline void vector3_normalize_xz_safe(vector3& v) { vector3_normalize_xz_safe_length(v); }
inline vector3 vector3_normalized_xz_safe(const vector3& v) {
  vector3 r = v;
  vector3_normalize_xz_safe_length(r);
  return r;
}

// ---- rotations (radians; positive turns y toward z, z toward x, x toward y) ----
void vector3_rotate_x(vector3& v, float angle);
// x' = x cos a + z sin a, z' = z cos a - x sin a.
void vector3_rotate_y(vector3& v, float angle);
void vector3_rotate_z(vector3& v, float angle);
// About an axis of any length through the origin; a zero axis leaves v unchanged.
void vector3_rotate_about_axis(vector3& v, const vector3& axis, float angle);
// v turned about a unit axis (Rodrigues): v cos + (k x v) sin + k (k . v)(1 - cos).
inline vector3 vector3_rotated_about_unit_axis(const vector3& v, const vector3& k, float angle) {
  float c = std::cos(angle), s = std::sin(angle);
  return v * c + vector3_cross(k, v) * s + k * (vector3_dot(k, v) * (1.0f - c));
}
// `point` turned by the angle about the line through `pivot` along `direction` (the forward
// axis of the frame it turns in); a zero direction leaves it unchanged.
void vector3_rotate_about_point(vector3& out, const vector3& point, float angle, const vector3& pivot,
                                const vector3& direction);
// `from` turned toward `to` by a fraction of the angle between them, about their cross product;
// unchanged when they are parallel.
void vector3_rotate_toward(vector3& out, const vector3& from, const vector3& to, float fraction);

// ---- angles and directions ----
// Signed angle that turns a onto b about the axis (the sense of vector3_rotate_about_axis).
float vector3_signed_angle(const vector3& a, const vector3& b, const vector3& axis);
// Signed horizontal angle from direction a to direction b, in [-pi, pi): the heading
// (atan2(x, z)) of b minus that of a.
float vector3_heading_difference(const vector3& a, const vector3& b);
// out = normalised (a - b) by the safe rule; returns |a - b|.
inline float vector3_direction_between(vector3& out, const vector3& a, const vector3& b) {
  out = a - b;
  return vector3_normalize_safe_length(out);
}
// The unit direction dotted with the safe-normalised direction from `from` to `to`.
inline float vector3_dot_to_point(const vector3& dir, const vector3& from, const vector3& to) {
  return vector3_dot(dir, vector3_normalized_safe(to - from));
}
// v without its component along the unit normal.
inline vector3 vector3_project_on_plane(const vector3& v, const vector3& n) { return v - n * vector3_dot(v, n); }

// ---- random directions from the program-wide generator ----
// Uniform on the sphere: z uniform in [-1, 1], azimuth uniform.
vector3 vector3_random_unit();
// A unit vector whose cosine to the (non-zero) direction is uniform in [min_cos, max_cos] and
// whose roll about it is uniform in [0, 2 pi).
vector3 vector3_random_in_cone(const vector3& direction, float min_cos, float max_cos);
// A unit vector with z uniform in [min_z, max_z] (-1 and 1 give any direction).
vector3 vector3_random_in_z_band(float min_z, float max_z);

// ---- vector2 ----
inline float vector2_dot(vector2 a, vector2 b) { return a.x * b.x + a.y * b.y; }
inline float vector2_length(vector2 v) { return std::sqrt(vector2_dot(v, v)); }
inline void vector2_set(vector2& v, float x, float y) {
  v.x = x;
  v.y = y;
}
inline float vector2_distance_squared(vector2 a, vector2 b) { return vector2_dot(a - b, a - b); }
// Normalises in place and returns the former length; (1, 0) and 0 below 1e-7.
inline float vector2_normalize_safe_length(vector2& v) {
  float length = vector2_length(v);
  if (length < VECTOR_ZERO_EPSILON) {
    v = {1.0f, 0.0f};
    return 0.0f;
  }
  v = v * (1.0f / length);
  return length;
}
inline void vector2_normalize_safe(vector2& v) { vector2_normalize_safe_length(v); }
// (p.y - a.y)(b.x - a.x) - (b.y - a.y)(p.x - a.x): the sign tells the side of line a-b.
inline float vector2_side_of_line(vector2 p, vector2 a, vector2 b) {
  return (p.y - a.y) * (b.x - a.x) - (b.y - a.y) * (p.x - a.x);
}

// ---- vector4 ----
// x, y, z copied, w := 0.
inline void vector4_from_vector3(vector4& out, const vector3& v) { out = {v.x, v.y, v.z, 0.0f}; }
