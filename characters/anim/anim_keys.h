#pragma once
// Keyframe tracks of an animation image, decoded on the fly from the packed bytes (nothing is
// written back): track blocks, quantised rotation and translation keys, the key-time search and
// interpolation, per-bone weight curves, event curves and the root-motion queries.
//
// Every reader takes the whole image as a byte span (its start is the image start, to which the
// 2- and 4-byte alignments are counted) and the offset of the block. A block, section or key that
// does not fit the span is refused: the call returns false (or -1) and leaves the reason in the
// thread's message buffer.
//
// Time is counted in ticks (1/4800 s); key times are frame numbers at 60 frames per second
// (frame f is f x 80 ticks).
//
// Track block (little-endian): counts R, T (and V with ANIM_FLAG_THIRD_KEYS), 8-bit or 16-bit;
// 5-byte rotation base records covering R keys; 4R rotation delta bytes; R rotation times;
// (align 2) 8-byte translation segments covering T keys; 3T translation delta bytes; T translation
// times; (align 4, when V > 0) 12V bytes of third keys; V third times. 16-bit counts and times
// start at an even offset.

#include <cstddef>
#include <cstdint>
#include <span>

#include "base/quaternion.h"
#include "base/vector.h"

using anim_bytes = std::span<const uint8_t>;

// Animation flags that change the layout of the keys.
constexpr uint32_t ANIM_FLAG_WIDE_TIMES = 0x02;
constexpr uint32_t ANIM_FLAG_THIRD_KEYS = 0x20;
constexpr uint32_t ANIM_FLAG_WEIGHT_CURVES = 0x40;
constexpr uint32_t ANIM_FLAG_WIDE_COUNTS = 0x80;

constexpr int ANIM_TICKS_PER_SECOND = 4800;
constexpr int ANIM_TICKS_PER_KEY_FRAME = 80;
constexpr float ANIM_KEY_FRAMES_PER_TICK = 0.0125f;
// 16385 / 2^28: the single-precision value nearest 1/16383.
constexpr float ANIM_ROTATION_KEY_SCALE = 16385.0f / 268435456.0f;
constexpr float ANIM_TRANSLATION_SEGMENT_SCALE = 1.0f / 64.0f;
constexpr float ANIM_TRANSLATION_DELTA_SCALE = 1.0f / 4000.0f;
constexpr float ANIM_CURVE_CAP = 1.01f;
constexpr float ANIM_MOVES_MIN_SQUARED = 0.2f;

// Layout of one checked track block (offsets from the image start).
struct anim_track {
  anim_bytes image;
  uint32_t flags = 0;
  uint32_t rotation_count = 0;
  uint32_t translation_count = 0;
  uint32_t third_count = 0;
  size_t rotation_records = 0;
  size_t rotation_deltas = 0;
  size_t rotation_times = 0;
  size_t translation_segments = 0;
  size_t translation_deltas = 0;
  size_t translation_times = 0;
  size_t end = 0;  // the next block starts here
};

// Where the parts of a checked track block start (offsets from the image start), kept once per
// clip so that sampling never walks the block again.
struct anim_track_layout {
  uint32_t rotation_records = 0;
  uint32_t rotation_deltas = 0;
  uint32_t rotation_times = 0;
  uint32_t translation_segments = 0;
  uint32_t translation_deltas = 0;
  uint32_t translation_times = 0;
  uint16_t rotation_count = 0;
  uint16_t translation_count = 0;
};

// A sampler's place in one key list: the lower key of the last bracket, the first key of the
// rotation record (or translation segment) holding it and that record's offset. A playing track
// keeps one per list so the next, slightly later sample steps on from it instead of searching
// the times and walking the records from the start. Only a cursor of the same track may be
// passed; a cursor that does not fit the time is ignored and set anew.
struct anim_key_cursor {
  uint16_t key = UINT16_MAX;  // none yet
  uint16_t first = 0;
  uint32_t block = 0;
};
// A rotation list's cursor also keeps the key's delta sums (modulo 2^16, all a key needs) and the
// two keys of its bracket as decoded: the next sample in the same bracket decodes nothing, and one
// a key on decodes only its upper key. After an exact hit on a key only that key is decoded
// (`upper_ready` false).
struct anim_rotation_cursor : anim_key_cursor {
  uint16_t sums[4] = {};
  quaternion lower;
  quaternion upper;
  bool upper_ready = false;
};
struct anim_track_cursor {
  anim_rotation_cursor rotation;
  anim_key_cursor translation;
};

// The bracket of a key search: lo == hi on an exact hit.
struct anim_key_bracket {
  int lo = 0;
  int hi = 0;
};

// One event curve of the curve block.
struct anim_event_curve {
  anim_bytes image;
  uint32_t flags = 0;
  uint32_t id = 0;
  uint32_t count = 0;
  size_t values = 0;
  size_t times = 0;
  size_t end = 0;
};

// The four delta multipliers of each combination of a base record's eight scale bits, indexed by
// (first bits, x highest) x 16 + (byte 4 >> 4). Built once at start-up by the library's init.
void anim_keys_build_scale_table();
bool anim_keys_scale_table_built();
// The multipliers of one index (null before the table is built).
const uint8_t* anim_keys_scale_entry(int index);

// Checks the track block at `offset` and fills `out`; false when it does not fit the image.
bool anim_track_read(anim_bytes image, size_t offset, uint32_t flags, anim_track* out);

// The layout of a checked track and the track again from it (no checks: the layout came from a
// checked block of the same image).
anim_track_layout anim_track_layout_of(const anim_track& track);
anim_track anim_track_from_layout(anim_bytes image, uint32_t flags, const anim_track_layout& layout);

// Bracket of time `t` among `count` >= 2 key times at `times` (8- or 16-bit by `flags`). The end
// keys are never reported exact; a time outside the keys gives the first or last bracket.
// False when the times do not fit the image.
bool anim_key_search(anim_bytes image, size_t times, uint32_t count, uint32_t flags, int32_t t, anim_key_bracket* out);
// u = (t x 0.0125 - frame lo) / (frame hi - frame lo), not clamped (0 when the frames are equal).
bool anim_key_factor(anim_bytes image, size_t times, uint32_t flags, const anim_key_bracket& bracket, int32_t t,
                     float* out);

// Rotation key `key` of the track (not normalised).
bool anim_track_rotation_key(const anim_track& track, uint32_t key, quaternion* out);
// Rotation at `t`: identity without keys, slerp along the short arc between brackets (linear
// weights when 1 - dot <= 0.05); not normalised.
bool anim_track_rotation(const anim_track& track, int32_t t, quaternion* out);
// The same through the track's cursor (null: none); the result does not depend on the cursor.
bool anim_track_rotation(const anim_track& track, int32_t t, quaternion* out, anim_rotation_cursor* cursor);
// Keys closer than this (1 - dot) blend with linear weights.
constexpr float ANIM_LINEAR_WEIGHTS_LIMIT = 0.05f;
// The slerp the rotation samplers blend a bracket's keys with: along the short arc from q0 to q1 at
// u, linear weights when 1 - dot <= 0.05; not normalised.
quaternion anim_keys_blend_rotation(const quaternion& q0, quaternion q1, float u);
// Translation key `key` (metres) and the translation at `t` (zero without keys).
bool anim_track_translation_key(const anim_track& track, uint32_t key, vector3* out);
bool anim_track_translation(const anim_track& track, int32_t t, vector3* out);
bool anim_track_translation(const anim_track& track, int32_t t, vector3* out, anim_key_cursor* cursor);

// Weight of track `track` at `t` from the weight-curve section at `offset` of an animation with
// `track_count` tracks: 1.0 without keys; a result above 1.01 becomes 1.0.
bool anim_weight_curve(anim_bytes image, size_t offset, uint32_t track_count, uint32_t flags, uint32_t track, int32_t t,
                       float* out);

// The same from one track's own curve keys: `count` values at `values` and times at `times`.
bool anim_weight_keys(anim_bytes image, size_t values, size_t times, uint32_t count, uint32_t flags, int32_t t,
                      float* out);

// Checks the event curve at `offset`; its value at `t` (0..1; 1.0 without keys).
bool anim_event_curve_read(anim_bytes image, size_t offset, uint32_t flags, anim_event_curve* out);
bool anim_event_curve_value(const anim_event_curve& curve, int32_t t, float* out);

// ---- root motion (the root-motion block is one track block) ----
// Heading (radians) of rot(b) x inverse(rot(a)); 0 when a == b or with fewer than 2 rotation keys.
bool anim_root_rotation_change(const anim_track& root, int32_t a, int32_t b, float* out);
// d = trans(b) - trans(a) turned by rot(b) into `in_b`, and by rot(0) into `in_start` (d itself
// when rot(0) is the identity within 0.001); both zero when a == b or without translation keys.
bool anim_root_translation_change(const anim_track& root, int32_t a, int32_t b, vector3* in_b, vector3* in_start);
// d turned by rot(a) (d itself without rotation keys).
bool anim_root_translation_in_a(const anim_track& root, int32_t a, int32_t b, vector3* out);
// The change in the frame of b over (b - a) / 4800 seconds; zero when a == b.
bool anim_root_velocity(const anim_track& root, int32_t a, int32_t b, vector3* out);
// Total turn of an animation from the header's total rotation: the negated heading.
float anim_root_total_turn(const quaternion& total_rotation);
// Whether an animation with this total translation (from its header) moves its owner.
bool anim_root_moves(const vector3& total_translation);
