#pragma once
// The particle engine's animation curves. A curve is a count and an array of little-endian keys
// that stays in the loaded effect file (or in the emitter when an expression sets it). A keyed
// curve has keys {time, value} evaluated at a time in seconds; a sampled curve spreads its keys
// evenly over the effect duration (the stored key time is ignored) and is evaluated at a fraction.

#include <cstdint>

#include "base/quaternion.h"
#include "base/vector.h"

// Key sizes in bytes.
constexpr int32_t VFX_KEYED_KEY_SIZE = 8;      // time, value
constexpr int32_t VFX_SAMPLED1_KEY_SIZE = 8;   // time, value
constexpr int32_t VFX_SAMPLED3_KEY_SIZE = 16;  // time, x, y, z
constexpr int32_t VFX_QUAT_KEY_SIZE = 20;      // time, x, y, z, w
constexpr int32_t VFX_COLOUR_KEY_SIZE = 32;    // value at bytes 16 to 31

struct vfx_curve {
  int32_t count = 0;
  const uint8_t* keys = nullptr;
};

// A four-float colour.
struct vfx_colour {
  float r = 0.0f, g = 0.0f, b = 0.0f, a = 0.0f;
};

// One float of a key (little-endian), `index` floats into key `key` of keys of `key_size` bytes.
float vfx_key_float(const uint8_t* keys, int32_t key_size, int32_t key, int32_t index);

// Keyed curve at t: the first key for one key or t = 0; linear between the keys around t; the last
// key past the end. 0 for an empty curve.
float curve_evaluate(const vfx_curve& curve, float t);
// Sampled curves at u in [0, 1] (clamped). Empty curves give zero (identity for quaternions).
float vfx_sampled_float(const vfx_curve& curve, float u);
vector3 vfx_sampled_vector(const vfx_curve& curve, float u);
quaternion vfx_sampled_quaternion(const vfx_curve& curve, float u);
vfx_colour vfx_sampled_colour(const vfx_curve& curve, float u);
