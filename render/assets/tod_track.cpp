#include "render/assets/tod_track.h"

#include <cmath>

#include "base/message.h"
#include "base/xml.h"

namespace {

float lerp(float a, float b, float t) { return (1.0f - t) * a + t * b; }
vector4 lerp(const vector4& a, const vector4& b, float t) {
  return {lerp(a.x, b.x, t), lerp(a.y, b.y, t), lerp(a.z, b.z, t), lerp(a.w, b.w, t)};
}

// The first keyed slot at or after `from` going forward around the day; -1 without keys.
template <typename T>
int next_key(const tod_track<T>& track, int from) {
  for (int n = 0; n < TOD_SLOTS; ++n) {
    int slot = (from + n) % TOD_SLOTS;
    if (track.key[slot]) return slot;
  }
  return -1;
}

// The last keyed slot at or before `from` going backward around the day; -1 without keys.
template <typename T>
int previous_key(const tod_track<T>& track, int from) {
  for (int n = 0; n < TOD_SLOTS; ++n) {
    int slot = (from - n + TOD_SLOTS) % TOD_SLOTS;
    if (track.key[slot]) return slot;
  }
  return -1;
}

template <typename T>
void fill(tod_track<T>& track) {
  int prev = previous_key(track, 0);
  if (prev < 0) {
    for (T& v : track.value) v = track.default_value;
    return;
  }
  int next = next_key(track, 1);
  for (int i = 0; i < TOD_SLOTS; ++i) {
    if (track.key[i]) {
      prev = i;
      next = next_key(track, i + 1);
      continue;
    }
    if (prev == next) {
      track.value[i] = track.value[prev];
      continue;
    }
    float t;
    if (prev < next) {
      t = static_cast<float>(i - prev) / static_cast<float>(next - prev);
    } else {
      float d = static_cast<float>(next - prev + TOD_SLOTS);
      t = static_cast<float>(i > prev ? i - prev : i - prev + TOD_SLOTS) / d;
    }
    if (t < 0.0f) t = 0.0f;
    if (t > 1.0f) t = 1.0f;
    track.value[i] = lerp(track.value[prev], track.value[next], t);
  }
}

// Hours doubled and kept inside the day; an undefined hour counts as midnight.
float slot_position(float hours) {
  if (!std::isfinite(hours)) return 0.0f;
  float a = std::fmod(hours * 2.0f, static_cast<float>(TOD_SLOTS));
  if (a < 0.0f) a += TOD_SLOTS;
  return a >= TOD_SLOTS ? 0.0f : a;
}

template <typename T>
T sample(const tod_track<T>& track, float hours) {
  float a = slot_position(hours);
  int low = static_cast<int>(a);
  float f = a - static_cast<float>(low);
  return lerp(track.value[low % TOD_SLOTS], track.value[(low + 1) % TOD_SLOTS], f);
}

// Leaves "FILE: PARAMETER key ..." with the reader's reason as a warning; the key is skipped.
void warn_key(const char* file, const char* parameter) {
  debug_printf("*** Warning: %s: a key of \"%s\" is skipped: %s ***\n", file ? file : "", parameter ? parameter : "",
               thread_scratch_text());
}

// The key's slot (0 without a "time"), or -1 (with a warning) when the time is not a whole number
// in 0..47.
int key_slot(const xml_node* key, const char* file, const char* parameter) {
  const xml_node* time = xml_find_child(key, "time");
  int32_t slot = 0;
  if (!time || xml_read_int(time, &slot, 0, TOD_SLOTS - 1, true)) return slot;
  warn_key(file, parameter);
  return -1;
}

// The key's value (zero without a "value"); false, with a warning, when it is not `count` finite
// numbers.
bool key_value(const xml_node* key, float* out, int count, const char* file, const char* parameter) {
  const xml_node* value = xml_find_child(key, "value");
  if (!value) {
    for (int i = 0; i < count; ++i) out[i] = 0.0f;
    return true;
  }
  if (xml_read_floats(value, out, count)) return true;
  warn_key(file, parameter);
  return false;
}

}  // namespace

void tod_track_reset(tod_track_vec& track, const vector4& default_value) {
  track.default_value = default_value;
  for (int i = 0; i < TOD_SLOTS; ++i) {
    track.key[i] = 0;
    track.value[i] = default_value;
  }
}

void tod_track_reset(tod_track_float& track, float default_value) {
  track.default_value = default_value;
  for (int i = 0; i < TOD_SLOTS; ++i) {
    track.key[i] = 0;
    track.value[i] = default_value;
  }
}

void tod_track_fill_vec(tod_track_vec& track) { fill(track); }
void tod_track_fill_float(tod_track_float& track) { fill(track); }

vector4 tod_track_sample_vec(const tod_track_vec& track, float hours) { return sample(track, hours); }
float tod_track_sample_float(const tod_track_float& track, float hours) { return sample(track, hours); }

vector4 tod_color_premultiply(const vector4& c) { return {c.x * c.w, c.y * c.w, c.z * c.w, c.w}; }

void tod_read_color_keys(const xml_node* element, tod_track_vec& track, const char* file, const char* parameter) {
  for (uint8_t& k : track.key) k = 0;
  for (const xml_node* key = xml_find_child(element, "key"); key; key = xml_find_next(element, key, "key")) {
    int slot = key_slot(key, file, parameter);
    if (slot < 0) continue;
    float v[4];
    if (!key_value(key, v, 4, file, parameter)) continue;
    track.value[slot] = {v[0], v[1], v[2], v[3]};
    track.key[slot] = 1;
  }
  tod_track_fill_vec(track);
}

void tod_read_float_keys(const xml_node* element, tod_track_float& track, const char* file, const char* parameter) {
  for (uint8_t& k : track.key) k = 0;
  for (const xml_node* key = xml_find_child(element, "key"); key; key = xml_find_next(element, key, "key")) {
    int slot = key_slot(key, file, parameter);
    if (slot < 0) continue;
    if (!key_value(key, &track.value[slot], 1, file, parameter)) continue;
    track.key[slot] = 1;
  }
  tod_track_fill_float(track);
}
