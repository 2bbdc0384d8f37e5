#pragma once
// Matrices. A `matrix33` is an orientation stored as three rows right, up, forward; a point is a
// row vector multiplied from the left, so local (x, y, z) maps to x right + y up + z forward.
// The rows satisfy right x up = forward. A `matrix43` adds a position; `matrix44` is the 4 x 4
// of the renderer, row-major, again with the row vector on the left.

#include "base/vector.h"

struct matrix33 {
  vector3 right{1.0f, 0.0f, 0.0f};
  vector3 up{0.0f, 1.0f, 0.0f};
  vector3 forward{0.0f, 0.0f, 1.0f};
};

struct matrix43 {
  matrix33 orientation;
  vector3 position;
};

struct matrix44 {
  float m[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
};

// ---- vectors through a frame ----
// v times the matrix: x right + y up + z forward (local direction to world).
inline vector3 vector3_rotated(const vector3& v, const matrix33& m) {
  return m.right * v.x + m.up * v.y + m.forward * v.z;
}
// v times the transpose: (v . right, v . up, v . forward) (world direction to local).
inline vector3 vector3_unrotated(const vector3& v, const matrix33& m) {
  return {vector3_dot(v, m.right), vector3_dot(v, m.up), vector3_dot(v, m.forward)};
}
inline void vector3_rotate(vector3& v, const matrix33& m) { v = vector3_rotated(v, m); }
inline void vector3_rotate_to(vector3& out, const vector3& v, const matrix33& m) { out = vector3_rotated(v, m); }
inline void vector3_unrotate(vector3& v, const matrix33& m) { v = vector3_unrotated(v, m); }
inline void vector3_unrotate_to(vector3& out, const vector3& v, const matrix33& m) { out = vector3_unrotated(v, m); }
// p := (p - origin) times the transposed orientation.
inline void vector3_to_local(vector3& p, const vector3& origin, const matrix33& m) {
  p = vector3_unrotated(p - origin, m);
}
// position + x right + y up + z forward.
inline vector3 vector3_to_world(const vector3& local, const vector3& position, const matrix33& m) {
  return position + vector3_rotated(local, m);
}
inline vector3 vector3_to_world(const vector3& local, const matrix43& t) {
  return vector3_to_world(local, t.position, t.orientation);
}

// ---- matrix33 basics ----
inline void matrix33_identity(matrix33& m) { m = matrix33{}; }
inline void matrix33_assign(matrix33& out, const matrix33& in) { out = in; }
// Nine floats, row by row.
void matrix33_copy_to(const matrix33& m, float out[9]);
void matrix33_copy_from(matrix33& m, const float in[9]);
// out = a x b (a's rows each times b); out may be a or b.
inline void matrix33_multiply(matrix33& out, const matrix33& a, const matrix33& b) {
  matrix33 r;
  r.right = vector3_rotated(a.right, b);
  r.up = vector3_rotated(a.up, b);
  r.forward = vector3_rotated(a.forward, b);
  out = r;
}
void matrix33_transpose_to(matrix33& out, const matrix33& a);
// The general inverse; a singular matrix gives its transpose (the inverse of an orientation).
matrix33 matrix33_inverted(const matrix33& m);
float matrix33_determinant(const matrix33& m);
bool matrix33_is_finite(const matrix33& m);
// Every element within the tolerance.
bool matrix33_nearly_equal(const matrix33& a, const matrix33& b, float tolerance);
// A proper rotation: rows of unit length and orthogonal within 0.0001, right x up along forward.
bool matrix33_is_rotation(const matrix33& m);

// ---- builders ----
// Rotations about the world axes, the same turns as vector3_rotate_x / _y / _z.
void matrix33_rotation_x(matrix33& out, float angle);
void matrix33_rotation_y(matrix33& out, float angle);
void matrix33_rotation_z(matrix33& out, float angle);
// About a unit axis; v times the result equals v turned by vector3_rotate_about_axis.
void matrix33_from_axis_angle(matrix33& out, const vector3& axis, float angle);
// forward = normalised d, right = normalised (f.z, 0, -f.x), up = forward x right. When
// |f.x| and |f.z| are both below 0.0001: forward (0, +-1, 0), right (1, 0, 0), up (0, 0, -+1).
// A zero direction gives the identity.
void matrix33_from_direction(matrix33& out, const vector3& d);
// The same for a forward that is already of unit length (no normalising).
void matrix33_from_forward(matrix33& out, const vector3& forward);
// right = normalise(up hint x forward), up = forward x right; degenerate -> from_direction.
void matrix33_from_forward_up(matrix33& out, const vector3& forward, const vector3& up_hint);
// up = normalise(forward x right hint), right = up x forward; degenerate -> from_direction.
void matrix33_from_forward_right(matrix33& out, const vector3& forward, const vector3& right_hint);
// right kept (normalised), forward = normalise(right x up hint), up = forward x right;
// degenerate -> the identity.
void matrix33_from_right_up(matrix33& out, const vector3& right, const vector3& up_hint);
// Euler angles in radians: bank about forward first, then pitch about right (positive pitch
// turns the forward row down: forward.y = -sin pitch), then heading about up
// (forward = (sin h cos p, -sin p, cos h cos p)).
void matrix33_from_euler(matrix33& out, float pitch, float bank, float heading);
inline matrix33 matrix33_make_euler(float pitch, float bank, float heading) {
  matrix33 m;
  matrix33_from_euler(m, pitch, bank, heading);
  return m;
}

// ---- readers ----
// pitch = -asin(clamp(forward.y)); with a vertical forward row the bank is 0 and the heading
// comes from the right row.
void matrix33_to_euler(const matrix33& m, float& pitch, float& bank, float& heading);
// atan2(forward.x, forward.z); atan2(-right.z, right.x) when forward is vertical.
float matrix33_get_heading(const matrix33& m);
// Heading and pitch of a world direction seen in the frame (its local direction read with the
// Euler convention above); 0 for a zero direction.
float matrix33_get_heading_to(const matrix33& m, const vector3& direction);
float matrix33_get_pitch_to(const matrix33& m, const vector3& direction);
// Axis and angle (0..pi) of a rotation; angle 0 and axis (1, 0, 0) near the identity.
void matrix33_to_axis_angle(const matrix33& m, vector3& axis, float& angle);

// ---- modifiers (in place, radians) ----
// Yaw about the frame's own up row.
void matrix33_rotate_about_up(matrix33& m, float angle);
// Turns up about right, then forward = right x up.
void matrix33_rotate_about_right(matrix33& m, float angle);
// Turns up about forward, then right = up x forward.
void matrix33_rotate_about_forward(matrix33& m, float angle);
// Every row turned about a world axis (any length; zero leaves m unchanged).
void matrix33_rotate_about_axis(matrix33& m, const vector3& axis, float angle);
// Keeps and normalises forward, rebuilds right from the up row and up from the two.
void matrix33_orthonormalize(matrix33& m);
// The same with safe normalising; a degenerate frame is rebuilt from forward alone.
void matrix33_orthonormalize_safe(matrix33& m);

// ---- matrix43 ----
inline void matrix43_identity(matrix43& m) { m = matrix43{}; }
inline void matrix43_set(matrix43& out, const vector3& position, const matrix33& orientation) {
  out.orientation = orientation;
  out.position = position;
}
inline void matrix43_set_position(matrix43& m, const vector3& position) { m.position = position; }
inline vector3 matrix43_get_position(const matrix43& m) { return m.position; }
// The inverse of a rigid transform: transposed orientation, position -p times it.
void matrix43_invert_to(matrix43& out, const matrix43& m);
// The local transform taken into the parent's frame: position = local position x parent
// orientation + parent position, orientation = local orientation x parent orientation. out may
// alias either input.
inline void transform_concat(matrix43& out, const matrix43& local, const matrix43& parent) {
  vector3 position = vector3_to_world(local.position, parent);
  matrix33_multiply(out.orientation, local.orientation, parent.orientation);
  out.position = position;
}
// Rotations blended by quaternion slerp, positions linearly.
void matrix43_interpolate(matrix43& out, const matrix43& a, const matrix43& b, float t);

// ---- matrix44 ----
void matrix44_identity(matrix44& m);
// out = a x b; out may alias either.
void matrix44_multiply(matrix44& out, const matrix44& a, const matrix44& b);
// The inverse; false (out unchanged) for a singular matrix.
bool matrix44_inverse(matrix44& out, const matrix44& m);
// The four-float vector times the matrix, row vector on the left.
void vector4_transform(vector4& out, const vector4& v, const matrix44& m);
