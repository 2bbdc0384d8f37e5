// The decoded key store: samples from a clip's decoded keys equal the packed decode's, a pose from
// decoded keys equals the pose of the same clip read packed (the store full), and the store's room
// is refused when full and given back when clips are unbound.

#include "characters/anim/anim_clip_keys.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "base/message.h"
#include "characters/anim/anim_keys.h"
#include "characters/anim/anim_lib.h"
#include "characters/anim/anim_playback.h"
#include "characters/anim/anim_pose.h"
#include "tests/characters/anim/anim_busy_keys.h"
#include "tools/anim_writer.h"

namespace {

constexpr float EPS = 1e-6f;
constexpr uint32_t FRAMES = 600;

anim_clip_desc uneven_clip(float seed) {
  anim_clip_desc d;
  d.frames = FRAMES;
  d.bone_count = 3;
  // The first track moves off the vertical, so the root's turn applies to it.
  d.tracks = {busy_track(0, 120, seed), busy_track(1, 70, seed + 1.3f), busy_track(2, 1, seed + 2.1f)};
  d.root = busy_track(0, 40, seed + 0.6f);
  return d;
}

void expect_near(const float* a, const float* b, int n, const char* what, int32_t t) {
  for (int i = 0; i < n; ++i) EXPECT_NEAR(a[i], b[i], EPS) << what << " at " << t << ", element " << i;
}

class anim_clip_keys_test : public ::testing::Test {
 protected:
  void SetUp() override {
    anim_lib_init();
    ASSERT_TRUE(anim_image_write(uneven_clip(0.2f), &bytes_)) << thread_scratch_text();
  }
  void TearDown() override { anim_lib_init(); }

  std::vector<uint8_t> bytes_;
};

// Forward in frames and half frames, exact key times, jumps back, a loop and times outside.
TEST_F(anim_clip_keys_test, decoded_samples_equal_the_packed_samples) {
  const int clip = anim_bind(anim_add_name("uneven"), bytes_.data(), uint32_t(bytes_.size()), false);
  ASSERT_GE(clip, 0) << thread_scratch_text();
  const anim_image& image = *anim_get_image(clip);
  ASSERT_NE(image.keys, nullptr) << thread_scratch_text();
  const int32_t end = int32_t(FRAMES) * ANIM_TICKS_PER_KEY_FRAME;
  std::vector<int32_t> times;
  for (int32_t t = 0; t <= end; t += 80) times.push_back(t);
  for (int32_t t = 0; t <= end; t += 53) times.push_back(t);
  for (int32_t t = end; t >= 0; t -= 977) times.push_back(t);
  for (int32_t t : {-300, end + 500, 1, end - 1, end / 2, 0}) times.push_back(t);
  for (uint32_t track = 0; track < image.track_count; ++track) {
    anim_track_cursor packed;
    anim_rotation_cursor packed_root;
    anim_plain_cursor plain, plain_root;
    for (int32_t t : times) {
      quaternion q0, q1;
      vector3 p0, p1;
      ASSERT_TRUE(anim_sample_track(image, int(track), t, &q0, &p0, &packed, &packed_root));
      ASSERT_TRUE(anim_clip_keys_sample(*image.keys, image, int(track), t, &q1, &p1, &plain, &plain_root));
      expect_near(&q0.x, &q1.x, 4, "rotation", t);
      expect_near(&p0.x, &p1.x, 3, "translation", t);
      // Without cursors too.
      ASSERT_TRUE(anim_clip_keys_sample(*image.keys, image, int(track), t, &q1, &p1, nullptr, nullptr));
      expect_near(&q0.x, &q1.x, 4, "rotation without a cursor", t);
    }
  }
  quaternion q;
  vector3 p;
  EXPECT_FALSE(anim_clip_keys_sample(*image.keys, image, 3, 0, &q, &p, nullptr, nullptr));
  EXPECT_FALSE(anim_clip_keys_sample(*image.keys, image, -1, 0, &q, &p, nullptr, nullptr));
}

// Two players blending two clips on two layers, one posing decoded keys, the other copies of the
// same clips bound once the store is full (so read packed): the same poses, frame by frame.
TEST_F(anim_clip_keys_test, poses_from_decoded_keys_equal_poses_from_packed_keys) {
  std::vector<uint8_t> second;
  ASSERT_TRUE(anim_image_write(uneven_clip(1.9f), &second)) << thread_scratch_text();
  const int decoded[2] = {anim_bind(anim_add_name("a"), bytes_.data(), uint32_t(bytes_.size()), false),
                          anim_bind(anim_add_name("b"), second.data(), uint32_t(second.size()), false)};
  ASSERT_TRUE(decoded[0] >= 0 && decoded[1] >= 0);
  ASSERT_NE(anim_get_image(decoded[1])->keys, nullptr);
  anim_image filler;
  ASSERT_TRUE(anim_image_parse(anim_bytes(bytes_), &filler));
  while (anim_clip_keys_decode(filler)) {
  }
  const int packed[2] = {anim_bind(anim_add_name("a2"), bytes_.data(), uint32_t(bytes_.size()), false),
                         anim_bind(anim_add_name("b2"), second.data(), uint32_t(second.size()), false)};
  ASSERT_TRUE(packed[0] >= 0 && packed[1] >= 0) << "a full store never refuses the binding";
  ASSERT_EQ(anim_get_image(packed[0])->keys, nullptr);
  ASSERT_EQ(anim_get_image(packed[1])->keys, nullptr);
  anim_rig rig = three_bone_rig();
  const int* clips[2] = {decoded, packed};
  int players[2];
  for (int k = 0; k < 2; ++k) {
    players[k] = anim_player_alloc(&rig, -1);
    ASSERT_GE(players[k], 0);
    ASSERT_TRUE(anim_player_alloc_bones(players[k])) << thread_scratch_text();
    anim_player_play(players[k], clips[k][0], ANIM_PLAY_SYNC, 0.0f, 0.6f, 1.0f, 0.0f);
    anim_player_play(players[k], clips[k][1], ANIM_PLAY_SYNC | ANIM_PLAY_OWN_SPEED, 0.3f, 0.4f, 1.3f, 0.0f);
    anim_player_play(players[k], clips[k][0], ANIM_PLAY_LAYER1, 0.5f, 0.5f, 0.9f, 0.0f);
  }
  matrix43 pose[2][ANIM_POSE_MAX_BONES];
  for (int step = 0; step < 120; ++step) {
    const float dt = step % 9 == 4 ? 0.35f : step % 2 ? 1.0f / 60.0f : 1.0f / 30.0f;
    for (int k = 0; k < 2; ++k) {
      anim_player_update(players[k], dt);
      ASSERT_EQ(anim_player_compute_pose(players[k], pose[k], nullptr, 0), 3);
    }
    for (int bone = 0; bone < 3; ++bone)
      expect_near(&pose[0][bone].orientation.right.x, &pose[1][bone].orientation.right.x, 12, "pose", step);
  }
}

// The matrices of a whole pose built in one pass equal the model pass followed by the skin pass,
// a skin matrix the caller owns left alone.
TEST_F(anim_clip_keys_test, matrices_in_one_pass_equal_the_model_then_the_skin_pass) {
  const int clip = anim_bind(anim_add_name("uneven"), bytes_.data(), uint32_t(bytes_.size()), false);
  ASSERT_GE(clip, 0);
  anim_rig rig = three_bone_rig();
  for (int i = 0; i < 3; ++i) rig.bones[i].bind = {0.1f * float(i), -0.5f * float(i), 0.2f};
  int players[2];
  for (int& p : players) {
    p = anim_player_alloc(&rig, -1);
    ASSERT_GE(p, 0);
    ASSERT_TRUE(anim_player_alloc_bones(p)) << thread_scratch_text();
    anim_player_play(p, clip, ANIM_PLAY_SYNC, 0.2f, 1.0f, 1.0f, 0.0f);
    anim_player_update(p, 0.3f);
    anim_player_resolve(p)->bone_states[2].flags |= ANIM_BONE_SKIN_OWNED;
    anim_player_get_skin_matrices(p)[2].position = {7.0f, 7.0f, 7.0f};
  }
  matrix43 local[ANIM_POSE_MAX_BONES];
  for (int p : players) ASSERT_EQ(anim_player_compute_pose(p, local, nullptr, 0), 3);
  anim_player_build_matrices(players[0], local, nullptr, 0);
  anim_player_build_model_matrices(players[1], local, nullptr, 0);
  anim_player_build_skin_matrices(players[1]);
  const matrix43* one = anim_player_get_skin_matrices(players[0]);
  const matrix43* two = anim_player_get_skin_matrices(players[1]);
  for (int bone = 0; bone < 3; ++bone)
    expect_near(&one[bone].orientation.right.x, &two[bone].orientation.right.x, 12, "skin", bone);
  EXPECT_EQ(one[2].position.x, 7.0f);
  EXPECT_NE(one[1].position.y, 0.0f);
}

TEST_F(anim_clip_keys_test, a_full_store_refuses_and_unbinding_gives_the_room_back) {
  anim_image image;
  ASSERT_TRUE(anim_image_parse(anim_bytes(bytes_), &image));
  std::vector<const anim_clip_keys*> held;
  while (const anim_clip_keys* keys = anim_clip_keys_decode(image)) held.push_back(keys);
  EXPECT_NE(std::string(thread_scratch_text()).find("no room"), std::string::npos) << thread_scratch_text();
  ASSERT_GT(held.size(), 1u);
  EXPECT_EQ(anim_clip_keys_clip_count(), int(held.size()));
  EXPECT_EQ(anim_clip_keys_rotations_used(), held[0]->rotation_total * uint32_t(held.size()));
  // Refused for want of a slot or of key room, not before.
  const size_t next = held.size() + 1;
  EXPECT_TRUE(held.size() == size_t(ANIM_CLIP_KEYS_SLOTS) ||
              held[0]->rotation_total * next > ANIM_CLIP_KEYS_ROTATIONS ||
              held[0]->translation_total * next > ANIM_CLIP_KEYS_TRANSLATIONS);
  // A clip released in the middle leaves a gap the next clip of its size takes.
  const anim_clip_keys* middle = held[held.size() / 2];
  const uint32_t first = middle->rotation_first;
  anim_clip_keys_release(middle);
  const anim_clip_keys* again = anim_clip_keys_decode(image);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->rotation_first, first);
  anim_clip_keys_clear();
  EXPECT_EQ(anim_clip_keys_clip_count(), 0);
  // Bound clips hold room until they are unbound.
  const int clip = anim_bind(anim_add_name("held"), bytes_.data(), uint32_t(bytes_.size()), false);
  ASSERT_GE(clip, 0);
  EXPECT_EQ(anim_clip_keys_clip_count(), 1);
  anim_unbind(clip);
  EXPECT_EQ(anim_clip_keys_clip_count(), 0);
  EXPECT_EQ(anim_clip_keys_rotations_used(), 0u);
}

}  // namespace
