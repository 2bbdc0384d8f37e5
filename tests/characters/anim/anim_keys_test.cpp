// Keyframe tracks decoded from hand-built track bytes.

#include "characters/anim/anim_keys.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

#include "base/matrix.h"
#include "base/message.h"

namespace {

// Builds small track blocks byte by byte and checks what the key decoders read from them, so the
// layout is spelled out here instead of coming from the image writer. image_builder appends the
// raw bytes, encode_key and put_rotations turn quaternions into records and deltas, and root_block
// joins rotation and translation keys into one block. A track test then reads its block with
// anim_track_read and samples keys or times from the result; the weight, event and key search
// tests call their readers on the bytes directly. Stored key times count frames, while sample
// times are passed in ticks, hence the products with the constant below.
constexpr int32_t TICKS_PER_FRAME = 80;

// Little-endian bytes of a test image; offsets count from its start.
struct image_builder {
  // Offset 0 of the image is the first byte here, so a test that wants a part at an odd offset
  // pushes a filler byte first.
  std::vector<uint8_t> bytes;
  void u8(uint32_t v) { bytes.push_back(uint8_t(v)); }
  // Only the low 16 bits are kept. A negative value is passed through int16_t and uint16_t first,
  // so that -128 goes out as 0xFF80.
  void u16(uint32_t v) {
    u8(v & 0xFF);
    u8(v >> 8);
  }
  void f32(float v) {
    uint32_t bits;
    std::memcpy(&bits, &v, sizeof(bits));
    u16(bits & 0xFFFF);
    u16(bits >> 16);
  }
  // Pads to a multiple of n from the image start, not from the current part. The filler is 0xEE
  // rather than zero, so a reader that forgets to skip it gets a wrong value instead of a
  // plausible 0.
  void align(size_t n) {
    while (bytes.size() % n) u8(0xEE);
  }
  // A view, not a copy: the builder has to outlive it, and pushing more bytes may reallocate the
  // vector and leave the view dangling. The tests finish the block before they take it.
  anim_bytes span() const { return anim_bytes(bytes.data(), bytes.size()); }
};

// One rotation base record plus the delta of its single key that decode to the component values
// `v` exactly.
struct encoded_key {
  uint8_t record[5];
  int8_t delta[4];
};

// Searches for a base, a multiplier and a delta with base * 256 + multiplier * delta == v, trying
// the small multipliers first. 300 gives base 1, multiplier 1, delta 44. 16384 lies 256 above the
// top base's 63 * 256, which is delta 128 at multiplier 2 and so too large; it takes multiplier 4
// with delta 64.
encoded_key encode_key(const int16_t v[4]) {
  static constexpr int MULTIPLIERS[4] = {1, 2, 4, 32};
  // Zeroed because the fifth byte is built up with |= below. Its low nibble stays 0, which means
  // that the record covers one key.
  encoded_key out{};
  for (int c = 0; c < 4; c++) {
    bool found = false;
    for (int m = 0; m < 4 && !found; m++) {
      for (int base = -64; base <= 63 && !found; base++) {
        const int rest = v[c] - base * 256;
        // The remainder has to divide evenly and the quotient has to fit a signed byte, or the key
        // would decode to a neighbouring value.
        if (rest % MULTIPLIERS[m] != 0 || rest / MULTIPLIERS[m] < -128 || rest / MULTIPLIERS[m] > 127) continue;
        // The base is stored as seven bits in two's complement (-64 becomes 0x40), with the high
        // bit of the multiplier index in bit 7. The index's low bit goes to the fifth byte, from
        // bit 7 for x down to bit 4 for w. Multiplier 4 is index 2, so it sets only the first of
        // the two.
        out.record[c] = uint8_t((base & 0x7F) | ((m >> 1) << 7));
        out.record[4] |= uint8_t((m & 1) << (7 - c));
        out.delta[c] = int8_t(rest / MULTIPLIERS[m]);
        found = true;
      }
    }
    // Fails the test at the value that cannot be encoded, rather than later at a sample that looks
    // wrong.
    EXPECT_TRUE(found) << v[c];
  }
  return out;
}

// Even values: near 1.0 a single key reaches them only with a multiplier of 2 or more.
int16_t quantise(float f) { return int16_t(2 * std::lround(f * 16383.0f / 2.0f)); }

// A track of rotation keys, one base record per key, at the given frames (8-bit counts and times).
struct rotation_keys {
  std::vector<quaternion> keys;
  std::vector<uint32_t> frames;
};

// Layout: all the records, then all the deltas, then all the times. Of the flags only the wide
// times matter here; the caller writes the key counts beforehand, in the width its own flags ask
// for.
void put_rotations(image_builder& b, const rotation_keys& r, uint32_t flags) {
  std::vector<encoded_key> enc;
  for (const quaternion& q : r.keys) {
    const int16_t v[4] = {quantise(q.x), quantise(q.y), quantise(q.z), quantise(q.w)};
    enc.push_back(encode_key(v));
  }
  for (const encoded_key& e : enc) {
    for (uint8_t byte : e.record) b.u8(byte);
  }
  for (const encoded_key& e : enc) {
    for (int8_t d : e.delta) b.u8(uint8_t(d));
  }
  // Records and deltas take 9 bytes a key, so an odd number of keys can leave the 16-bit times at
  // an odd offset without this.
  if (flags & ANIM_FLAG_WIDE_TIMES) b.align(2);
  for (uint32_t f : r.frames) (flags & ANIM_FLAG_WIDE_TIMES) ? b.u16(f) : b.u8(f);
}

// The value that a key written by put_rotations decodes to, so tests can compare with tolerance 0.
// The factor 16383 in quantise and the 16385 / 2^28 of the key scale cancel almost fully, as 16383
// * 16385 = 2^28 - 1; what remains is the rounding to even steps.
quaternion quantised(const quaternion& q) {
  return {quantise(q.x) * ANIM_ROTATION_KEY_SCALE, quantise(q.y) * ANIM_ROTATION_KEY_SCALE,
          quantise(q.z) * ANIM_ROTATION_KEY_SCALE, quantise(q.w) * ANIM_ROTATION_KEY_SCALE};
}

quaternion about_y(float angle) { return {0.0f, std::sin(angle / 2), 0.0f, std::cos(angle / 2)}; }

// A block with rotation keys and translation keys (one segment) and nothing else.
std::vector<uint8_t> root_block(const rotation_keys& r, const std::vector<std::array<int, 3>>& segment_values,
                                const std::vector<uint32_t>& translation_frames) {
  // Needs as many entries in segment_values as in translation_frames, since each segment written
  // below holds one key. Counts and times are single bytes, so frames stop at 255.
  image_builder b;
  b.u8(uint32_t(r.keys.size()));
  b.u8(uint32_t(translation_frames.size()));
  put_rotations(b, r, 0);
  b.align(2);
  // One segment per translation key keeps each key exact.
  for (const auto& v : segment_values) {
    // A segment is its key count followed by a base for x, y and z in 1/64 m, so 64 stands for 1
    // m.
    b.u16(1);
    for (int axis : v) b.u16(uint32_t(uint16_t(int16_t(axis))));
  }
  // The deltas are zero, which leaves each key at the base of its segment.
  for (size_t k = 0; k < translation_frames.size(); k++) {
    b.u8(0);
    b.u8(0);
    b.u8(0);
  }
  for (uint32_t f : translation_frames) b.u8(f);
  return b.bytes;
}

class anim_keys_test : public ::testing::Test {
 protected:
  // No test here calls anim_lib_init, so the fixture builds the multiplier table itself before
  // each one.
  void SetUp() override { anim_keys_build_scale_table(); }
};

// Compares component by component, so q and -q do not match although they are the same rotation;
// the short arc cases depend on that sign. With tolerance 0 the values have to be equal.
void expect_quaternion(const quaternion& q, const quaternion& e, float tolerance) {
  EXPECT_NEAR(q.x, e.x, tolerance);
  EXPECT_NEAR(q.y, e.y, tolerance);
  EXPECT_NEAR(q.z, e.z, tolerance);
  EXPECT_NEAR(q.w, e.w, tolerance);
}

// In each nibble of the index the top bit belongs to x and the lowest to w. 0x42 has y's bit in
// the high nibble and z's in the low one, giving y 4 and z 2; 0x11 has both of w's bits, giving
// 32.
TEST_F(anim_keys_test, scale_table_indexes_first_bits_high_and_second_bits_low) {
  struct scale_case {
    int index;
    uint8_t multipliers[4];
  };
  const scale_case cases[] = {
      {0x00, {1, 1, 1, 1}},  {0x80, {4, 1, 1, 1}},  // x first bit
      {0x08, {2, 1, 1, 1}},                         // x second bit
      {0x88, {32, 1, 1, 1}}, {0x11, {1, 1, 1, 32}}, {0x42, {1, 4, 2, 1}},
  };
  for (const scale_case& c : cases) {
    const uint8_t* entry = anim_keys_scale_entry(c.index);
    ASSERT_NE(entry, nullptr);
    for (int k = 0; k < 4; k++) EXPECT_EQ(entry[k], c.multipliers[k]) << c.index << " component " << k;
  }
}

// A rotation component is (signed base x 256 + multiplier x sum of deltas) in 16-bit arithmetic,
// times 16385 / 2^28.
TEST_F(anim_keys_test, rotation_key_sums_deltas_with_sixteen_bit_wrap) {
  // Deltas add up from the record's first key to the one decoded: three deltas of -3 on base -64
  // give -16384 - 9 at key 2. In the first wrapping case 16128 + 32 * 1270 = 56768, which is -8768
  // in 16 bits; in the second -16384 - 32 * 1280 = -57344 becomes 8192.
  struct key_case {
    const char* name;
    uint8_t base;      // x's base byte (scale bit in bit 7)
    uint8_t byte4;     // second scale bits and key count - 1
    int8_t delta;      // every key's x delta
    uint32_t key;      // key decoded
    int16_t expected;  // 16-bit value of x
  };
  const key_case cases[] = {
      {"positive base", 0x3F, 0x00, 1, 0, 63 * 256 + 1},
      {"negative base", 0x40, 0x02, -3, 2, -64 * 256 - 9},
      {"multiplier 2", 0x01, 0x81, 5, 1, 256 + 2 * 10},
      {"multiplier 4", 0x81, 0x01, 5, 1, 256 + 4 * 10},
      {"wraps past 32767", 0xBF, 0x89, 127, 9, int16_t(uint16_t(63 * 256 + 32 * 1270))},
      {"wraps below -32768", 0xC0, 0x89, -128, 9, int16_t(uint16_t(-64 * 256 - 32 * 1280))},
  };
  for (const key_case& c : cases) {
    SCOPED_TRACE(c.name);
    image_builder b;
    // The count comes from the record's low nibble, so a single record covers every key of the
    // case.
    const uint32_t count = (c.byte4 & 0x0F) + 1u;
    b.u8(count);
    b.u8(0);
    for (uint8_t byte : {c.base, uint8_t(0x00), uint8_t(0x00), uint8_t(0x3F), c.byte4}) b.u8(byte);
    for (uint32_t k = 0; k < count; k++) {
      b.u8(uint8_t(c.delta));
      b.u8(0);
      b.u8(0);
      b.u8(0);
    }
    for (uint32_t k = 0; k < count; k++) b.u8(k * 2);
    anim_track track;
    ASSERT_TRUE(anim_track_read(b.span(), 0, 0, &track)) << thread_scratch_text();
    quaternion q;
    ASSERT_TRUE(anim_track_rotation_key(track, c.key, &q));
    // Exact equality holds because 16385 / 2^28 is itself a float: multiplying by the scale rounds
    // once, just as this expression does.
    EXPECT_EQ(q.x, float(c.expected) * 16385.0f / 268435456.0f);
    EXPECT_EQ(q.w, float(63 * 256) * ANIM_ROTATION_KEY_SCALE);
    EXPECT_EQ(ANIM_ROTATION_KEY_SCALE, 6.103888e-5f);
  }
}

// Fifth byte 0x0F: one record covers 16 keys, so key 16 starts the second record.
TEST_F(anim_keys_test, base_record_with_low_nibble_f_covers_sixteen_keys) {
  image_builder b;
  b.u8(17);
  b.u8(0);
  for (uint8_t byte : {0x01, 0x00, 0x00, 0x00, 0x0F}) b.u8(byte);
  for (uint8_t byte : {0x20, 0x00, 0x00, 0x00, 0x00}) b.u8(byte);
  for (int k = 0; k < 17; k++) {
    b.u8(1);
    b.u8(0);
    b.u8(0);
    b.u8(0);
  }
  for (int k = 0; k < 17; k++) b.u8(k);
  anim_track track;
  ASSERT_TRUE(anim_track_read(b.span(), 0, 0, &track)) << thread_scratch_text();
  // The two count bytes and two 5-byte records come first, so the deltas begin at 12. A reader
  // that took one record per key would look for them much further on.
  EXPECT_EQ(track.rotation_deltas, 2u + 10u);
  EXPECT_EQ(track.end, 98u);  // 97 bytes, then the empty translation part aligned to 2
  quaternion q;
  ASSERT_TRUE(anim_track_rotation_key(track, 15, &q));
  // Base 1 plus sixteen deltas of 1. The next key starts the sum again from the second record's
  // base 32, so it holds a single delta and none of the first record's.
  EXPECT_EQ(q.x, float(256 + 16) * ANIM_ROTATION_KEY_SCALE);
  ASSERT_TRUE(anim_track_rotation_key(track, 16, &q));
  EXPECT_EQ(q.x, float(32 * 256 + 1) * ANIM_ROTATION_KEY_SCALE);
}

// An exact hit on a middle key gives lo == hi, while the first and last keys come back as a
// bracket with factor 0 or 1. Outside the keys the end bracket is extrapolated: frame 50 against
// keys 30 and 40 gives (50 - 30) / 10 = 2.
TEST_F(anim_keys_test, key_search_hits_middle_keys_exactly_but_never_the_end_keys) {
  image_builder b;
  for (uint32_t f : {0u, 10u, 20u, 30u, 40u}) b.u8(f);
  struct search_case {
    int32_t t;
    int lo, hi;
    float u;
  };
  const search_case cases[] = {
      {0, 0, 1, 0.0f},                     // first key: a bracket, factor 0
      {5 * TICKS_PER_FRAME, 0, 1, 0.5f},   //
      {20 * TICKS_PER_FRAME, 2, 2, 0.0f},  // middle key: exact
      {10 * TICKS_PER_FRAME, 1, 1, 0.0f},  // exact
      {40 * TICKS_PER_FRAME, 3, 4, 1.0f},  // last key: a bracket, factor 1
      {-800, 0, 1, -1.0f},                 // before the keys: unclamped
      {50 * TICKS_PER_FRAME, 3, 4, 2.0f},  // after them
  };
  for (const search_case& c : cases) {
    SCOPED_TRACE(c.t);
    anim_key_bracket bracket;
    ASSERT_TRUE(anim_key_search(b.span(), 0, 5, 0, c.t, &bracket));
    EXPECT_EQ(bracket.lo, c.lo);
    EXPECT_EQ(bracket.hi, c.hi);
    // A bracket of one key spans no time, so there is no factor to check.
    if (bracket.lo == bracket.hi) continue;
    float u = -9.0f;
    ASSERT_TRUE(anim_key_factor(b.span(), 0, 0, bracket, c.t, &u));
    EXPECT_FLOAT_EQ(u, c.u);
  }
}

// The middle key is returned as decoded and has to match exactly. The end keys pass through the
// interpolation with factor 0 or 1, whose rounding is why they get a small tolerance.
TEST_F(anim_keys_test, rotation_samples_exact_keys_and_interpolates_from_the_first) {
  const quaternion k0 = about_y(0.0f), k1 = about_y(1.0f), k2 = about_y(2.0f);
  image_builder b;
  b.u8(3);
  b.u8(0);
  put_rotations(b, {{k0, k1, k2}, {0, 10, 20}}, 0);
  anim_track track;
  ASSERT_TRUE(anim_track_read(b.span(), 0, 0, &track)) << thread_scratch_text();
  quaternion q;
  ASSERT_TRUE(anim_track_rotation(track, 10 * TICKS_PER_FRAME, &q));
  expect_quaternion(q, quantised(k1), 0.0f);
  ASSERT_TRUE(anim_track_rotation(track, 0, &q));
  expect_quaternion(q, quantised(k0), 1e-7f);
  ASSERT_TRUE(anim_track_rotation(track, 20 * TICKS_PER_FRAME, &q));
  expect_quaternion(q, quantised(k2), 1e-6f);
}

// The single key sits at frame 7, tick 560, so the times fall before it, on it and far after it;
// its own time must make no difference.
TEST_F(anim_keys_test, one_rotation_key_holds_and_none_is_the_identity) {
  image_builder one;
  one.u8(1);
  one.u8(0);
  put_rotations(one, {{about_y(0.5f)}, {7}}, 0);
  image_builder none;
  none.u8(0);
  none.u8(0);
  for (image_builder* b : {&one, &none}) {
    anim_track track;
    ASSERT_TRUE(anim_track_read(b->span(), 0, 0, &track));
    // A default quaternion is the identity expected of a track without rotation keys.
    const quaternion expected = track.rotation_count ? quantised(about_y(0.5f)) : quaternion{};
    for (int32_t t : {-100, 0, 560, 100000}) {
      quaternion q;
      ASSERT_TRUE(anim_track_rotation(track, t, &q));
      expect_quaternion(q, expected, 0.0f);
    }
  }
}

// Halfway between two keys: a negative dot product takes the short arc, and keys with
// 1 - dot <= 0.05 blend with linear weights (the result is then not of unit length).
TEST_F(anim_keys_test, slerp_takes_the_short_arc_and_linear_weights_when_close) {
  struct slerp_case {
    const char* name;
    quaternion from, to;
    quaternion expected;
    float length;
  };
  // near_to has a dot product of cos(0.15) with the identity, so 1 - dot is about 0.011 and the
  // blend is linear. For about_y(1.5f) it is about 0.27, well on the slerp side.
  const float c = std::cos(0.15f), s = std::sin(0.15f);
  const quaternion near_to = about_y(0.3f);
  const quaternion linear_mid = {0.0f, near_to.y / 2, 0.0f, (1.0f + near_to.w) / 2};
  const slerp_case cases[] = {
      {"short arc", about_y(0.0f), {0.0f, -std::sin(0.75f), 0.0f, -std::cos(0.75f)}, about_y(0.75f), 1.0f},
      {"slerp", about_y(0.0f), about_y(1.5f), about_y(0.75f), 1.0f},
      {"linear", about_y(0.0f), near_to, linear_mid, std::cos(0.075f)},
      {"linear short arc", about_y(0.0f), {0.0f, -s, 0.0f, -c}, linear_mid, std::cos(0.075f)},
  };
  for (const slerp_case& k : cases) {
    SCOPED_TRACE(k.name);
    image_builder b;
    b.u8(2);
    b.u8(0);
    put_rotations(b, {{k.from, k.to}, {0, 10}}, 0);
    anim_track track;
    ASSERT_TRUE(anim_track_read(b.span(), 0, 0, &track));
    quaternion q;
    ASSERT_TRUE(anim_track_rotation(track, 5 * TICKS_PER_FRAME, &q));
    expect_quaternion(q, k.expected, 2e-4f);
    // The length tells the two blends apart: the linear midpoint has length cos(0.075), about
    // 0.9972, which differs from 1 by more than ten times the tolerance.
    EXPECT_NEAR(std::sqrt(quaternion_dot(q, q)), k.length, 2e-4f);
  }
}

// Rotation times and translation segments after odd-length runs (5-byte records, 3-byte
// translation deltas) start at even offsets when times are 16-bit.
TEST_F(anim_keys_test, sixteen_bit_times_start_even_after_odd_runs) {
  image_builder b;
  b.u8(1);  // R
  b.u8(3);  // T
  // Two counts, one record and one delta end at 11, so the time moves to 12 and the segment starts
  // at 14.
  put_rotations(b, {{about_y(0.2f)}, {0}}, ANIM_FLAG_WIDE_TIMES);
  b.align(2);
  const size_t segments = b.bytes.size();
  b.u16(3);
  b.u16(64);
  b.u16(uint32_t(uint16_t(int16_t(-128))));
  b.u16(0);
  // Nine delta bytes from 22 end at 31, so the align that follows moves the times to 32.
  for (int8_t d : {0, 0, 0, 40, 0, 0, 80, 0, 4}) b.u8(uint8_t(d));
  b.align(2);
  const size_t times = b.bytes.size();
  for (uint32_t f : {0u, 300u, 600u}) b.u16(f);
  anim_track track;
  ASSERT_TRUE(anim_track_read(b.span(), 0, ANIM_FLAG_WIDE_TIMES, &track)) << thread_scratch_text();
  EXPECT_EQ(track.rotation_times, 12u);
  EXPECT_EQ(track.translation_segments, segments);
  EXPECT_EQ(track.translation_times, times);
  EXPECT_EQ(times % 2, 0u);
  EXPECT_EQ(track.end, b.bytes.size());
  vector3 v;
  ASSERT_TRUE(anim_track_translation(track, 300 * TICKS_PER_FRAME, &v));
  EXPECT_FLOAT_EQ(v.x, 1.0f + 40.0f / 4000.0f);
  EXPECT_FLOAT_EQ(v.y, -2.0f);
  ASSERT_TRUE(anim_track_translation(track, 450 * TICKS_PER_FRAME, &v));
  // Halfway between offsets 40 and 80, hence 60. Translation deltas are not summed as rotation
  // deltas are: a running sum would put the last key at 120 and the midpoint at 80.
  EXPECT_FLOAT_EQ(v.x, 1.0f + 60.0f / 4000.0f);
  EXPECT_FLOAT_EQ(v.z, 2.0f / 4000.0f);
}

// Two segments, of two keys and one, with bases 1 m and 10 m; deltas are in 1/4000 m. Key 1 is 1 -
// 0.001 because its -4 counts from the segment base, not from key 0.
TEST_F(anim_keys_test, translation_keys_decode_in_their_own_segment) {
  image_builder b;
  b.u8(0);
  b.u8(3);
  b.align(2);
  for (uint32_t v : {2u, 64u, 0u, 0u, 1u, 640u, 0u, 0u}) b.u16(v);
  for (int8_t d : {4, 0, 0, -4, 0, 0, 100, 0, 0}) b.u8(uint8_t(d));
  for (uint32_t f : {0u, 10u, 20u}) b.u8(f);
  anim_track track;
  ASSERT_TRUE(anim_track_read(b.span(), 0, 0, &track)) << thread_scratch_text();
  const float expected[] = {1.0f + 0.001f, 1.0f - 0.001f, 10.0f + 0.025f};
  for (uint32_t k = 0; k < 3; k++) {
    vector3 v;
    ASSERT_TRUE(anim_track_translation_key(track, k, &v));
    EXPECT_FLOAT_EQ(v.x, expected[k]) << k;
  }
  vector3 v;
  // Keys 1 and 2 lie in different segments, so each has to be decoded with its own base before
  // blending: (0.999 + 10.025) / 2.
  ASSERT_TRUE(anim_track_translation(track, 15 * TICKS_PER_FRAME, &v));
  EXPECT_FLOAT_EQ(v.x, (expected[1] + expected[2]) / 2);
}

// The section holds a key count per track, then the values of all tracks, then the times of all
// tracks, so finding one track's keys means adding up the counts before it. Outside its keys a
// curve holds its end value, and a track without keys or a clip without the section weighs 1.
TEST_F(anim_keys_test, weight_curves_cap_values_above_one_point_zero_one) {
  image_builder b;
  b.u8(0xAA);  // the section starts at offset 1
  b.u8(1);     // track 0: one key
  b.u8(3);     // track 1: three keys
  b.u8(0);     // track 2: no keys
  b.align(4);
  for (float v : {1.005f, 1.02f, 0.5f, 0.25f}) b.f32(v);
  for (uint32_t f : {4u, 10u, 20u, 30u}) b.u8(f);
  struct weight_case {
    uint32_t flags;
    uint32_t track;
    int32_t t;
    float expected;
  };
  const uint32_t on = ANIM_FLAG_WEIGHT_CURVES;
  const weight_case cases[] = {
      {on, 0, 0, 1.005f},
      {on, 0, 9999, 1.005f},
      {on, 1, 0, 1.0f},  // before the first key: 1.02, capped
      {on, 1, 10 * TICKS_PER_FRAME, 1.0f},
      {on, 1, 12 * TICKS_PER_FRAME, 1.02f * 0.8f + 0.5f * 0.2f},
      {on, 1, 20 * TICKS_PER_FRAME, 0.5f},
      {on, 1, 25 * TICKS_PER_FRAME, 0.375f},
      {on, 1, 31 * TICKS_PER_FRAME, 0.25f},
      {on, 2, 0, 1.0f},
      {0, 1, 25 * TICKS_PER_FRAME, 1.0f},  // no section
  };
  for (const weight_case& c : cases) {
    SCOPED_TRACE(testing::Message() << "track " << c.track << " t " << c.t);
    float w = -1.0f;
    ASSERT_TRUE(anim_weight_curve(b.span(), 1, 3, c.flags, c.track, c.t, &w)) << thread_scratch_text();
    EXPECT_FLOAT_EQ(w, c.expected);
  }
  float w;
  // Track 3 of 3 is out of range. The next call asks for track 0, whose own key is complete, and
  // still fails since the byte cut off is track 1's last time: the whole section has to fit.
  EXPECT_FALSE(anim_weight_curve(b.span(), 1, 3, on, 3, 0, &w));
  EXPECT_FALSE(anim_weight_curve(anim_bytes(b.bytes.data(), b.bytes.size() - 1), 1, 3, on, 0, 0, &w));
}

TEST_F(anim_keys_test, event_curves_scale_bytes_to_one) {
  image_builder b;
  b.u8(0);  // odd start: 16-bit times still start even
  // The id is stored low word first and, unlike the times, is not aligned: it starts at offset 1.
  // With the count and three value bytes it ends at 10, already even.
  for (uint32_t v : {0x5678u, 0x1234u, 3u}) b.u16(v);
  for (uint32_t v : {0u, 255u, 51u}) b.u8(v);
  b.align(2);
  for (uint32_t f : {10u, 20u, 30u}) b.u16(f);
  anim_event_curve curve;
  ASSERT_TRUE(anim_event_curve_read(b.span(), 1, ANIM_FLAG_WIDE_TIMES, &curve)) << thread_scratch_text();
  EXPECT_EQ(curve.id, 0x12345678u);
  EXPECT_EQ(curve.times, 10u);
  EXPECT_EQ(curve.end, b.bytes.size());
  // Times outside the keys hold the first or last value. At frame 25 the bytes 255 and 51 average
  // to 153.
  const std::pair<int32_t, float> cases[] = {{0, 0.0f},
                                             {15 * TICKS_PER_FRAME, 0.5f},
                                             {20 * TICKS_PER_FRAME, 1.0f},
                                             {25 * TICKS_PER_FRAME, 153.0f / 255.0f},
                                             {40 * TICKS_PER_FRAME, 0.2f}};
  for (const auto& [t, expected] : cases) {
    float v = -1.0f;
    ASSERT_TRUE(anim_event_curve_value(curve, t, &v));
    EXPECT_FLOAT_EQ(v, expected) << t;
  }
  EXPECT_FALSE(anim_event_curve_read(anim_bytes(b.bytes.data(), b.bytes.size() - 1), 1, ANIM_FLAG_WIDE_TIMES, &curve));
}

// Root block: a quarter turn about the vertical axis over 30 frames while moving 1 m along z.
TEST_F(anim_keys_test, root_motion_turns_and_moves_in_the_frames_of_a_and_b) {
  const float quarter = 1.5707964f;
  const std::vector<uint8_t> bytes =
      root_block({{about_y(0.0f), about_y(quarter)}, {0, 30}}, {{0, 0, 0}, {0, 0, 64}}, {0, 30});
  anim_track root;
  ASSERT_TRUE(anim_track_read(anim_bytes(bytes), 0, 0, &root)) << thread_scratch_text();
  const int32_t end = 30 * TICKS_PER_FRAME;

  // The expected heading comes from the matrix code rather than a written sign, so the test
  // follows the library's own handedness; only its size is checked against the quarter turn.
  matrix33 turned;
  matrix33_from_axis_angle(turned, {0.0f, 1.0f, 0.0f}, quarter);
  const float heading = matrix33_get_heading(turned);
  EXPECT_NEAR(std::fabs(heading), quarter, 1e-3f);

  // Starts at a value that no case expects, so a call that succeeds without writing its result is
  // caught.
  float change = 9.0f;
  ASSERT_TRUE(anim_root_rotation_change(root, 0, end, &change));
  EXPECT_NEAR(change, heading, 1e-3f);
  ASSERT_TRUE(anim_root_rotation_change(root, end, 0, &change));
  EXPECT_NEAR(change, -heading, 1e-3f);
  ASSERT_TRUE(anim_root_rotation_change(root, end, end, &change));
  EXPECT_EQ(change, 0.0f);

  const vector3 forward{0.0f, 0.0f, 1.0f};
  const vector3 forward_turned = vector3_rotated(forward, turned);
  vector3 in_b, in_start, in_a;
  // The same displacement comes back twice: turned by the rotation at the end time, and by the
  // rotation at the start time.
  ASSERT_TRUE(anim_root_translation_change(root, 0, end, &in_b, &in_start));
  EXPECT_NEAR(in_b.x, forward_turned.x, 1e-3f);
  EXPECT_NEAR(in_b.z, forward_turned.z, 1e-3f);
  EXPECT_NEAR(in_start.z, 1.0f, 1e-6f);  // rot(0) is the identity: d unrotated
  EXPECT_EQ(in_start.x, 0.0f);
  ASSERT_TRUE(anim_root_translation_in_a(root, 0, end, &in_a));
  EXPECT_NEAR(in_a.z, 1.0f, 1e-3f);
  EXPECT_NEAR(in_a.x, 0.0f, 1e-3f);
  // Run backwards, the displacement is 1 m the other way and is turned by the rotation at its
  // start time, here the clip's end.
  ASSERT_TRUE(anim_root_translation_in_a(root, end, 0, &in_a));  // d = -forward, in the frame of a = end
  EXPECT_NEAR(in_a.x, -forward_turned.x, 1e-3f);
  EXPECT_NEAR(in_a.z, -forward_turned.z, 1e-3f);

  vector3 velocity;
  ASSERT_TRUE(anim_root_velocity(root, 0, end, &velocity));
  EXPECT_NEAR(velocity.x, forward_turned.x * 2.0f, 2e-3f);  // 1 m in half a second
  // Equal times leave no duration to divide by; the result has to be zero and not a NaN.
  ASSERT_TRUE(anim_root_velocity(root, end, end, &velocity));
  EXPECT_EQ(velocity.x, 0.0f);

  // The sign is opposite to anim_root_rotation_change over the same turn, so the two results
  // cannot be swapped for one another.
  EXPECT_NEAR(anim_root_total_turn(about_y(quarter)), -heading, 1e-4f);
}

// Both rotation keys are the same quarter turn, so nothing turns between them, yet the start
// rotation still applies to the displacement. The test above starts at the identity and could not
// show this.
TEST_F(anim_keys_test, root_translation_turns_by_the_start_rotation_unless_identity) {
  const float quarter = 1.5707964f;
  const std::vector<uint8_t> bytes =
      root_block({{about_y(quarter), about_y(quarter)}, {0, 30}}, {{0, 0, 0}, {0, 0, 64}}, {0, 30});
  anim_track root;
  ASSERT_TRUE(anim_track_read(anim_bytes(bytes), 0, 0, &root));
  matrix33 turned;
  matrix33_from_axis_angle(turned, {0.0f, 1.0f, 0.0f}, quarter);
  const vector3 expected = vector3_rotated({0.0f, 0.0f, 1.0f}, turned);
  vector3 in_b, in_start;
  ASSERT_TRUE(anim_root_translation_change(root, 0, 30 * TICKS_PER_FRAME, &in_b, &in_start));
  EXPECT_NEAR(in_start.x, expected.x, 1e-3f);
  EXPECT_NEAR(in_start.z, expected.z, 1e-3f);
  float change = 9.0f;
  ASSERT_TRUE(anim_root_rotation_change(root, 0, 30 * TICKS_PER_FRAME, &change));
  EXPECT_NEAR(change, 0.0f, 1e-3f);
}

// The pairs sit close on either side of the limit: 0.44 squared is 0.1936 and 0.45 squared 0.2025;
// 0.09 + 0.1089 = 0.1989 stays below and 0.09 + 0.1156 = 0.2056 passes.
TEST_F(anim_keys_test, moves_when_the_total_translation_squared_exceeds_point_two) {
  const std::pair<vector3, bool> cases[] = {
      {{0.0f, 0.0f, 0.0f}, false},  {{0.44f, 0.0f, 0.0f}, false}, {{0.0f, 0.0f, -0.45f}, true},
      {{0.3f, 0.0f, 0.33f}, false}, {{0.3f, 0.0f, 0.34f}, true},
  };
  for (const auto& [total, moves] : cases) EXPECT_EQ(anim_root_moves(total), moves) << total.x << " " << total.z;
}

// Every prefix of a valid block is refused with a reason, never read past.
TEST_F(anim_keys_test, truncated_track_is_refused) {
  // With these flags the block has 16-bit counts and times, a third count, and a third kind of key
  // made of three floats at a multiple of 4 followed by its time.
  const uint32_t flags = ANIM_FLAG_WIDE_TIMES | ANIM_FLAG_WIDE_COUNTS | ANIM_FLAG_THIRD_KEYS;
  image_builder b;
  b.u16(2);
  b.u16(2);
  b.u16(1);
  put_rotations(b, {{about_y(0.1f), about_y(0.2f)}, {0, 10}}, flags);
  b.align(2);
  for (uint32_t v : {2u, 1u, 2u, 3u}) b.u16(v);
  for (int k = 0; k < 6; k++) b.u8(1);
  for (uint32_t f : {0u, 10u}) b.u16(f);
  b.align(4);
  for (int k = 0; k < 3; k++) b.f32(1.0f);
  b.u16(5);
  anim_track track;
  ASSERT_TRUE(anim_track_read(b.span(), 0, flags, &track)) << thread_scratch_text();
  // The block ends on a key time, not on padding, so each shorter length in the loop lacks a byte
  // that the track needs.
  EXPECT_EQ(track.end, b.bytes.size());
  for (size_t size = 0; size < b.bytes.size(); size++) {
    // Without this the reason left by the previous length would satisfy the check below even if
    // this call gave none.
    msg_clear();
    // A copy of exactly that size, so the sanitizer catches any read past it.
    const std::vector<uint8_t> cut(b.bytes.begin(), b.bytes.begin() + std::ptrdiff_t(size));
    EXPECT_FALSE(anim_track_read(anim_bytes(cut), 0, flags, &track)) << size;
    EXPECT_NE(thread_scratch_text()[0], '\0') << size;
  }
  EXPECT_FALSE(anim_track_read(b.span(), b.bytes.size() + 1, flags, &track));
}

// A key index equal to the count is refused, which for a track without translation keys includes
// key 0. The search asks for two 8-bit times starting at the last byte, so the second would lie
// past the end.
TEST_F(anim_keys_test, keys_outside_the_track_are_refused) {
  image_builder b;
  b.u8(1);
  b.u8(0);
  put_rotations(b, {{about_y(0.1f)}, {0}}, 0);
  anim_track track;
  ASSERT_TRUE(anim_track_read(b.span(), 0, 0, &track));
  quaternion q;
  vector3 v;
  EXPECT_FALSE(anim_track_rotation_key(track, 1, &q));
  EXPECT_FALSE(anim_track_translation_key(track, 0, &v));
  anim_key_bracket bracket;
  EXPECT_FALSE(anim_key_search(b.span(), b.bytes.size() - 1, 2, 0, 0, &bracket));
}

}  // namespace
