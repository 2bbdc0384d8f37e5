/*
 * Evaluates curves straight from the raw key bytes, decoding floats as they are needed and caching
 * nothing. Keyed curves search for the keys around a time, while the sampled ones share one step
 * that turns a fraction into two key indices and a weight, then blend their own components.
 */
#include "effects/vfx/vfx_curves.h"

#include <cmath>
#include <cstring>

#include "base/byte_stream.h"

namespace {

// The two keys around fraction u of a sampled curve and the blend weight between them.
struct sample_span {
  int32_t first = 0;
  int32_t second = 0;
  float weight = 0.0f;
};

// With 5 keys and u = 0.3, x is 4 * 0.3 = 1.2, so keys 1 and 2 blend at weight 0.2. The caller has
// already ruled out an empty curve.
sample_span sample_at(const vfx_curve& curve, float u) {
  sample_span s;
  // Written as a negated comparison so that a NaN fraction also lands on the first key instead of
  // reaching the integer casts below.
  if (curve.count <= 1 || !(u > 0.0f)) return s;
  if (u >= 1.0f) {
    s.first = s.second = curve.count - 1;
    return s;
  }
  const float x = static_cast<float>(curve.count - 1) * u;
  s.first = static_cast<int32_t>(std::floor(x));
  s.second = static_cast<int32_t>(std::ceil(x));
  if (s.second > curve.count - 1) s.second = curve.count - 1;
  s.weight = s.first == s.second ? 0.0f : x - static_cast<float>(s.first);
  return s;
}

float curve_blend(float a, float b, float w) { return a + (b - a) * w; }

}  // namespace

float vfx_key_float(const uint8_t* keys, int32_t key_size, int32_t key, int32_t index) {
  const uint32_t bits = load_le32(keys + static_cast<size_t>(key) * key_size + static_cast<size_t>(index) * 4);
  float value;
  memcpy(&value, &bits, sizeof value);
  return value;
}

float curve_evaluate(const vfx_curve& curve, float t) {
  if (curve.count <= 0 || !curve.keys) return 0.0f;
  const auto time = [&](int32_t k) { return vfx_key_float(curve.keys, VFX_KEYED_KEY_SIZE, k, 0); };
  const auto value = [&](int32_t k) { return vfx_key_float(curve.keys, VFX_KEYED_KEY_SIZE, k, 1); };
  if (curve.count == 1 || t == 0.0f) return value(0);
  for (int32_t k = 0; k < curve.count; ++k) {
    const float kt = time(k);
    // Stops at the first key not before t, so among keys of equal time the earliest one answers an
    // exact hit.
    if (!(kt >= t)) continue;
    // The previous key was passed over for lying before t, so the divisor is above zero. Keys {1,
    // 10} and {3, 20} at t = 1.5 give weight 0.25 and value 12.5. A t before the first key takes
    // that key's value without extrapolating.
    if (kt > t && k > 0) {
      const float pt = time(k - 1);
      return curve_blend(value(k - 1), value(k), (t - pt) / (kt - pt));
    }
    return value(k);
  }
  return value(curve.count - 1);
}

float vfx_sampled_float(const vfx_curve& curve, float u) {
  if (curve.count <= 0 || !curve.keys) return 0.0f;
  const sample_span s = sample_at(curve, u);
  return curve_blend(vfx_key_float(curve.keys, VFX_SAMPLED1_KEY_SIZE, s.first, 1),
                     vfx_key_float(curve.keys, VFX_SAMPLED1_KEY_SIZE, s.second, 1), s.weight);
}

vector3 vfx_sampled_vector(const vfx_curve& curve, float u) {
  if (curve.count <= 0 || !curve.keys) return {};
  const sample_span s = sample_at(curve, u);
  const auto at = [&](int32_t k, int32_t i) { return vfx_key_float(curve.keys, VFX_SAMPLED3_KEY_SIZE, k, i); };
  return {curve_blend(at(s.first, 1), at(s.second, 1), s.weight),
          curve_blend(at(s.first, 2), at(s.second, 2), s.weight),
          curve_blend(at(s.first, 3), at(s.second, 3), s.weight)};
}

quaternion vfx_sampled_quaternion(const vfx_curve& curve, float u) {
  if (curve.count <= 0 || !curve.keys) return {};
  const sample_span s = sample_at(curve, u);
  const auto key = [&](int32_t k) {
    return quaternion{
        vfx_key_float(curve.keys, VFX_QUAT_KEY_SIZE, k, 1), vfx_key_float(curve.keys, VFX_QUAT_KEY_SIZE, k, 2),
        vfx_key_float(curve.keys, VFX_QUAT_KEY_SIZE, k, 3), vfx_key_float(curve.keys, VFX_QUAT_KEY_SIZE, k, 4)};
  };
  // A fraction that falls on a key returns the stored quaternion as it is, without going through
  // the slerp.
  if (s.first == s.second) return key(s.first);
  quaternion out;
  quaternion_slerp(out, key(s.first), key(s.second), s.weight);
  return out;
}

vfx_colour vfx_sampled_colour(const vfx_curve& curve, float u) {
  if (curve.count <= 0 || !curve.keys) return {};
  const sample_span s = sample_at(curve, u);
  // Floats 4 to 7 of a key are its bytes 16 to 31, where the colour lies.
  const auto at = [&](int32_t k, int32_t i) { return vfx_key_float(curve.keys, VFX_COLOUR_KEY_SIZE, k, 4 + i); };
  return {
      curve_blend(at(s.first, 0), at(s.second, 0), s.weight), curve_blend(at(s.first, 1), at(s.second, 1), s.weight),
      curve_blend(at(s.first, 2), at(s.second, 2), s.weight), curve_blend(at(s.first, 3), at(s.second, 3), s.weight)};
}
