#pragma once
// A clip's keys decoded once into plain floats when the clip is bound, shared by every player of
// the clip: a sample then reads two ready keys instead of summing packed deltas. The samples equal
// the packed decode's (the same key search, factor and slerp over the same decoded values).
//
// The store is fixed: ANIM_CLIP_KEYS_SLOTS clips (1 KB each: every track's two lists),
// ANIM_CLIP_KEYS_ROTATIONS rotation keys (a 16-byte quaternion, a 2-byte frame and the 8-byte arc to
// the next key: 1.7 MB) and ANIM_CLIP_KEYS_TRANSLATIONS translation keys (a 12-byte vector and a
// 2-byte frame: 0.46 MB), 2.7 MB in all. A clip that does not fit is refused and its players decode
// its packed keys as before. Main thread only for decoding and releasing; samplers (the animation
// jobs) only read.

#include <cstdint>

#include "base/quaternion.h"
#include "base/vector.h"
#include "characters/anim/anim_image.h"

constexpr int ANIM_CLIP_KEYS_SLOTS = 512;
constexpr uint32_t ANIM_CLIP_KEYS_ROTATIONS = 65536;
constexpr uint32_t ANIM_CLIP_KEYS_TRANSLATIONS = 32768;

// One key list's place in the store.
struct anim_plain_list {
  uint32_t first = 0;
  uint32_t count = 0;
};

// A decoded clip: each track's rotation and translation lists, the root-motion track's last.
struct anim_clip_keys {
  anim_plain_list rotations[ANIM_IMAGE_MAX_TRACKS + 1];
  anim_plain_list translations[ANIM_IMAGE_MAX_TRACKS + 1];
  uint32_t rotation_first = 0;  // the clip's whole range in each store
  uint32_t rotation_total = 0;
  uint32_t translation_first = 0;
  uint32_t translation_total = 0;
  bool used = false;
};

// A sampler's place in a clip's decoded lists: the lower key of the last bracket of each list
// (UINT16_MAX none). It only speeds the search up; a sample does not depend on it.
struct anim_plain_cursor {
  uint16_t rotation = UINT16_MAX;
  uint16_t translation = UINT16_MAX;
};

// Decodes the image's tracks and root motion into the store; null with a reason when the store has
// no room (the caller keeps sampling the packed keys).
const anim_clip_keys* anim_clip_keys_decode(const anim_image& image);
// Gives a decoded clip's room back (null: nothing).
void anim_clip_keys_release(const anim_clip_keys* keys);
// Empties the store.
void anim_clip_keys_clear();
// Clips decoded and keys held.
int anim_clip_keys_clip_count();
uint32_t anim_clip_keys_rotations_used();

// Rotation (not normalised) and translation of track `track` at `t`, as anim_sample_track gives
// them from the packed keys (the first track's translation turned by the root motion's rotation);
// `cursor` and `root` may be null. False for a track the image does not have.
bool anim_clip_keys_sample(const anim_clip_keys& keys, const anim_image& image, int track, int32_t t,
                           quaternion* rotation, vector3* translation, anim_plain_cursor* cursor,
                           anim_plain_cursor* root);
