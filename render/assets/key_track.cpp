#include "render/assets/key_track.h"

#include "base/quaternion.h"

namespace {

// Where a time falls: `index` is the key whose value holds alone when `blend` is false; otherwise
// the value is blended from key index - 1 by `fraction` towards key index.
struct key_span {
  int index = 0;
  bool blend = false;
  float fraction = 0.0f;
};

key_span locate(const key_track& track, float time) {
  key_span span;
  const int count = track.count;
  const float* times = track.times;
  if (count == 1 || time <= times[0]) return span;
  if (time >= times[count - 1]) {
    span.index = count - 1;
    return span;
  }
  // The first key later than the time, four keys a step while four remain.
  int i = 0;
  while (count - i >= 4 && times[i + 3] <= time) i += 4;
  while (times[i] <= time) ++i;
  if (i == 0) return span;  // a time that compares with nothing (NaN)
  span.index = i;
  float length = times[i] - times[i - 1];
  if (length <= 0.0f) return span;
  span.blend = true;
  span.fraction = (time - times[i - 1]) / length;
  return span;
}

bool usable(const key_track& track) { return track.count > 0 && track.values && track.times; }

quaternion key_rotation(const key_track& track, int index) {
  quaternion q;
  quaternion_decompress(q, static_cast<const int16_t*>(track.values) + index * 4);
  return q;
}

}  // namespace

float key_track_sample_float(const key_track& track, float time) {
  if (!usable(track)) return 0.0f;
  const float* values = static_cast<const float*>(track.values);
  key_span s = locate(track, time);
  if (!s.blend) return values[s.index];
  return (1.0f - s.fraction) * values[s.index - 1] + s.fraction * values[s.index];
}

vector3 key_track_sample_vector(const key_track& track, float time) {
  if (!usable(track)) return vector3{};
  const vector3* values = static_cast<const vector3*>(track.values);
  key_span s = locate(track, time);
  if (!s.blend) return values[s.index];
  return values[s.index - 1] * (1.0f - s.fraction) + values[s.index] * s.fraction;
}

matrix33 key_track_sample_rotation(const key_track& track, float time) {
  matrix33 out;
  if (!usable(track)) return out;
  key_span s = locate(track, time);
  quaternion q = key_rotation(track, s.index);
  if (s.blend) {
    const quaternion to = q;
    quaternion_slerp(q, key_rotation(track, s.index - 1), to, s.fraction);
  }
  quaternion_to_matrix33(out, q);
  return out;
}
