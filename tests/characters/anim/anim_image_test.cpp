// Animation images: what the writer makes parses into its sections and samples back; damaged
// images are refused with a reason and leave nothing behind.

#include "characters/anim/anim_image.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "base/matrix.h"
#include "base/message.h"
#include "tools/anim_writer.h"

namespace {

// Key times in the clip descriptions are in frames, while the sampling calls take ticks, so the
// tests multiply by this: frame 20 is tick 1600.
constexpr int32_t TICKS_PER_FRAME = 80;

// Takes degrees and converts them to radians, which is what the axis-angle helper expects.
quaternion turn_about_y(float degrees) {
  quaternion q;
  quaternion_from_axis_angle(q, {0.0f, 1.0f, 0.0f}, degrees * 3.14159265f / 180.0f);
  return q;
}

// Three tracks on bones 4, 0xFF and 1 of a 6-bone rig, weight curves, a root that turns a
// quarter and travels 2 m, and one event curve.
anim_clip_desc sample_clip() {
  // The numbers below are repeated in the parsing test's expectations, and the damage test relies
  // on the bone count and key times too, so change them together.
  anim_clip_desc d;
  d.frames = 40;
  d.blend_in = 5;
  d.blend_out = 7;
  d.bone_count = 6;
  anim_track_desc a;
  // Bone 4 on track 0 keeps track order and bone order different, so the image needs a
  // track-to-bone table.
  a.bone = 4;
  a.rotations = {{0, turn_about_y(0)}, {20, turn_about_y(40)}, {40, turn_about_y(80)}};
  a.translations = {{0, {0.0f, 1.0f, 0.0f}}, {40, {0.0f, 1.2f, 0.0f}}};
  // The last two weights stand on either side of the 1.01 limit: 1.005 is returned as it is, 1.02
  // counts as full weight.
  a.weights = {{0, 0.0f}, {10, 1.005f}, {30, 1.02f}};
  anim_track_desc none;
  none.bone = ANIM_TRACK_NO_BONE;
  anim_track_desc b;
  b.bone = 1;
  b.rotations = {{0, turn_about_y(-30)}};
  d.tracks = {a, none, b};
  d.root.rotations = {{0, turn_about_y(0)}, {40, turn_about_y(90)}};
  d.root.translations = {{0, {0.0f, 0.0f, 0.0f}}, {40, {0.0f, 0.0f, 2.0f}}};
  // Curve 9 rises from 0 to 255 over 20 frames, so at frame 10 it is near 127.5 / 255 = 0.5.
  d.curves = {{9, {{0, 0}, {20, 255}}}};
  return d;
}

// Uses EXPECT because an ASSERT cannot return from a function with a result. After a failed write
// the test goes on, and the caller's own parse check has to stop it.
std::vector<uint8_t> written(const anim_clip_desc& d) {
  std::vector<uint8_t> bytes;
  EXPECT_TRUE(anim_image_write(d, &bytes)) << thread_scratch_text();
  return bytes;
}

// Stores the low byte first at any offset, aligned or not. The caller keeps at + 3 inside the
// vector, since nothing here checks it.
void put_u32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; i++) b[at + size_t(i)] = uint8_t(v >> (8 * i));
}
// Copies the bytes instead of casting the pointer, so the offset need not be aligned. It reads in
// the machine's own byte order, which agrees with put_u32 on a little-endian machine.
uint32_t get_u32(const std::vector<uint8_t>& b, size_t at) {
  uint32_t v = 0;
  std::memcpy(&v, &b[at], 4);
  return v;
}

class anim_image_test : public testing::Test {
 protected:
  // Runs before each test body, so the scale table exists before any clip is written or sampled.
  void SetUp() override { anim_keys_build_scale_table(); }
};

}  // namespace

TEST_F(anim_image_test, a_written_image_parses_into_its_sections) {
  const std::vector<uint8_t> bytes = written(sample_clip());
  anim_image image;
  ASSERT_TRUE(anim_image_parse(anim_bytes(bytes), &image)) << thread_scratch_text();
  EXPECT_EQ(image.frames, 40u);
  EXPECT_EQ(image.blend_in_frames, 5u);
  EXPECT_EQ(image.blend_out_frames, 7u);
  EXPECT_EQ(image.track_count, 3u);
  EXPECT_EQ(image.bone_count, 6u);
  EXPECT_TRUE(image.has_bone_table);
  EXPECT_EQ(image.track_bone[0], 4);
  EXPECT_EQ(image.track_bone[1], ANIM_TRACK_NO_BONE);
  EXPECT_EQ(image.track_bone[2], 1);
  // An exact comparison: with 40 frames and a handful of keys, neither of the wide flags may be
  // set.
  EXPECT_EQ(image.flags, ANIM_FLAG_WEIGHT_CURVES | ANIM_FLAG_CURVES);
  EXPECT_NEAR(image.root_translation_total.z, 2.0f, 1e-6f);
  // The total turn comes back with the opposite sign to turn_about_y: a root turned by +90 degrees
  // reads as minus half pi.
  EXPECT_NEAR(anim_root_total_turn(image.root_rotation_total), -3.14159265f / 2.0f, 1e-4f);
  EXPECT_TRUE(anim_root_moves(image.root_translation_total));

  quaternion q;
  vector3 v;
  ASSERT_TRUE(anim_sample_track(image, 0, 20 * TICKS_PER_FRAME, &q, &v));
  const quaternion want = turn_about_y(40);
  // A quaternion and its negative are the same rotation, so only the size of the dot product
  // counts.
  EXPECT_NEAR(std::fabs(quaternion_dot(q, want)), 1.0f, 1e-4f);
  // Frame 20 lies halfway between the translation keys at 0 and 40: 1.0 + 0.2 * 20 / 40 = 1.1.
  EXPECT_NEAR(v.y, 1.1f, 1e-3f);
  ASSERT_TRUE(anim_sample_track(image, 1, 0, &q, &v));
  EXPECT_EQ(q.w, 1.0f) << "a track without keys is the identity";
  // The clip has tracks 0 to 2, so index 3 is the first one past the end and must be refused.
  EXPECT_FALSE(anim_sample_track(image, 3, 0, &q, &v));

  float w = 0.0f;
  ASSERT_TRUE(anim_image_track_weight(image, 0, 10 * TICKS_PER_FRAME, &w));
  EXPECT_FLOAT_EQ(w, 1.005f);
  // Frame 35 is past the last weight key at frame 30, so that key's 1.02 holds and is then
  // reported as 1.
  ASSERT_TRUE(anim_image_track_weight(image, 0, 35 * TICKS_PER_FRAME, &w));
  EXPECT_FLOAT_EQ(w, 1.0f) << "above 1.01 counts as full weight";
  ASSERT_TRUE(anim_image_track_weight(image, 2, 0, &w));
  EXPECT_FLOAT_EQ(w, 1.0f) << "a track without weight keys";

  anim_event_curve curve;
  ASSERT_EQ(image.curve_count, 1u);
  ASSERT_TRUE(anim_image_curve(image, 0, &curve));
  EXPECT_EQ(curve.id, 9u);
  ASSERT_TRUE(anim_event_curve_value(curve, 10 * TICKS_PER_FRAME, &w));
  EXPECT_NEAR(w, 0.5f, 0.01f);
  EXPECT_FALSE(anim_image_curve(image, 1, &curve));
}

TEST_F(anim_image_test, wide_times_and_counts_and_an_image_without_optional_sections) {
  anim_clip_desc d;
  d.frames = 600;
  d.bone_count = 2;
  anim_track_desc t;
  // Makes 301 keys at even frames up to 600, turning 0.3 degrees a frame. Both the key count and
  // the last time exceed 255, and both wide flags are expected below.
  for (uint32_t f = 0; f <= 600; f += 2) t.rotations.push_back({f, turn_about_y(float(f) * 0.3f)});
  d.tracks = {t};
  const std::vector<uint8_t> bytes = written(d);
  anim_image image;
  ASSERT_TRUE(anim_image_parse(anim_bytes(bytes), &image)) << thread_scratch_text();
  EXPECT_EQ(image.flags, ANIM_FLAG_WIDE_TIMES | ANIM_FLAG_WIDE_COUNTS);
  EXPECT_FALSE(image.has_bone_table);
  EXPECT_EQ(image.curve_count, 0u);
  anim_track keys;
  ASSERT_TRUE(anim_image_track(image, 0, &keys));
  EXPECT_EQ(keys.rotation_count, 301u);
  float w = 0.0f;
  ASSERT_TRUE(anim_image_track_weight(image, 0, 100, &w));
  EXPECT_EQ(w, 1.0f) << "without the weight section every track has full weight";
  quaternion q;
  vector3 v;
  // Frame 500 is even and so falls on a key: 500 * 0.3 = 150 degrees.
  ASSERT_TRUE(anim_sample_track(image, 0, 500 * TICKS_PER_FRAME, &q, &v));
  // Normalized first, so that a small error in length does not count as an error in direction.
  quaternion_normalize(q);
  EXPECT_NEAR(std::fabs(quaternion_dot(q, turn_about_y(150))), 1.0f, 1e-4f);
}

// The first track's translation off the vertical axis follows the root-motion rotation; other
// tracks, and a first track on the axis, do not.
TEST_F(anim_image_test, the_first_track_off_the_axis_turns_with_the_root) {
  anim_clip_desc d;
  d.frames = 10;
  d.bone_count = 2;
  anim_track_desc off_axis, on_axis;
  off_axis.translations = {{0, {1.0f, 0.5f, 0.0f}}};
  on_axis.bone = 1;
  // An offset of 0.0005 is inside the 0.001 limit. As the second track it would not be turned in
  // any case; the last part of the test moves it to first place.
  on_axis.translations = {{0, {0.0005f, 1.0f, 0.0f}}};
  d.tracks = {off_axis, on_axis};
  // Both root keys hold the same 90 degrees, so the turn is the same at every time and the sample
  // at tick 400, which is frame 5, needs no interpolated value.
  d.root.rotations = {{0, turn_about_y(90)}, {10, turn_about_y(90)}};
  std::vector<uint8_t> bytes = written(d);
  anim_image image;
  ASSERT_TRUE(anim_image_parse(anim_bytes(bytes), &image)) << thread_scratch_text();
  quaternion q;
  vector3 v;
  ASSERT_TRUE(anim_sample_track(image, 0, 400, &q, &v));
  matrix33 m;
  quaternion_to_matrix33(m, turn_about_y(90));
  const vector3 want = vector3_rotated({1.0f, 0.5f, 0.0f}, m);
  EXPECT_NEAR(v.x, want.x, 1e-3f);
  EXPECT_NEAR(v.y, want.y, 1e-3f);
  EXPECT_NEAR(v.z, want.z, 1e-3f);
  // The quarter turn must carry the 1 m offset from x to z, so a translation left unturned, with z
  // at 0, fails here.
  EXPECT_GT(std::fabs(v.z), 0.9f);
  ASSERT_TRUE(anim_sample_track(image, 1, 400, &q, &v));
  EXPECT_NEAR(v.x, 0.0005f, 1e-4f);

  // The same track now comes first, so only its distance from the axis can keep it from turning.
  d.tracks = {on_axis};
  d.tracks[0].bone = 0;
  bytes = written(d);
  ASSERT_TRUE(anim_image_parse(anim_bytes(bytes), &image));
  ASSERT_TRUE(anim_sample_track(image, 0, 400, &q, &v));
  EXPECT_NEAR(v.x, 0.0005f, 1e-4f) << "within 0.001 of the axis: not turned";
}

TEST_F(anim_image_test, damaged_images_are_refused_and_leave_nothing) {
  const std::vector<uint8_t> good = written(sample_clip());
  anim_image parsed;
  ASSERT_TRUE(anim_image_parse(anim_bytes(good), &parsed));
  // The section offsets are read from the good image's header, so the damage below lands in the
  // right section even if the sections move.
  const size_t root = get_u32(good, 0x2c);
  const size_t curves = get_u32(good, 0x34);
  // Each row damages a fresh copy in one way and names a piece of the message that must explain
  // the refusal. The damage is a std::function because two of the lambdas capture a section
  // offset.
  struct {
    const char* what;
    std::function<void(std::vector<uint8_t>&)> damage;
    const char* reason;
  } cases[] = {
      {"truncated", [](std::vector<uint8_t>& b) { b.resize(b.size() / 2); }, "past the end"},
      {"header only", [](std::vector<uint8_t>& b) { b.resize(0x20); }, "too short"},
      {"root past the end", [](std::vector<uint8_t>& b) { put_u32(b, 0x2c, uint32_t(b.size() + 64)); }, "root-motion"},
      {"root inside the header", [](std::vector<uint8_t>& b) { put_u32(b, 0x2c, 4); }, "root-motion"},
      {"curve table past the end", [](std::vector<uint8_t>& b) { put_u32(b, 0x34, 0xFFFFFF00u); }, "curve offset"},
      {"curve past the end", [curves](std::vector<uint8_t>& b) { put_u32(b, curves, uint32_t(b.size() - 2)); },
       "event curve"},
      {"too many curves", [](std::vector<uint8_t>& b) { put_u32(b, 0x30, 100000); }, "event curves"},
      {"65 bones", [](std::vector<uint8_t>& b) { b[0x0b] = 65; }, "65 bones"},
      {"65 tracks", [](std::vector<uint8_t>& b) { b[0x0a] = 65; }, "65 tracks"},
      {"wrong magic", [](std::vector<uint8_t>& b) { b[0] ^= 0x20; }, "magic"},
      {"wrong version", [](std::vector<uint8_t>& b) { b[4] = 7; }, "version"},
      {"bone beyond the rig", [](std::vector<uint8_t>& b) { b[0x38] = 6; }, "not in the rig"},
      {"table elsewhere", [](std::vector<uint8_t>& b) { put_u32(b, 0x28, 0x40); }, "track-to-bone"},
      {"key past the length", [](std::vector<uint8_t>& b) { b[6] = 10; }, "outside the length"},
      {"root weights damaged", [root](std::vector<uint8_t>& b) { b[root] = 0xFF; }, "weight-curve"},
      {"total not a number", [](std::vector<uint8_t>& b) { put_u32(b, 0x1c, 0x7FC00000u); }, "not a number"},
  };
  for (const auto& c : cases) {
    std::vector<uint8_t> bytes = good;
    c.damage(bytes);
    // A copy of exactly the damaged size, so a read past it is caught.
    const std::vector<uint8_t> exact(bytes);
    // Starts from an image that parsed well, so the zeros checked below can only come from the
    // refusal clearing it.
    anim_image image = parsed;
    // Cleared before each parse, so that a reason left by the case before cannot satisfy the
    // search below.
    msg_clear();
    EXPECT_FALSE(anim_image_parse(anim_bytes(exact), &image)) << c.what;
    EXPECT_NE(std::string(thread_scratch_text()).find(c.reason), std::string::npos)
        << c.what << ": " << thread_scratch_text();
    EXPECT_EQ(image.track_count, 0u) << c.what;
    EXPECT_EQ(image.root_block, 0u) << c.what;
  }
}
