// Keyframe decoding straight from the packed image bytes; see anim_keys.h for the layout.

#include "characters/anim/anim_keys.h"

#include <cmath>
#include <cstring>

#include "base/matrix.h"
#include "base/message.h"

namespace {

// Four bytes that each hold a 7-bit signed base with a scale bit on top, then one byte whose low
// nibble is the number of keys covered minus one and whose high nibble holds four more scale bits.
constexpr size_t ROTATION_RECORD_SIZE = 5;
constexpr size_t ROTATION_DELTA_SIZE = 4;
// A 16-bit count of the keys covered, then a signed 16-bit base for each of the three axes.
constexpr size_t TRANSLATION_SEGMENT_SIZE = 8;
constexpr size_t TRANSLATION_DELTA_SIZE = 3;
constexpr size_t THIRD_KEY_SIZE = 12;
constexpr float IDENTITY_EPSILON = 0.001f;
constexpr int SCALE_TABLE_SIZE = 256;

// Indexed by the eight scale bits of a rotation record and then by component. It is shared by
// every track and filled by anim_keys_build_scale_table, which has to run before a rotation key is
// decoded.
uint8_t scale_table[SCALE_TABLE_SIZE][4];
bool scale_table_ready = false;

// An empty part needs no bytes, even where alignment put it past the end.
bool keys_fit(anim_bytes image, size_t at, size_t length) {
  // Comparing `length` with the bytes left, after `at` is known to lie inside, avoids the sum `at
  // + length`, which could wrap around for a huge length.
  return length == 0 || (at <= image.size() && length <= image.size() - at);
}

// Returns false so that a caller can leave its reason and fail in one statement.
bool keys_refuse(const char* what, size_t at) {
  msg_set("animation keys: %s at offset %zu runs past the end of the image", what, at);
  return false;
}

// The alignment must be a power of two. It applies to the offset within the image, not to a memory
// address: align_to(5, 2) is 6 and align_to(8, 4) stays 8.
size_t align_to(size_t at, size_t alignment) { return (at + alignment - 1) & ~(alignment - 1); }

// The readers put little-endian values together byte by byte, so an odd offset is fine, as with
// the values of an event curve header. They check no range; the caller does that with keys_fit
// first.
uint32_t read_u16(anim_bytes image, size_t at) { return image[at] | (uint32_t(image[at + 1]) << 8); }
int32_t read_s16(anim_bytes image, size_t at) { return int16_t(uint16_t(read_u16(image, at))); }
uint32_t read_u32(anim_bytes image, size_t at) { return read_u16(image, at) | (read_u16(image, at + 2) << 16); }
float read_f32(anim_bytes image, size_t at) {
  const uint32_t bits = read_u32(image, at);
  float value;
  std::memcpy(&value, &bits, sizeof(value));
  return value;
}

size_t time_width(uint32_t flags) { return (flags & ANIM_FLAG_WIDE_TIMES) ? 2 : 1; }
size_t count_width(uint32_t flags) { return (flags & ANIM_FLAG_WIDE_COUNTS) ? 2 : 1; }

// Frame number of key `key` of the times at `times` (the caller has checked the range).
uint32_t key_frame(anim_bytes image, size_t times, uint32_t flags, uint32_t key) {
  return time_width(flags) == 2 ? read_u16(image, times + 2 * size_t(key)) : image[times + key];
}

uint32_t read_count(anim_bytes image, size_t at, uint32_t flags) {
  return count_width(flags) == 2 ? read_u16(image, at) : image[at];
}

// Times of `count` keys start at `*at` (aligned to 2 when 16-bit); moves `*at` past them.
bool place_times(anim_bytes image, size_t* at, uint32_t count, uint32_t flags, bool align, size_t* start,
                 const char* what) {
  // The padding is stepped over even when there are no keys, so `*at` can then lie past the end of
  // the image. keys_fit accepts that because the length is zero.
  if (align && time_width(flags) == 2) *at = align_to(*at, 2);
  if (!keys_fit(image, *at, count * time_width(flags))) return keys_refuse(what, *at);
  *start = *at;
  *at += count * time_width(flags);
  return true;
}

// Reads the rotation, translation and, when flagged, third key counts, and leaves `*at` on the
// first rotation record. Without the flag third_count keeps the value it had in the fresh track.
bool read_track_counts(anim_bytes image, size_t* at, uint32_t flags, anim_track* out) {
  if (count_width(flags) == 2) *at = align_to(*at, 2);
  const size_t counts = (flags & ANIM_FLAG_THIRD_KEYS) ? 3 : 2;
  if (!keys_fit(image, *at, counts * count_width(flags))) return keys_refuse("track counts", *at);
  out->rotation_count = read_count(image, *at, flags);
  out->translation_count = read_count(image, *at + count_width(flags), flags);
  if (counts == 3) out->third_count = read_count(image, *at + 2 * count_width(flags), flags);
  *at += counts * count_width(flags);
  return true;
}

bool read_rotation_part(anim_bytes image, size_t* at, uint32_t flags, anim_track* out) {
  out->rotation_records = *at;
  // The number of records is not stored, so it is found by adding up the keys they cover until the
  // count is reached. With 20 keys, low nibbles of 15 and 3 cover 16 and 4 keys, which makes two
  // records, and the deltas start 10 bytes on. The last record may claim more keys than remain.
  for (uint32_t covered = 0; covered < out->rotation_count; *at += ROTATION_RECORD_SIZE) {
    if (!keys_fit(image, *at, ROTATION_RECORD_SIZE)) return keys_refuse("rotation base record", *at);
    covered += (image[*at + 4] & 0x0F) + 1u;
  }
  // The deltas follow the last record directly, so this offset also serves as the end of the
  // record list in the walks and cursor checks below.
  out->rotation_deltas = *at;
  if (!keys_fit(image, *at, ROTATION_DELTA_SIZE * out->rotation_count)) return keys_refuse("rotation deltas", *at);
  *at += ROTATION_DELTA_SIZE * out->rotation_count;
  return place_times(image, at, out->rotation_count, flags, true, &out->rotation_times, "rotation times");
}

bool read_translation_part(anim_bytes image, size_t* at, uint32_t flags, anim_track* out) {
  *at = align_to(*at, 2);
  out->translation_segments = *at;
  // A segment may state that it covers 0 keys. `covered` then stays as it is, but `*at` still
  // moves on, so the range check ends the loop on bad data.
  for (uint32_t covered = 0; covered < out->translation_count; *at += TRANSLATION_SEGMENT_SIZE) {
    if (!keys_fit(image, *at, TRANSLATION_SEGMENT_SIZE)) return keys_refuse("translation segment", *at);
    covered += read_u16(image, *at);
  }
  out->translation_deltas = *at;
  if (!keys_fit(image, *at, TRANSLATION_DELTA_SIZE * out->translation_count))
    return keys_refuse("translation deltas", *at);
  *at += TRANSLATION_DELTA_SIZE * out->translation_count;
  return place_times(image, at, out->translation_count, flags, true, &out->translation_times, "translation times");
}

// The third key list is only stepped over.
bool skip_third_part(anim_bytes image, size_t* at, uint32_t flags, const anim_track& track) {
  if (track.third_count == 0) return true;
  *at = align_to(*at, 4);
  if (!keys_fit(image, *at, THIRD_KEY_SIZE * track.third_count)) return keys_refuse("third keys", *at);
  *at += THIRD_KEY_SIZE * track.third_count;
  // The start of these times is thrown away. No alignment is asked for because the keys start on a
  // multiple of 4 and take 12 bytes each, so the offset is already even.
  size_t times = 0;
  return place_times(image, at, track.third_count, flags, false, &times, "third key times");
}

// The low seven bits as a signed number (bit 6 the sign), without a branch.
int32_t signed_base(uint8_t byte) { return int32_t(int8_t(uint8_t(byte << 1))) >> 1; }

// Keys a cursor steps over before the search takes over.
constexpr uint32_t CURSOR_STEPS = 8;

// From 1 to 16 keys, so a walk over rotation records gains at least one key a step.
uint32_t record_covers(const anim_track& track, size_t record) { return (track.image[record + 4] & 0x0F) + 1u; }

// The record covering rotation key `key`, walking on from the record at `at` whose first key is
// `*first` (at most `key`); `*first` becomes the found record's first key.
size_t rotation_record_from(const anim_track& track, size_t at, uint32_t key, uint32_t* first) {
  uint32_t start = *first;
  // The walk never leaves the records, whatever cursor it started from.
  const size_t last = track.rotation_deltas - ROTATION_RECORD_SIZE;
  // With records covering 16 and 4 keys, key 18 fails the first test (18 >= 16), so the walk moves
  // to the second record and `*first` becomes 16. The list must hold at least one record; callers
  // make sure of it by handling a count of zero first.
  for (uint32_t covered = record_covers(track, at); key >= start + covered && at < last;
       covered = record_covers(track, at)) {
    start += covered;
    at += ROTATION_RECORD_SIZE;
  }
  *first = start;
  return at;
}

// The record covering rotation key `key` and that record's first key.
size_t rotation_record_of(const anim_track& track, uint32_t key, uint32_t* first) {
  *first = 0;
  return rotation_record_from(track, track.rotation_records, key, first);
}

// The translation segment covering key `key`, walking on from the segment at `at` whose first key
// is `*first` (at most `key`).
size_t translation_segment_from(const anim_track& track, size_t at, uint32_t key, uint32_t* first) {
  uint32_t start = *first;
  const size_t last = track.translation_deltas - TRANSLATION_SEGMENT_SIZE;
  // `running` is the first key after the current segment. With segments covering 10 and 6 keys,
  // key 12 passes 10, moves on to the second segment and stops at 16, leaving 10 in `*first`.
  for (uint32_t running = start + read_u16(track.image, at); running <= key && at < last;
       running += read_u16(track.image, at)) {
    start = running;
    at += TRANSLATION_SEGMENT_SIZE;
  }
  *first = start;
  return at;
}

// The key's record (or segment) through the cursor when it lies at or before the key, else from
// the start of the list at `list`.
size_t record_through(const anim_key_cursor* cursor, size_t list, size_t end, uint32_t key, uint32_t* first) {
  // A cursor key of UINT16_MAX marks a cursor that holds nothing yet. The walks only go forward,
  // so a cursor whose block starts after the key is of no use, and one whose block lies outside
  // the list is ignored.
  if (cursor && cursor->key != UINT16_MAX && cursor->first <= key && cursor->block >= list && cursor->block < end) {
    *first = cursor->first;
    return cursor->block;
  }
  *first = 0;
  return list;
}

// The bracket of `t` through the cursor: its key when `t` lies strictly between that key's time and
// the next one's, or a few keys on, and an exact hit on a key a few on that lies strictly between
// its neighbours (the search finds such a key exactly too; it never reports the end keys exact).
// Earlier times, other exact hits and times outside the keys go to the search, which gives the
// same bracket for every time the cursor accepts.
bool cursor_bracket(anim_bytes image, size_t times, uint32_t count, uint32_t flags, int32_t t,
                    const anim_key_cursor* cursor, anim_key_bracket* out) {
  // The key's time must be strictly before `t`. When they are equal the search decides, since it
  // reports an inner key as an exact hit but the first key as the start of a bracket.
  if (cursor && cursor->key != UINT16_MAX && cursor->key + 1u < count &&
      int64_t(key_frame(image, times, flags, cursor->key)) * ANIM_TICKS_PER_KEY_FRAME < t) {
    for (uint32_t k = cursor->key, steps = 0; steps < CURSOR_STEPS && k + 1 < count; ++k, ++steps) {
      // Computed in 64 bits, so a large frame number times the ticks per frame cannot overflow
      // before it is compared with `t`.
      const int64_t next = int64_t(key_frame(image, times, flags, k + 1)) * ANIM_TICKS_PER_KEY_FRAME;
      if (next == t) {
        // Leaves two cases to the search: a hit on the last key, which it reports as the bracket
        // of the last two keys, and neighbouring keys with the same time, where its choice depends
        // on the keys it probes.
        if (k + 2 >= count || int64_t(key_frame(image, times, flags, k + 2)) * ANIM_TICKS_PER_KEY_FRAME <= t) break;
        *out = {int(k + 1), int(k + 1)};
        return true;
      }
      if (next > t) {
        *out = {int(k), int(k + 1)};
        return true;
      }
    }
  }
  return anim_key_search(image, times, count, flags, t, out);
}

// Sums of the rotation deltas of keys first..key, per component.
void rotation_sums(const anim_track& track, uint32_t first, uint32_t key, int32_t sums[4]) {
  // Deltas add up from the first key of the record, whose own delta counts too. Deltas of 3, -1
  // and 2 give sums of 3, 2 and 4 for the record's first three keys. They start again at zero with
  // the next record, so `first` must be that record's first key.
  sums[0] = sums[1] = sums[2] = sums[3] = 0;
  const uint8_t* delta = track.image.data() + track.rotation_deltas + ROTATION_DELTA_SIZE * first;
  for (uint32_t k = first; k <= key; k++, delta += ROTATION_DELTA_SIZE) {
    for (int c = 0; c < 4; c++) sums[c] += int8_t(delta[c]);
  }
}

// Turns a key's sums into a quaternion with the base and scales of its record. The result is not
// normalised.
quaternion rotation_from_sums(const anim_track& track, size_t record, const int32_t sums[4]) {
  const uint8_t* bytes = track.image.data() + record;
  // The top bits of the four base bytes form the high half of the index, x highest, and the high
  // nibble of the fifth byte forms the low half. anim_keys_build_scale_table takes the index apart
  // in the same order.
  const uint8_t* scale =
      scale_table[((bytes[0] >> 7) << 3 | (bytes[1] >> 7) << 2 | (bytes[2] >> 7) << 1 | (bytes[3] >> 7)) * 16 +
                  (bytes[4] >> 4)];
  const auto component = [&](int c) {
    // A base of 10, a scale of 4 and a sum of 5 give 10 * 256 + 20 = 2580 before the final scale.
    // Keeping just the low 16 bits also lets a sum pass through the cursor as an unsigned 16-bit
    // value: -3 and 65533 give the same low bits after the multiplication.
    const int16_t v = int16_t(uint16_t(uint32_t(signed_base(bytes[c]) * 256 + scale[c] * sums[c])));
    return float(v) * ANIM_ROTATION_KEY_SCALE;
  };
  quaternion q;
  q.x = component(0);
  q.y = component(1);
  q.z = component(2);
  q.w = component(3);
  return q;
}

// The record holding rotation key `lo` and the key's delta sums, stepping on from the cursor when
// it lies at or before the key (the sums carry on within the same record).
size_t rotation_place(const anim_track& track, const anim_rotation_cursor* cursor, uint32_t lo, uint32_t* first,
                      int32_t sums[4]) {
  // Without a usable cursor the record is looked for from the start of the list and its deltas are
  // summed from its first key.
  if (!cursor || cursor->key == UINT16_MAX || cursor->first > lo || cursor->block < track.rotation_records ||
      cursor->block >= track.rotation_deltas) {
    *first = 0;
    const size_t record = rotation_record_from(track, track.rotation_records, lo, first);
    rotation_sums(track, *first, lo, sums);
    return record;
  }
  *first = cursor->first;
  const size_t record = rotation_record_from(track, cursor->block, lo, first);
  // Stored sums can only be added to, so they are of use when the key lies in the same record and
  // not before the cursor's key. Otherwise the sums are built again from the record's first key.
  if (record != cursor->block || cursor->key > lo) {
    rotation_sums(track, *first, lo, sums);
    return record;
  }
  for (int c = 0; c < 4; c++) sums[c] = cursor->sums[c];
  const uint8_t* delta = track.image.data() + track.rotation_deltas + ROTATION_DELTA_SIZE * (cursor->key + 1u);
  // From a cursor on key 20 to key 22 of the same record this adds the deltas of keys 21 and 22.
  // When the cursor is already on `lo` the loop adds nothing and the stored sums stand.
  for (uint32_t k = cursor->key + 1u; k <= lo; k++, delta += ROTATION_DELTA_SIZE) {
    for (int c = 0; c < 4; c++) sums[c] += int8_t(delta[c]);
  }
  return record;
}

// Rotation key lo + 1 from the record at `record` (first key `first`) holding key `lo`, whose delta
// sums are `lo_sums`.
quaternion rotation_after(const anim_track& track, size_t record, uint32_t first, uint32_t lo,
                          const int32_t lo_sums[4]) {
  int32_t sums[4] = {lo_sums[0], lo_sums[1], lo_sums[2], lo_sums[3]};
  // The caller must know that key lo + 1 exists; here it is the upper key of a bracket.
  const uint32_t hi = lo + 1;
  const uint8_t* delta = track.image.data() + track.rotation_deltas + ROTATION_DELTA_SIZE * hi;
  if (hi < first + record_covers(track, record)) {
    for (int c = 0; c < 4; c++) sums[c] += int8_t(delta[c]);
  } else {
    // Key `hi` is the first key of the next record, so its sum is its own delta alone and the sums
    // of the previous record are dropped.
    record += ROTATION_RECORD_SIZE;
    for (int c = 0; c < 4; c++) sums[c] = int8_t(delta[c]);
  }
  return rotation_from_sums(track, record, sums);
}

// Whether the cursor's lower key is key `lo` as decoded (its keys were decoded from this track's
// bytes: the cursor belongs to the track), and whether its upper key, key lo + 1, is decoded too.
bool cursor_holds(const anim_rotation_cursor* cursor, uint32_t lo) { return cursor && cursor->key == lo; }
// The upper key counts only after a blended sample has decoded it. An exact hit moves the cursor
// without decoding the next key and clears upper_ready.
bool cursor_holds_bracket(const anim_rotation_cursor* cursor, uint32_t lo) {
  return cursor_holds(cursor, lo) && cursor->upper_ready;
}

// Stores the position and sums but leaves the decoded keys and upper_ready alone. The caller must
// set those too, or the cursor would pair a new key number with old rotations.
void cursor_set(anim_rotation_cursor* cursor, uint32_t key, uint32_t first, size_t record, const int32_t sums[4]) {
  cursor->key = uint16_t(key);
  cursor->first = uint16_t(first);
  cursor->block = uint32_t(record);
  for (int c = 0; c < 4; c++) cursor->sums[c] = uint16_t(uint32_t(sums[c]));
}

// Rotation key `key` through the cursor (an exact hit): the cursor's own key, its bracket's upper
// key, or the key decoded on from its record. The cursor moves to the key, whose next key is not
// decoded until a sample needs it.
quaternion rotation_key_through(const anim_track& track, uint32_t key, anim_rotation_cursor* cursor) {
  if (cursor_holds(cursor, key)) return cursor->lower;
  uint32_t first = 0;
  int32_t sums[4];
  // Has to come before cursor_set, because it carries on from the cursor's old record and sums. It
  // is needed even when the rotation itself can be taken from the cursor, since the cursor moves
  // to this key's sums.
  const size_t record = rotation_place(track, cursor, key, &first, sums);
  const quaternion q =
      key > 0 && cursor_holds_bracket(cursor, key - 1) ? cursor->upper : rotation_from_sums(track, record, sums);
  cursor_set(cursor, key, first, record, sums);
  cursor->lower = q;
  cursor->upper_ready = false;
  return q;
}

// Unlike rotation deltas, translation deltas do not add up: a key is its segment's base plus its
// own delta, so it is decoded without reading the keys before it. The `+ 2` steps over the
// segment's key count.
vector3 translation_from_segment(const anim_track& track, size_t segment, uint32_t key) {
  const size_t delta = track.translation_deltas + TRANSLATION_DELTA_SIZE * key;
  float axes[3];
  for (size_t axis = 0; axis < 3; axis++) {
    axes[axis] = float(read_s16(track.image, segment + 2 + 2 * axis)) * ANIM_TRANSLATION_SEGMENT_SCALE +
                 float(int8_t(track.image[delta + axis])) * ANIM_TRANSLATION_DELTA_SCALE;
  }
  return {axes[0], axes[1], axes[2]};
}

// The bracket's factor from a checked track's times (the reads were checked with the track).
float bracket_factor(const anim_track& track, size_t times, const anim_key_bracket& bracket, int32_t t) {
  // The key times are frame numbers while `t` is in ticks, so `t` is converted first. Between
  // frames 10 and 14, a time at frame 11 gives 0.25. The factor is not clamped: a time outside the
  // two keys gives a value below 0 or above 1.
  const float from = float(key_frame(track.image, times, track.flags, uint32_t(bracket.lo)));
  const float to = float(key_frame(track.image, times, track.flags, uint32_t(bracket.hi)));
  return to == from ? 0.0f : (float(t) * ANIM_KEY_FRAMES_PER_TICK - from) / (to - from);
}

}  // namespace

// Spherical blend with weights that sum to 1 when the two rotations are close. The result is not
// normalised, so a caller that builds a matrix from it normalises it first, as rotation_matrix
// does.
quaternion anim_keys_blend_rotation(const quaternion& q0, quaternion q1, float u) {
  float d = quaternion_dot(q0, q1);
  // A quaternion and its negative are the same rotation. Flipping one when the dot product is
  // negative makes the blend take the shorter way round; q1 is passed by value, so the caller's
  // key (or the cursor's) is not changed.
  if (d < 0.0f) {
    q1 = {-q1.x, -q1.y, -q1.z, -q1.w};
    d = -d;
  }
  float w0 = 1.0f - u;
  float w1 = u;
  // Near-equal rotations keep the linear weights, because sin(theta) goes towards zero there and
  // the divisions below would lose their meaning.
  if (1.0f - d > ANIM_LINEAR_WEIGHTS_LIMIT) {
    const float theta = std::acos(d);
    const float s = std::sin(theta);
    w0 = std::sin((1.0f - u) * theta) / s;
    w1 = std::sin(u * theta) / s;
  }
  return {w0 * q0.x + w1 * q1.x, w0 * q0.y + w1 * q1.y, w0 * q0.z + w1 * q1.z, w0 * q0.w + w1 * q1.w};
}

namespace {

// Values above the cap become exactly 1, so a curve that is full but for rounding reads as full
// weight. Lower values pass unchanged.
float normalised_curve(float value) { return value > ANIM_CURVE_CAP ? 1.0f : value; }

// A matrix is returned even when the track cannot be sampled, so callers must test `*ok` before
// they use the result.
matrix33 rotation_matrix(const anim_track& track, int32_t t, bool* ok) {
  quaternion q;
  *ok = anim_track_rotation(track, t, &q);
  quaternion_normalize(q);
  matrix33 m;
  quaternion_to_matrix33(m, q);
  return m;
}

// The absolute value of w lets both (0, 0, 0, 1) and (0, 0, 0, -1) pass, as they are the same
// rotation.
bool near_identity(const quaternion& q) {
  return std::fabs(q.x) <= IDENTITY_EPSILON && std::fabs(q.y) <= IDENTITY_EPSILON &&
         std::fabs(q.z) <= IDENTITY_EPSILON && std::fabs(1.0f - std::fabs(q.w)) <= IDENTITY_EPSILON;
}

// trans(b) - trans(a).
bool root_translation_delta(const anim_track& root, int32_t a, int32_t b, vector3* out) {
  // Both samples must succeed before `*out` is written, so a failure leaves it as the caller set
  // it.
  vector3 from, to;
  if (!anim_track_translation(root, a, &from) || !anim_track_translation(root, b, &to)) return false;
  *out = to - from;
  return true;
}

// Linear blend of the values at a bracket (weights 1 - u and u).
float keys_blend(float from, float to, float u) { return (1.0f - u) * from + u * to; }

}  // namespace

void anim_keys_build_scale_table() {
  // Multiplier by (first scale bit, second scale bit): 00 -> 1, 01 -> 2, 10 -> 4, 11 -> 32.
  static constexpr uint8_t MULTIPLIERS[4] = {1, 2, 4, 32};
  // The high four bits of the index are the first scale bits and the low four the second, x first
  // in both. Index 0x8A (1000 1010) gives x the pair 11, y 00, z 01 and w 00, so the multipliers
  // are 32, 1, 2 and 1.
  for (int index = 0; index < SCALE_TABLE_SIZE; index++) {
    for (int c = 0; c < 4; c++) {
      const int first = (index >> (7 - c)) & 1;
      const int second = (index >> (3 - c)) & 1;
      scale_table[index][c] = MULTIPLIERS[first * 2 + second];
    }
  }
  scale_table_ready = true;
}

bool anim_keys_scale_table_built() { return scale_table_ready; }

const uint8_t* anim_keys_scale_entry(int index) {
  // Null until the table is built or for an index outside it; otherwise a pointer to four
  // multipliers in the shared table, which the caller must not free.
  if (!scale_table_ready || index < 0 || index >= SCALE_TABLE_SIZE) return nullptr;
  return scale_table[index];
}

// Finds where the parts of one track lie and checks that they fit in the image, without decoding a
// key. The sampling functions rely on these checks and read most bytes without testing them again.
// On failure `*out` is partly filled and must not be sampled.
bool anim_track_read(anim_bytes image, size_t offset, uint32_t flags, anim_track* out) {
  *out = anim_track{};
  out->image = image;
  out->flags = flags;
  // The parts have no stored offsets: each starts where the one before ended, so they must be read
  // in this order, and the third keys must be stepped over to find the end of the track.
  size_t at = offset;
  if (!read_track_counts(image, &at, flags, out) || !read_rotation_part(image, &at, flags, out) ||
      !read_translation_part(image, &at, flags, out) || !skip_third_part(image, &at, flags, *out)) {
    return false;
  }
  out->end = at;
  return true;
}

// Packs the offsets and counts of a checked track into a smaller record. The counts fit 16 bits
// because the image stores them in one or two bytes. The image, the flags, the third count and the
// end are not kept.
anim_track_layout anim_track_layout_of(const anim_track& track) {
  anim_track_layout layout;
  layout.rotation_records = uint32_t(track.rotation_records);
  layout.rotation_deltas = uint32_t(track.rotation_deltas);
  layout.rotation_times = uint32_t(track.rotation_times);
  layout.translation_segments = uint32_t(track.translation_segments);
  layout.translation_deltas = uint32_t(track.translation_deltas);
  layout.translation_times = uint32_t(track.translation_times);
  layout.rotation_count = uint16_t(track.rotation_count);
  layout.translation_count = uint16_t(track.translation_count);
  return layout;
}

// Rebuilds a track for sampling without walking or checking the bytes again. The image and flags
// must be the ones the layout was taken from; third_count and `end` keep their defaults.
anim_track anim_track_from_layout(anim_bytes image, uint32_t flags, const anim_track_layout& layout) {
  anim_track track;
  track.image = image;
  track.flags = flags;
  track.rotation_count = layout.rotation_count;
  track.translation_count = layout.translation_count;
  track.rotation_records = layout.rotation_records;
  track.rotation_deltas = layout.rotation_deltas;
  track.rotation_times = layout.rotation_times;
  track.translation_segments = layout.translation_segments;
  track.translation_deltas = layout.translation_deltas;
  track.translation_times = layout.translation_times;
  return track;
}

// Binary search for the key at time `t` or the two neighbouring keys around it. The times must
// rise from key to key, as the halving depends on their order.
bool anim_key_search(anim_bytes image, size_t times, uint32_t count, uint32_t flags, int32_t t, anim_key_bracket* out) {
  if (count < 2) {
    msg_set("animation keys: a key search needs 2 keys, got %u", count);
    return false;
  }
  if (!keys_fit(image, times, count * time_width(flags))) return keys_refuse("key times", times);
  int lo = 0;
  int hi = int(count) - 1;
  // The end keys are never probed. With keys at frames 0, 4, 8 and 12, frame 9 gives {2, 3} and
  // frame 4 the exact {1, 1}, but frame 0 gives {0, 1} and a time after frame 12 gives {2, 3}.
  while (lo < hi - 1) {
    const int mid = (lo + hi) / 2;
    const int64_t at = int64_t(key_frame(image, times, flags, uint32_t(mid))) * ANIM_TICKS_PER_KEY_FRAME;
    if (at == t) {
      *out = {mid, mid};
      return true;
    }
    if (at < t) {
      lo = mid;
    } else {
      hi = mid;
    }
  }
  *out = {lo, hi};
  return true;
}

// The checked form of bracket_factor, for brackets and offsets that come from a caller. It tests
// the higher of the two keys, which covers the other one as well.
bool anim_key_factor(anim_bytes image, size_t times, uint32_t flags, const anim_key_bracket& bracket, int32_t t,
                     float* out) {
  const size_t last = size_t(bracket.lo > bracket.hi ? bracket.lo : bracket.hi);
  if (bracket.lo < 0 || bracket.hi < 0 || !keys_fit(image, times, (last + 1) * time_width(flags))) {
    return keys_refuse("key times", times);
  }
  const float from = float(key_frame(image, times, flags, uint32_t(bracket.lo)));
  const float to = float(key_frame(image, times, flags, uint32_t(bracket.hi)));
  // Equal frames only come from damaged data or an exact hit: no division by zero.
  *out = to == from ? 0.0f : (float(t) * ANIM_KEY_FRAMES_PER_TICK - from) / (to - from);
  return true;
}

// Decodes one key from scratch: it walks the records from the start of the list, then sums the
// deltas up to the key. Samples that follow one another are cheaper through a cursor.
bool anim_track_rotation_key(const anim_track& track, uint32_t key, quaternion* out) {
  if (key >= track.rotation_count) {
    msg_set("animation keys: rotation key %u of %u", key, track.rotation_count);
    return false;
  }
  if (!scale_table_ready) {
    msg_set("animation keys: the key-scale table is not built");
    return false;
  }
  uint32_t first = 0;
  const size_t record = rotation_record_of(track, key, &first);
  int32_t sums[4];
  rotation_sums(track, first, key, sums);
  *out = rotation_from_sums(track, record, sums);
  return true;
}

bool anim_track_rotation(const anim_track& track, int32_t t, quaternion* out) {
  return anim_track_rotation(track, t, out, nullptr);
}

bool anim_track_rotation(const anim_track& track, int32_t t, quaternion* out, anim_rotation_cursor* cursor) {
  // A track without rotation keys gives a default quaternion, and one with a single key gives that
  // key at any time. Both return before the bracket search, which needs two keys, and leave the
  // cursor as it was.
  if (track.rotation_count == 0) {
    *out = quaternion{};
    return true;
  }
  if (track.rotation_count == 1) return anim_track_rotation_key(track, 0, out);
  anim_key_bracket bracket;
  if (!cursor_bracket(track.image, track.rotation_times, track.rotation_count, track.flags, t, cursor, &bracket)) {
    return false;
  }
  if (bracket.lo == bracket.hi && !cursor) return anim_track_rotation_key(track, uint32_t(bracket.lo), out);
  // Tested here because the paths below decode through the table without a check of their own;
  // anim_track_rotation_key makes the same test for itself.
  if (!scale_table_ready) {
    msg_set("animation keys: the key-scale table is not built");
    return false;
  }
  if (bracket.lo == bracket.hi) {
    *out = rotation_key_through(track, uint32_t(bracket.lo), cursor);
    return true;
  }
  const float u = bracket_factor(track, track.rotation_times, bracket, t);
  const uint32_t lo = uint32_t(bracket.lo);
  // When playback is still between the same two keys, both are already decoded and just the factor
  // changes, so no key bytes are read.
  if (cursor_holds_bracket(cursor, lo)) {
    *out = anim_keys_blend_rotation(cursor->lower, cursor->upper, u);
    return true;
  }
  uint32_t first = 0;
  int32_t sums[4];
  const size_t record = rotation_place(track, cursor, lo, &first, sums);
  // The cursor's own lower key, or a key on from its bracket, whose upper key is this lower key.
  quaternion q0;
  // Moving on by one key turns the old upper key into the new lower one, so one new key is decoded
  // instead of two.
  if (cursor_holds(cursor, lo)) {
    q0 = cursor->lower;
  } else if (lo > 0 && cursor_holds_bracket(cursor, lo - 1)) {
    q0 = cursor->upper;
  } else {
    q0 = rotation_from_sums(track, record, sums);
  }
  const quaternion q1 = rotation_after(track, record, first, lo, sums);
  if (cursor) {
    // The cursor is written last, since the steps above read its old position and keys. `q0` is a
    // copy, so replacing `upper` does not disturb it.
    cursor_set(cursor, lo, first, record, sums);
    cursor->lower = q0;
    cursor->upper = q1;
    cursor->upper_ready = true;
  }
  *out = anim_keys_blend_rotation(q0, q1, u);
  return true;
}

bool anim_track_translation_key(const anim_track& track, uint32_t key, vector3* out) {
  if (key >= track.translation_count) {
    msg_set("animation keys: translation key %u of %u", key, track.translation_count);
    return false;
  }
  uint32_t first = 0;
  const size_t segment = translation_segment_from(track, track.translation_segments, key, &first);
  *out = translation_from_segment(track, segment, key);
  return true;
}

bool anim_track_translation(const anim_track& track, int32_t t, vector3* out) {
  return anim_track_translation(track, t, out, nullptr);
}

// Works like the rotation sampler, but its cursor remembers just the key and its segment. Decoding
// a translation key is one addition an axis, so there are no decoded keys to keep.
bool anim_track_translation(const anim_track& track, int32_t t, vector3* out, anim_key_cursor* cursor) {
  if (track.translation_count == 0) {
    *out = vector3{};
    return true;
  }
  if (track.translation_count == 1) return anim_track_translation_key(track, 0, out);
  anim_key_bracket bracket;
  if (!cursor_bracket(track.image, track.translation_times, track.translation_count, track.flags, t, cursor,
                      &bracket)) {
    return false;
  }
  const uint32_t lo = uint32_t(bracket.lo);
  uint32_t first = 0;
  // The cursor gives a starting point at or before the key, and the next line walks from there to
  // the segment that covers it.
  size_t segment = record_through(cursor, track.translation_segments, track.translation_deltas, lo, &first);
  segment = translation_segment_from(track, segment, lo, &first);
  if (bracket.lo == bracket.hi) {
    if (cursor) *cursor = {uint16_t(lo), uint16_t(first), uint32_t(segment)};
    *out = translation_from_segment(track, segment, lo);
    return true;
  }
  const float u = bracket_factor(track, track.translation_times, bracket, t);
  const vector3 from = translation_from_segment(track, segment, lo);
  // A separate copy, because finding the segment of key lo + 1 can move it on to the next segment,
  // while the cursor below must keep the first key of the segment holding `lo`.
  uint32_t next_first = first;
  const vector3 to =
      translation_from_segment(track, translation_segment_from(track, segment, lo + 1, &next_first), lo + 1);
  if (cursor) *cursor = {uint16_t(lo), uint16_t(first), uint32_t(segment)};
  *out = from * (1.0f - u) + to * u;
  return true;
}

// Finds one track's keys in a block that holds the key counts of the tracks, then the values of
// all of them, then the times of all of them, and samples them through anim_weight_keys. Without
// the weight-curve flag the weight is 1.
bool anim_weight_curve(anim_bytes image, size_t offset, uint32_t track_count, uint32_t flags, uint32_t track, int32_t t,
                       float* out) {
  if (track >= track_count) {
    msg_set("animation keys: weight curve of track %u of %u", track, track_count);
    return false;
  }
  if (!(flags & ANIM_FLAG_WEIGHT_CURVES)) {
    *out = 1.0f;
    return true;
  }
  if (!keys_fit(image, offset, track_count * count_width(flags))) return keys_refuse("weight-curve counts", offset);
  size_t total = 0;
  size_t start = 0;
  uint32_t count = 0;
  // Runs over every track, even past the wanted one, because the times start after the values of
  // all tracks. With counts 2, 0 and 3, track 2 starts at key 2 of 5: its values lie 8 bytes into
  // the values, and its times, when 16-bit, 4 bytes into the times.
  for (uint32_t k = 0; k < track_count; k++) {
    const uint32_t n = read_count(image, offset + k * count_width(flags), flags);
    if (k == track) {
      start = total;
      count = n;
    }
    total += n;
  }
  const size_t values = align_to(offset + track_count * count_width(flags), 4);
  const size_t times = values + 4 * total;
  if (!keys_fit(image, values, 4 * total)) return keys_refuse("weight-curve values", values);
  if (!keys_fit(image, times, total * time_width(flags))) return keys_refuse("weight-curve times", times);
  return anim_weight_keys(image, values + 4 * start, times + start * time_width(flags), count, flags, t, out);
}

bool anim_weight_keys(anim_bytes image, size_t own_values, size_t own_times, uint32_t count, uint32_t flags, int32_t t,
                      float* out) {
  if (!keys_fit(image, own_values, 4 * size_t(count)) || !keys_fit(image, own_times, count * time_width(flags)))
    return keys_refuse("weight-curve keys", own_values);
  // A track without keys of its own has full weight, the same as an image without weight curves.
  if (count == 0) {
    *out = 1.0f;
    return true;
  }
  float value = read_f32(image, own_values);
  // Times after the last key hold the last value and times before the first key hold the first.
  // The search and factor would otherwise run on past the end keys, since the factor is not
  // clamped.
  if (count > 1 && t > int64_t(key_frame(image, own_times, flags, count - 1)) * ANIM_TICKS_PER_KEY_FRAME) {
    value = read_f32(image, own_values + 4 * size_t(count - 1));
  } else if (count > 1 && t >= int64_t(key_frame(image, own_times, flags, 0)) * ANIM_TICKS_PER_KEY_FRAME) {
    anim_key_bracket bracket;
    float u = 0.0f;
    if (!anim_key_search(image, own_times, count, flags, t, &bracket) ||
        !anim_key_factor(image, own_times, flags, bracket, t, &u)) {
      return false;
    }
    value = keys_blend(read_f32(image, own_values + 4 * size_t(bracket.lo)),
                       read_f32(image, own_values + 4 * size_t(bracket.hi)), u);
  }
  *out = normalised_curve(value);
  return true;
}

// Reads the header of one event curve, a 32-bit id and a 16-bit count, and finds its one-byte
// values and the times after them. `end` is where the curve stops, so the caller can go on from
// there. On failure `*out` is partly filled.
bool anim_event_curve_read(anim_bytes image, size_t offset, uint32_t flags, anim_event_curve* out) {
  *out = anim_event_curve{};
  out->image = image;
  out->flags = flags;
  if (!keys_fit(image, offset, 6)) return keys_refuse("event curve", offset);
  out->id = read_u32(image, offset);
  out->count = read_u16(image, offset + 4);
  out->values = offset + 6;
  size_t at = out->values;
  if (!keys_fit(image, at, out->count)) return keys_refuse("event curve values", at);
  at += out->count;
  if (!place_times(image, &at, out->count, flags, true, &out->times, "event curve times")) return false;
  out->end = at;
  return true;
}

// Samples the curve as anim_weight_keys does, holding the end values outside the keys and giving 1
// without keys, but from byte values. The blend is done in bytes and divided by 255 afterwards:
// halfway between 0 and 255 is 127.5, which gives 0.5.
bool anim_event_curve_value(const anim_event_curve& curve, int32_t t, float* out) {
  if (curve.count == 0) {
    *out = 1.0f;
    return true;
  }
  if (!keys_fit(curve.image, curve.values, curve.count) ||
      !keys_fit(curve.image, curve.times, curve.count * time_width(curve.flags))) {
    return keys_refuse("event curve", curve.values);
  }
  const uint32_t last = curve.count - 1;
  float value = float(curve.image[curve.values]);
  if (curve.count > 1 &&
      t > int64_t(key_frame(curve.image, curve.times, curve.flags, last)) * ANIM_TICKS_PER_KEY_FRAME) {
    value = float(curve.image[curve.values + last]);
  } else if (curve.count > 1 &&
             t >= int64_t(key_frame(curve.image, curve.times, curve.flags, 0)) * ANIM_TICKS_PER_KEY_FRAME) {
    anim_key_bracket bracket;
    float u = 0.0f;
    if (!anim_key_search(curve.image, curve.times, curve.count, curve.flags, t, &bracket) ||
        !anim_key_factor(curve.image, curve.times, curve.flags, bracket, t, &u)) {
      return false;
    }
    value = keys_blend(float(curve.image[curve.values + size_t(bracket.lo)]),
                       float(curve.image[curve.values + size_t(bracket.hi)]), u);
  }
  *out = normalised_curve(value / 255.0f);
  return true;
}

// The change of heading between two times; turns about other axes are not reported as such. It is
// 0 for equal times or fewer than two keys, and stays 0 when a sample fails.
bool anim_root_rotation_change(const anim_track& root, int32_t a, int32_t b, float* out) {
  *out = 0.0f;
  if (a == b || root.rotation_count < 2) return true;
  bool ok_a = false, ok_b = false;
  const matrix33 from = rotation_matrix(root, a, &ok_a);
  const matrix33 to = rotation_matrix(root, b, &ok_b);
  if (!ok_a || !ok_b) return false;
  // Undo rot(a), then apply rot(b) (row vectors: v x from^T x to).
  matrix33 undo, change;
  // The transpose of a rotation matrix is its inverse, so no general inversion is needed. It holds
  // because rotation_matrix normalises the quaternion first.
  matrix33_transpose_to(undo, from);
  matrix33_multiply(change, undo, to);
  *out = matrix33_get_heading(change);
  return true;
}

// Gives the root's movement from `a` to `b` twice: turned by the root's rotation at `b`, and
// turned by its rotation at time 0. Both are zero for equal times or a track without translation.
// `*in_b` may already be written when a later sample fails, so the result counts only on true.
bool anim_root_translation_change(const anim_track& root, int32_t a, int32_t b, vector3* in_b, vector3* in_start) {
  *in_b = vector3{};
  *in_start = vector3{};
  if (a == b || root.translation_count == 0) return true;
  vector3 d;
  if (!root_translation_delta(root, a, b, &d)) return false;
  bool ok = false;
  *in_b = vector3_rotated(d, rotation_matrix(root, b, &ok));
  if (!ok) return false;
  quaternion start;
  if (!anim_track_rotation(root, 0, &start)) return false;
  quaternion_normalize(start);
  // A start rotation this close to none would hardly change the movement, so it is passed on
  // without building a matrix.
  if (near_identity(start)) {
    *in_start = d;
    return true;
  }
  matrix33 m;
  quaternion_to_matrix33(m, start);
  *in_start = vector3_rotated(d, m);
  return true;
}

// The same movement turned by the root's rotation at `a` instead. Without rotation keys it is
// returned unturned. On a failed rotation `*out` has been written already, so callers must test
// the result.
bool anim_root_translation_in_a(const anim_track& root, int32_t a, int32_t b, vector3* out) {
  *out = vector3{};
  if (a == b || root.translation_count == 0) return true;
  vector3 d;
  if (!root_translation_delta(root, a, b, &d)) return false;
  if (root.rotation_count == 0) {
    *out = d;
    return true;
  }
  bool ok = false;
  *out = vector3_rotated(d, rotation_matrix(root, a, &ok));
  return ok;
}

bool anim_root_velocity(const anim_track& root, int32_t a, int32_t b, vector3* out) {
  *out = vector3{};
  // Equal times would make the tick span below zero, so they give no velocity instead of a
  // division by zero.
  if (a == b) return true;
  vector3 in_b, in_start;
  if (!anim_root_translation_change(root, a, b, &in_b, &in_start)) return false;
  *out = in_b * (float(ANIM_TICKS_PER_SECOND) / float(int64_t(b) - int64_t(a)));
  return true;
}

// The heading of the rotation with its sign turned round, so it runs opposite to what
// matrix33_get_heading and anim_root_rotation_change report. The argument is copied and
// normalised, so any non-zero length will do.
float anim_root_total_turn(const quaternion& total_rotation) {
  quaternion q = total_rotation;
  quaternion_normalize(q);
  matrix33 m;
  quaternion_to_matrix33(m, q);
  return -matrix33_get_heading(m);
}

bool anim_root_moves(const vector3& total_translation) {
  // Compares squared lengths, which saves a square root; the limit is therefore a squared
  // distance, and a movement exactly on it does not count.
  return vector3_dot(total_translation, total_translation) > ANIM_MOVES_MIN_SQUARED;
}
