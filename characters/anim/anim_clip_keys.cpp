// The decoded key store: see anim_clip_keys.h.

#include "characters/anim/anim_clip_keys.h"

#include <cmath>

#include "base/matrix.h"
#include "base/message.h"
#include "characters/anim/anim_keys.h"

namespace {

// Keys a cursor steps over before the search takes over (as the packed cursors do).
constexpr uint32_t CURSOR_STEPS = 8;
constexpr int ROOT_LIST = ANIM_IMAGE_MAX_TRACKS;

anim_clip_keys g_clips[ANIM_CLIP_KEYS_SLOTS];
quaternion g_rotations[ANIM_CLIP_KEYS_ROTATIONS];
// The arc from each rotation key to the next, as the slerp works it out: its angle (negative when
// the next key is turned to the short arc) and sine, 0 when the keys blend with linear weights.
struct key_arc {
  float theta;
  float sine;
};
key_arc g_arcs[ANIM_CLIP_KEYS_ROTATIONS];
uint16_t g_rotation_frames[ANIM_CLIP_KEYS_ROTATIONS];
vector3 g_translations[ANIM_CLIP_KEYS_TRANSLATIONS];
uint16_t g_translation_frames[ANIM_CLIP_KEYS_TRANSLATIONS];
int g_clip_count = 0;
uint32_t g_rotations_used = 0;

// The first place of `count` free keys in a store of `capacity`, among the ranges the used clips
// hold (first fit); -1 when there is no such gap.
int64_t free_range(uint32_t count, uint32_t capacity, bool rotations) {
  uint32_t start = 0;
  for (bool moved = true; moved;) {
    moved = false;
    for (const anim_clip_keys& c : g_clips) {
      if (!c.used) continue;
      const uint32_t first = rotations ? c.rotation_first : c.translation_first;
      const uint32_t total = rotations ? c.rotation_total : c.translation_total;
      if (total == 0 || first >= start + count || first + total <= start) continue;
      start = first + total;
      moved = true;
    }
    if (uint64_t(start) + count > capacity) return -1;
  }
  return start;
}

uint16_t frame_of(const anim_track& track, size_t times, uint32_t key) {
  const bool wide = (track.flags & ANIM_FLAG_WIDE_TIMES) != 0;
  const size_t at = times + (wide ? 2 : 1) * size_t(key);
  return uint16_t(wide ? track.image[at] | (track.image[at + 1] << 8) : track.image[at]);
}

key_arc arc_of(const quaternion& q0, const quaternion& q1) {
  float d = quaternion_dot(q0, q1);
  const float sign = d < 0.0f ? -1.0f : 1.0f;
  d *= sign;
  if (1.0f - d <= ANIM_LINEAR_WEIGHTS_LIMIT) return {sign, 0.0f};
  const float theta = std::acos(d);
  return {sign * theta, std::sin(theta)};
}

bool decode_track(const anim_track& track, anim_clip_keys& c, int list, uint32_t* rotation_at,
                  uint32_t* translation_at) {
  c.rotations[list] = {*rotation_at, track.rotation_count};
  for (uint32_t k = 0; k < track.rotation_count; ++k, ++*rotation_at) {
    if (!anim_track_rotation_key(track, k, &g_rotations[*rotation_at])) return false;
    g_rotation_frames[*rotation_at] = frame_of(track, track.rotation_times, k);
  }
  const uint32_t first = c.rotations[list].first;
  for (uint32_t k = 0; k + 1 < track.rotation_count; ++k)
    g_arcs[first + k] = arc_of(g_rotations[first + k], g_rotations[first + k + 1]);
  c.translations[list] = {*translation_at, track.translation_count};
  for (uint32_t k = 0; k < track.translation_count; ++k, ++*translation_at) {
    if (!anim_track_translation_key(track, k, &g_translations[*translation_at])) return false;
    g_translation_frames[*translation_at] = frame_of(track, track.translation_times, k);
  }
  return true;
}

// The track of each list: the image's tracks, then its root motion.
bool list_track(const anim_image& image, int list, anim_track* out) {
  return list == ROOT_LIST ? anim_image_root_track(image, out) : anim_image_track(image, list, out);
}

// ---- sampling ----

inline int64_t tick_of(const uint16_t* frames, uint32_t key) { return int64_t(frames[key]) * ANIM_TICKS_PER_KEY_FRAME; }

// The key search of anim_key_search over plain frames: an exact hit on an inner key, else the
// bracket (the first or last one for times outside the keys).
anim_key_bracket search(const uint16_t* frames, uint32_t count, int32_t t) {
  int lo = 0;
  int hi = int(count) - 1;
  while (lo < hi - 1) {
    const int mid = (lo + hi) / 2;
    const int64_t at = tick_of(frames, uint32_t(mid));
    if (at == t) return {mid, mid};
    if (at < t) {
      lo = mid;
    } else {
      hi = mid;
    }
  }
  return {lo, hi};
}

// The bracket through the cursor, accepting the same times as the packed cursors do (and giving
// the search's bracket for each of them); the rest go to the search.
inline anim_key_bracket bracket_of(const uint16_t* frames, uint32_t count, int32_t t, uint16_t cursor) {
  if (cursor != UINT16_MAX && cursor + 1u < count && tick_of(frames, cursor) < t) {
    for (uint32_t k = cursor, steps = 0; steps < CURSOR_STEPS && k + 1 < count; ++k, ++steps) {
      const int64_t next = tick_of(frames, k + 1);
      if (next == t) {
        if (k + 2 >= count || tick_of(frames, k + 2) <= t) break;
        return {int(k + 1), int(k + 1)};
      }
      if (next > t) return {int(k), int(k + 1)};
    }
  }
  return search(frames, count, t);
}

// The bracket of `t` in a list of two keys or more; the cursor (null: none) moves to it.
inline anim_key_bracket list_bracket(const uint16_t* frames, uint32_t count, int32_t t, uint16_t* cursor) {
  const anim_key_bracket b = bracket_of(frames, count, t, cursor ? *cursor : UINT16_MAX);
  if (cursor) *cursor = uint16_t(b.lo);
  return b;
}

inline float factor_of(const uint16_t* frames, const anim_key_bracket& b, int32_t t) {
  const float from = float(frames[b.lo]);
  const float to = float(frames[b.hi]);
  return to == from ? 0.0f : (float(t) * ANIM_KEY_FRAMES_PER_TICK - from) / (to - from);
}

quaternion plain_rotation(const anim_plain_list& list, int32_t t, uint16_t* cursor) {
  if (list.count == 0) return quaternion{};
  const quaternion* keys = g_rotations + list.first;
  if (list.count == 1) return keys[0];
  const uint16_t* frames = g_rotation_frames + list.first;
  const anim_key_bracket b = list_bracket(frames, list.count, t, cursor);
  if (b.lo == b.hi) return keys[b.lo];
  // The slerp of anim_keys_blend_rotation with the bracket's arc worked out at decoding.
  const float u = factor_of(frames, b, t);
  const key_arc& arc = g_arcs[list.first + uint32_t(b.lo)];
  const quaternion& q0 = keys[b.lo];
  quaternion q1 = keys[b.hi];
  float theta = arc.theta;
  if (theta < 0.0f) {
    q1 = {-q1.x, -q1.y, -q1.z, -q1.w};
    theta = -theta;
  }
  float w0 = 1.0f - u;
  float w1 = u;
  if (arc.sine != 0.0f) {
    w0 = std::sin((1.0f - u) * theta) / arc.sine;
    w1 = std::sin(u * theta) / arc.sine;
  }
  return {w0 * q0.x + w1 * q1.x, w0 * q0.y + w1 * q1.y, w0 * q0.z + w1 * q1.z, w0 * q0.w + w1 * q1.w};
}

vector3 plain_translation(const anim_plain_list& list, int32_t t, uint16_t* cursor) {
  if (list.count == 0) return vector3{};
  const vector3* keys = g_translations + list.first;
  if (list.count == 1) return keys[0];
  const uint16_t* frames = g_translation_frames + list.first;
  const anim_key_bracket b = list_bracket(frames, list.count, t, cursor);
  if (b.lo == b.hi) return keys[b.lo];
  const float u = factor_of(frames, b, t);
  return keys[b.lo] * (1.0f - u) + keys[b.hi] * u;
}

}  // namespace

const anim_clip_keys* anim_clip_keys_decode(const anim_image& image) {
  if (image.root_block == 0 || image.track_count > ANIM_IMAGE_MAX_TRACKS) {
    msg_set("decoded keys: the image is not parsed");
    return nullptr;
  }
  uint32_t rotations = 0, translations = 0;
  anim_track track;
  for (int list = 0; list <= ROOT_LIST; ++list) {
    if (list < ROOT_LIST && uint32_t(list) >= image.track_count) continue;
    if (!list_track(image, list, &track)) return nullptr;
    rotations += track.rotation_count;
    translations += track.translation_count;
  }
  anim_clip_keys* slot = nullptr;
  for (anim_clip_keys& c : g_clips) {
    if (!c.used) {
      slot = &c;
      break;
    }
  }
  const int64_t rotation_at = slot ? free_range(rotations, ANIM_CLIP_KEYS_ROTATIONS, true) : -1;
  const int64_t translation_at = slot ? free_range(translations, ANIM_CLIP_KEYS_TRANSLATIONS, false) : -1;
  if (!slot || rotation_at < 0 || translation_at < 0) {
    msg_set("decoded keys: no room for %u rotation and %u translation keys (%d clips held)", rotations, translations,
            g_clip_count);
    return nullptr;
  }
  *slot = anim_clip_keys{};
  uint32_t r = uint32_t(rotation_at), t = uint32_t(translation_at);
  for (int list = 0; list <= ROOT_LIST; ++list) {
    if (list < ROOT_LIST && uint32_t(list) >= image.track_count) continue;
    if (!list_track(image, list, &track) || !decode_track(track, *slot, list, &r, &t)) return nullptr;
  }
  slot->rotation_first = uint32_t(rotation_at);
  slot->rotation_total = rotations;
  slot->translation_first = uint32_t(translation_at);
  slot->translation_total = translations;
  slot->used = true;
  ++g_clip_count;
  g_rotations_used += rotations;
  return slot;
}

void anim_clip_keys_release(const anim_clip_keys* keys) {
  if (!keys || keys < g_clips || keys >= g_clips + ANIM_CLIP_KEYS_SLOTS || !keys->used) return;
  anim_clip_keys& c = g_clips[keys - g_clips];
  g_rotations_used -= c.rotation_total;
  --g_clip_count;
  c = anim_clip_keys{};
}

void anim_clip_keys_clear() {
  for (anim_clip_keys& c : g_clips) {
    if (c.used) c = anim_clip_keys{};
  }
  g_clip_count = 0;
  g_rotations_used = 0;
}

int anim_clip_keys_clip_count() { return g_clip_count; }
uint32_t anim_clip_keys_rotations_used() { return g_rotations_used; }

bool anim_clip_keys_sample(const anim_clip_keys& keys, const anim_image& image, int track, int32_t t,
                           quaternion* rotation, vector3* translation, anim_plain_cursor* cursor,
                           anim_plain_cursor* root) {
  if (track < 0 || uint32_t(track) >= image.track_count) {
    msg_set("decoded keys: track %d of %u", track, image.track_count);
    return false;
  }
  *rotation = plain_rotation(keys.rotations[track], t, cursor ? &cursor->rotation : nullptr);
  *translation = plain_translation(keys.translations[track], t, cursor ? &cursor->translation : nullptr);
  if (track != 0 ||
      (std::fabs(translation->x) <= ANIM_ROOT_AXIS_EPSILON && std::fabs(translation->z) <= ANIM_ROOT_AXIS_EPSILON)) {
    return true;
  }
  const anim_plain_list& turns = keys.rotations[ROOT_LIST];
  if (turns.count == 0) return true;
  quaternion turn = plain_rotation(turns, t, root ? &root->rotation : nullptr);
  quaternion_normalize(turn);
  matrix33 m;
  quaternion_to_matrix33(m, turn);
  *translation = vector3_rotated(*translation, m);
  return true;
}
