#pragma once
// Scalar and angle helpers. Single precision throughout; never built with -ffast-math, so
// infinities and NaN tests behave as IEEE says.

#include <cmath>

constexpr float PI = 3.14159265358979323846f;
constexpr float PI2 = 2.0f * PI;
constexpr float PI_2 = 0.5f * PI;
constexpr float DEG_TO_RAD = PI / 180.0f;
constexpr float RAD_TO_DEG = 180.0f / PI;

inline float float_sqrt(float x) { return std::sqrt(x); }
inline float float_floor(float x) { return std::floor(x); }
inline float float_ceil(float x) { return std::ceil(x); }
inline float float_abs(float x) { return std::fabs(x); }
inline float float_sin(float x) { return std::sin(x); }
inline float float_cos(float x) { return std::cos(x); }
// The sine of the angle, and its cosine through `out_cos`, both in single precision.
inline float float_sin_cos(float x, float* out_cos) {
  if (out_cos) *out_cos = std::cos(x);
  return std::sin(x);
}
inline float float_tan(float x) { return std::tan(x); }
inline float float_atan2(float y, float x) { return std::atan2(y, x); }
inline float float_log(float x) { return std::log(x); }
inline float float_pow(float x, float y) { return std::pow(x, y); }
inline float float_min(float a, float b) { return a < b ? a : b; }
inline float float_max(float a, float b) { return a > b ? a : b; }
inline float float_clamp(float x, float lo, float hi) { return x < lo ? lo : (x > hi ? hi : x); }
inline void float_clamp_in_place(float& x, float lo, float hi) { x = float_clamp(x, lo, hi); }
// Arc cosine and arc sine with the argument limited to [-1, 1], so rounding past 1 gives no NaN.
inline float float_acos(float x) { return std::acos(float_clamp(x, -1.0f, 1.0f)); }
inline float float_asin(float x) { return std::asin(float_clamp(x, -1.0f, 1.0f)); }

// Nearest integer, halves away from zero.
inline int float_round(float x) { return static_cast<int>(std::lround(x)); }
// (unsigned)(x + 0.5); values out of range (and NaN) are limited to 0 .. UINT_MAX rather than
// converted undefinedly.
inline unsigned float_round_unsigned(float x) {
  if (!(x > 0.0f)) return 0u;
  if (x >= 4294967040.0f) return 0xffffffffu;
  return static_cast<unsigned>(x + 0.5f);
}

// -1 for a negative value, else 1.
inline float float_sign(float x) { return x < 0.0f ? -1.0f : 1.0f; }
inline bool float_greater_equal_tolerance(float a, float b, float tolerance) { return a >= b - tolerance; }
// Strict: |a - b| below the tolerance.
inline bool float_nearly_equal(float a, float b, float tolerance) { return std::fabs(a - b) < tolerance; }
// atan2 that answers 0 when both arguments are 0.
inline float float_atan2_safe(float y, float x) { return (x == 0.0f && y == 0.0f) ? 0.0f : std::atan2(y, x); }

inline float float_lerp(float a, float b, float t) { return a + (b - a) * t; }
// (x - a) / (b - a), limited to [0, 1] when `clamp`; 0 when a equals b.
inline float float_inverse_lerp(float x, float a, float b, bool clamp) {
  if (a == b) return 0.0f;
  float t = (x - a) / (b - a);
  return clamp ? float_clamp(t, 0.0f, 1.0f) : t;
}
// x moved from [a, b] onto [c, d] through float_inverse_lerp (so c when a equals b).
inline float float_remap(float x, float a, float b, float c, float d, bool clamp) {
  return c + float_inverse_lerp(x, a, b, clamp) * (d - c);
}

enum float_ease_kind { EASE_LINEAR = 0, EASE_IN = 1, EASE_IN_OUT = 2, EASE_OUT = 3 };
// Easing of t in [0, 1] (limited to it): quadratic in, in-out or out; unknown kinds are linear.
float float_ease(float t, int kind);

// Moves `value` toward `target` like a point whose speed is limited and that brakes uniformly
// over the damping distance (deceleration = limit^2 / (2 damping distance)). A non-zero
// initial deceleration first brakes a velocity that points away from the target. At most 8
// sub-steps; within epsilon the value snaps to the target and the velocity clears.
void float_approach_damped(float& value, float& velocity, float target, float speed_limit, float damping_distance,
                           float dt, float epsilon, float initial_deceleration);

// The angle moved into [base, base + 2 pi).
float angle_wrap(float angle, float base);
// a - b wrapped into [-pi, pi).
inline float angle_difference(float a, float b) { return angle_wrap(a - b, -PI); }
// From a toward b by t along the shorter way round; the result in [0, 2 pi).
inline float angle_lerp(float a, float b, float t) { return angle_wrap(a + angle_difference(b, a) * t, 0.0f); }

// One sRGB colour component (0..1) to linear light.
float srgb_to_linear(float c);
