/*
 * Turns a packed animation track into separate rotation and translation key lists and samples
 * either at a time in ticks. plain_track_of fills the vectors once; plain_rotation and
 * plain_translation then answer empty and single-key tracks directly, and otherwise find the two
 * surrounding keys and blend them by plain_factor. Each frame list runs parallel to its values, so
 * one index serves both.
 */
#pragma once
// The animation benchmarks' peer: a clip's tracks as plain float keys, decoded once up front, and
// sampled with the same key search, interpolation factor and slerp as the packed keys, without
// decoding.

#include <cmath>
#include <cstdint>
#include <vector>

#include "characters/anim/anim_keys.h"

struct plain_track {
  std::vector<uint32_t> rotation_frames;
  std::vector<quaternion> rotations;
  std::vector<uint32_t> translation_frames;
  std::vector<vector3> translations;
};

inline plain_track plain_track_of(const anim_track& t) {
  plain_track p;
  const size_t width = (t.flags & ANIM_FLAG_WIDE_TIMES) ? 2 : 1;
  for (uint32_t k = 0; k < t.rotation_count; k++) {
    quaternion q;
    anim_track_rotation_key(t, k, &q);
    p.rotations.push_back(q);
    const size_t at = t.rotation_times + width * k;
    // Wide times are two bytes, low byte first: 0x2C, 0x01 gives frame 300.
    p.rotation_frames.push_back(width == 2 ? t.image[at] | (t.image[at + 1] << 8) : t.image[at]);
  }
  for (uint32_t k = 0; k < t.translation_count; k++) {
    vector3 v;
    anim_track_translation_key(t, k, &v);
    p.translations.push_back(v);
    const size_t at = t.translation_times + width * k;
    p.translation_frames.push_back(width == 2 ? t.image[at] | (t.image[at + 1] << 8) : t.image[at]);
  }
  return p;
}

// The library's bracket search over plain frame numbers.
inline void plain_bracket(const std::vector<uint32_t>& frames, int32_t t, int* lo, int* hi) {
  *lo = 0;
  *hi = int(frames.size()) - 1;
  // Needs ascending frames and at least one key. With frames 0, 4, 10, a time at frame 5 ends with
  // lo 1, hi 2, while frame 4 exactly sets both to 1. The end keys are never compared, so a hit
  // there leaves a bracket.
  while (*lo < *hi - 1) {
    const int mid = (*lo + *hi) / 2;
    const int64_t at = int64_t(frames[size_t(mid)]) * ANIM_TICKS_PER_KEY_FRAME;
    if (at == t) {
      *lo = *hi = mid;
      return;
    }
    (at < t ? *lo : *hi) = mid;
  }
}

inline float plain_factor(const std::vector<uint32_t>& frames, int lo, int hi, int32_t t) {
  const float from = float(frames[size_t(lo)]), to = float(frames[size_t(hi)]);
  // Two keys on one frame would divide by zero, so the lower key wins. Frame 5 between 4 and 10
  // gives 1/6.
  return to == from ? 0.0f : (float(t) * ANIM_KEY_FRAMES_PER_TICK - from) / (to - from);
}

inline quaternion plain_rotation(const plain_track& p, int32_t t) {
  if (p.rotations.empty()) return quaternion{};
  if (p.rotations.size() == 1) return p.rotations[0];
  int lo, hi;
  plain_bracket(p.rotation_frames, t, &lo, &hi);
  if (lo == hi) return p.rotations[size_t(lo)];
  const float u = plain_factor(p.rotation_frames, lo, hi, t);
  const quaternion& q0 = p.rotations[size_t(lo)];
  quaternion q1 = p.rotations[size_t(hi)];
  float d = quaternion_dot(q0, q1);
  // q and -q are the same rotation; flipping one makes the blend take the shorter arc.
  if (d < 0.0f) {
    q1 = {-q1.x, -q1.y, -q1.z, -q1.w};
    d = -d;
  }
  float w0 = 1.0f - u, w1 = u;
  // Above a dot of 0.95 the sine gets small as a divisor, so the linear weights stay.
  if (1.0f - d > 0.05f) {
    const float theta = std::acos(d), s = std::sin(theta);
    w0 = std::sin((1.0f - u) * theta) / s;
    w1 = std::sin(u * theta) / s;
  }
  return {w0 * q0.x + w1 * q1.x, w0 * q0.y + w1 * q1.y, w0 * q0.z + w1 * q1.z, w0 * q0.w + w1 * q1.w};
}

inline vector3 plain_translation(const plain_track& p, int32_t t) {
  if (p.translations.empty()) return vector3{};
  if (p.translations.size() == 1) return p.translations[0];
  int lo, hi;
  plain_bracket(p.translation_frames, t, &lo, &hi);
  if (lo == hi) return p.translations[size_t(lo)];
  const float u = plain_factor(p.translation_frames, lo, hi, t);
  return p.translations[size_t(lo)] * (1.0f - u) + p.translations[size_t(hi)] * u;
}
