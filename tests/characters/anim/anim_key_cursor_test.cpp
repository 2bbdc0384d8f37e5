// Sampling through key cursors: every sample equals the one decoded from the start of the track
// (the key search, each key's deltas summed from its record, the slerp), whatever way time moves,
// and a pose does not depend on how often the player was posed before or on its entries moving.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "base/message.h"
#include "base/quaternion.h"
#include "characters/anim/anim_image.h"
#include "characters/anim/anim_keys.h"
#include "characters/anim/anim_lib.h"
#include "characters/anim/anim_playback.h"
#include "characters/anim/anim_pose.h"
#include "tests/characters/anim/anim_busy_keys.h"
#include "tools/anim_writer.h"

namespace {

constexpr float EPS = 1e-6f;
constexpr uint32_t FRAMES = 600;

anim_clip_desc busy_clip() {
  anim_clip_desc d;
  d.frames = FRAMES;
  d.bone_count = 3;
  d.tracks = {busy_track(0, 140, 0.1f), busy_track(1, 90, 1.7f), busy_track(2, 2, 2.9f)};
  d.root = busy_track(0, 60, 0.5f);
  return d;
}

// ---- the reference: each sample decoded from the start ----

quaternion reference_rotation(const anim_track& track, int32_t t) {
  quaternion q;
  if (track.rotation_count < 2) {
    EXPECT_TRUE(anim_track_rotation(track, t, &q));
    return q;
  }
  anim_key_bracket b;
  EXPECT_TRUE(anim_key_search(track.image, track.rotation_times, track.rotation_count, track.flags, t, &b));
  quaternion q0, q1;
  EXPECT_TRUE(anim_track_rotation_key(track, uint32_t(b.lo), &q0));
  if (b.lo == b.hi) return q0;
  EXPECT_TRUE(anim_track_rotation_key(track, uint32_t(b.hi), &q1));
  float u = 0.0f;
  EXPECT_TRUE(anim_key_factor(track.image, track.rotation_times, track.flags, b, t, &u));
  float d = quaternion_dot(q0, q1);
  if (d < 0.0f) {
    q1 = {-q1.x, -q1.y, -q1.z, -q1.w};
    d = -d;
  }
  float w0 = 1.0f - u, w1 = u;
  if (1.0f - d > 0.05f) {
    const float theta = std::acos(d), s = std::sin(theta);
    w0 = std::sin((1.0f - u) * theta) / s;
    w1 = std::sin(u * theta) / s;
  }
  return {w0 * q0.x + w1 * q1.x, w0 * q0.y + w1 * q1.y, w0 * q0.z + w1 * q1.z, w0 * q0.w + w1 * q1.w};
}

vector3 reference_translation(const anim_track& track, int32_t t) {
  vector3 v;
  if (track.translation_count < 2) {
    EXPECT_TRUE(anim_track_translation(track, t, &v));
    return v;
  }
  anim_key_bracket b;
  EXPECT_TRUE(anim_key_search(track.image, track.translation_times, track.translation_count, track.flags, t, &b));
  vector3 from, to;
  EXPECT_TRUE(anim_track_translation_key(track, uint32_t(b.lo), &from));
  if (b.lo == b.hi) return from;
  EXPECT_TRUE(anim_track_translation_key(track, uint32_t(b.hi), &to));
  float u = 0.0f;
  EXPECT_TRUE(anim_key_factor(track.image, track.translation_times, track.flags, b, t, &u));
  return from * (1.0f - u) + to * u;
}

// Times as a sampler meets them: small and frame steps forward, exact key times, jumps both ways,
// a loop back to the start and times outside the clip.
std::vector<int32_t> sample_times() {
  const int32_t end = int32_t(FRAMES) * ANIM_TICKS_PER_KEY_FRAME;
  std::vector<int32_t> times;
  for (int32_t t = 0; t <= end; t += 160) times.push_back(t);
  for (int32_t t = 0; t <= end / 3; t += 37) times.push_back(t);
  for (int32_t t = end; t >= 0; t -= 1130) times.push_back(t);
  for (int32_t f = 0; f <= int32_t(FRAMES); f += 3) times.push_back(f * ANIM_TICKS_PER_KEY_FRAME);
  for (int32_t t : {-500, 0, end + 900, 17, end / 2, 5, end - 1, 3 * end / 4, 80}) times.push_back(t);
  return times;
}

void expect_quaternion(const quaternion& a, const quaternion& b, int32_t t) {
  EXPECT_NEAR(a.x, b.x, EPS) << "t " << t;
  EXPECT_NEAR(a.y, b.y, EPS) << "t " << t;
  EXPECT_NEAR(a.z, b.z, EPS) << "t " << t;
  EXPECT_NEAR(a.w, b.w, EPS) << "t " << t;
}

class anim_key_cursor_test : public ::testing::Test {
 protected:
  void SetUp() override {
    anim_lib_init();
    ASSERT_TRUE(anim_image_write(busy_clip(), &bytes_)) << thread_scratch_text();
    ASSERT_TRUE(anim_image_parse(anim_bytes(bytes_), &image_)) << thread_scratch_text();
  }
  void TearDown() override { anim_lib_init(); }

  std::vector<uint8_t> bytes_;
  anim_image image_;
};

TEST_F(anim_key_cursor_test, cursor_samples_equal_samples_decoded_from_the_start) {
  std::vector<anim_track> tracks(image_.track_count + 1);
  for (uint32_t i = 0; i < image_.track_count; ++i) ASSERT_TRUE(anim_image_track(image_, int(i), &tracks[i]));
  ASSERT_TRUE(anim_image_root_track(image_, &tracks.back()));
  ASSERT_GT(tracks[0].rotation_count, 100u);
  for (size_t i = 0; i < tracks.size(); ++i) {
    anim_track_cursor cursor;
    for (int32_t t : sample_times()) {
      quaternion q;
      vector3 v;
      ASSERT_TRUE(anim_track_rotation(tracks[i], t, &q, &cursor.rotation));
      ASSERT_TRUE(anim_track_translation(tracks[i], t, &v, &cursor.translation));
      expect_quaternion(q, reference_rotation(tracks[i], t), t);
      const vector3 r = reference_translation(tracks[i], t);
      EXPECT_NEAR(v.x, r.x, EPS) << "track " << i << " t " << t;
      EXPECT_NEAR(v.y, r.y, EPS) << "track " << i << " t " << t;
      EXPECT_NEAR(v.z, r.z, EPS) << "track " << i << " t " << t;
    }
  }
}

// A cursor left by other data (a clip streamed into the same place) may misplace a sample, but the
// walk from it stays within the track's own records and keys (the sanitiser would see a stray read).
TEST_F(anim_key_cursor_test, a_cursor_of_other_keys_never_reads_outside_the_track) {
  anim_track track;
  ASSERT_TRUE(anim_image_track(image_, 0, &track));
  const int32_t end = int32_t(FRAMES) * ANIM_TICKS_PER_KEY_FRAME;
  for (int32_t t : {end - 90, end / 2, 170}) {
    anim_track_cursor cursor;
    quaternion q;
    vector3 v;
    ASSERT_TRUE(anim_track_rotation(track, end - 1, &q, &cursor.rotation));
    ASSERT_TRUE(anim_track_translation(track, end - 1, &v, &cursor.translation));
    // As if the last record's first key were the track's first: a walk on from it finds no end.
    cursor.rotation.first = 0;
    cursor.translation.first = 0;
    EXPECT_TRUE(anim_track_rotation(track, t, &q, &cursor.rotation));
    EXPECT_TRUE(anim_track_translation(track, t, &v, &cursor.translation));
    EXPECT_TRUE(std::isfinite(q.x + q.y + q.z + q.w + v.x + v.y + v.z)) << "t " << t;
  }
}

// The busy clip with its first two tracks' keys swapped: the same blocks, so the same size.
void swapped_clip(std::vector<uint8_t>* out) {
  anim_clip_desc d = busy_clip();
  std::swap(d.tracks[0], d.tracks[1]);
  d.tracks[0].bone = 0;
  d.tracks[1].bone = 1;
  ASSERT_TRUE(anim_image_write(d, out)) << thread_scratch_text();
}

void expect_same_pose(const matrix43* a, const matrix43* b, int bones, int frame) {
  for (int bone = 0; bone < bones; ++bone) {
    const float* x = &a[bone].orientation.right.x;
    const float* y = &b[bone].orientation.right.x;
    for (int e = 0; e < 12; ++e) EXPECT_NEAR(x[e], y[e], EPS) << "frame " << frame << " bone " << bone;
  }
}

TEST_F(anim_key_cursor_test, pose_is_the_same_however_often_the_player_was_posed) {
  anim_rig rig = three_bone_rig();
  std::vector<uint8_t> other;
  swapped_clip(&other);
  const int a = anim_bind(anim_add_name("busy"), bytes_.data(), uint32_t(bytes_.size()), false);
  const int b = anim_bind(anim_add_name("other"), other.data(), uint32_t(other.size()), false);
  ASSERT_GE(a, 0);
  ASSERT_GE(b, 0);
  // Every frame, every fifth frame, every frame again: the same entries, the same times.
  const int every[3] = {1, 5, 1};
  int players[3];
  int first_play[3];
  for (int k = 0; k < 3; ++k) {
    players[k] = anim_player_alloc(&rig, -1);
    ASSERT_GE(players[k], 0);
    ASSERT_TRUE(anim_player_alloc_bones(players[k])) << thread_scratch_text();
    first_play[k] = anim_player_play(players[k], a, ANIM_PLAY_NEW_ENTRY, 0.0f, 0.7f, 1.0f, 0.0f);
    anim_player_play(players[k], b, ANIM_PLAY_NEW_ENTRY, 0.2f, 0.5f, 1.3f, 0.0f);
    anim_player_play(players[k], a, ANIM_PLAY_NEW_ENTRY | ANIM_PLAY_LAYER1, 0.4f, 0.4f, 0.8f, 0.0f);
  }
  matrix43 pose[3][ANIM_POSE_MAX_BONES];
  for (int frame = 1; frame <= 120; ++frame) {
    for (int k = 0; k < 3; ++k) {
      // Halfway the first entry stops: the later ones move down a place.
      if (frame == 60) anim_player_stop_anim(players[k], first_play[k], 0.0f);
      anim_player_update(players[k], 1.0f / 30.0f);
      if (frame % every[k] == 0) {
        ASSERT_EQ(anim_player_compute_pose(players[k], pose[k], nullptr, 0), 3);
      }
    }
    if (frame % 5 != 0) continue;
    for (int k = 1; k < 3; ++k) expect_same_pose(pose[0], pose[k], 3, frame);
  }
}

// A clip bound again in the same bytes, now holding other keys: a player that was posing the old
// keys poses the new ones as a fresh player does, not the keys its cursors decoded before.
TEST_F(anim_key_cursor_test, a_clip_bound_again_in_the_same_bytes_is_sampled_afresh) {
  anim_rig rig = three_bone_rig();
  std::vector<uint8_t> other;
  swapped_clip(&other);
  ASSERT_EQ(other.size(), bytes_.size());
  std::vector<uint8_t> place = bytes_;
  const int clip = anim_bind(anim_add_name("rebound"), place.data(), uint32_t(place.size()), false);
  ASSERT_GE(clip, 0);
  const int posed = anim_player_alloc(&rig, -1);
  ASSERT_GE(posed, 0);
  ASSERT_TRUE(anim_player_alloc_bones(posed)) << thread_scratch_text();
  anim_player_play(posed, clip, ANIM_PLAY_NEW_ENTRY, 0.0f, 1.0f, 1.0f, 0.0f);
  matrix43 pose[2][ANIM_POSE_MAX_BONES];
  // Small steps keep every track within one bracket from the last pose to the next.
  for (int frame = 0; frame < 4; ++frame) {
    anim_player_update(posed, 0.002f);
    ASSERT_EQ(anim_player_compute_pose(posed, pose[0], nullptr, 0), 3);
  }
  anim_unbind(clip);
  place = other;
  ASSERT_EQ(anim_bind(clip, place.data(), uint32_t(place.size()), false), clip) << thread_scratch_text();
  const int fresh = anim_player_alloc(&rig, -1);
  ASSERT_GE(fresh, 0);
  ASSERT_TRUE(anim_player_alloc_bones(fresh)) << thread_scratch_text();
  anim_player_play(fresh, clip, ANIM_PLAY_NEW_ENTRY, 0.0f, 1.0f, 1.0f, 0.0f);
  for (int frame = 0; frame < 5; ++frame) anim_player_update(fresh, 0.002f);
  anim_player_update(posed, 0.002f);
  ASSERT_EQ(anim_player_compute_pose(posed, pose[0], nullptr, 0), 3);
  ASSERT_EQ(anim_player_compute_pose(fresh, pose[1], nullptr, 0), 3);
  expect_same_pose(pose[0], pose[1], 3, 4);
}

// A player posing two clips blended on two layers, looping forwards and backwards, paused, stepped
// past the ends and sought back, against a player posing copies of the same clips that are bound
// afresh before every pose: its cursors start empty each time, so it decodes every key from the
// start of its track.
TEST_F(anim_key_cursor_test, blended_poses_through_cursors_equal_poses_decoded_from_the_start) {
  anim_rig rig = three_bone_rig();
  std::vector<uint8_t> other;
  swapped_clip(&other);
  std::vector<uint8_t> copies[2] = {bytes_, other};
  const int clips[2][2] = {{anim_bind(anim_add_name("blend_a"), bytes_.data(), uint32_t(bytes_.size()), false),
                            anim_bind(anim_add_name("blend_b"), other.data(), uint32_t(other.size()), false)},
                           {anim_bind(anim_add_name("fresh_a"), copies[0].data(), uint32_t(copies[0].size()), false),
                            anim_bind(anim_add_name("fresh_b"), copies[1].data(), uint32_t(copies[1].size()), false)}};
  for (const auto& pair : clips) ASSERT_TRUE(pair[0] >= 0 && pair[1] >= 0) << thread_scratch_text();
  const struct {
    int clip;
    uint32_t flags;
    float start, weight, speed;
  } plays[] = {
      {0, ANIM_PLAY_SYNC, 0.0f, 0.6f, 1.0f},
      {1, ANIM_PLAY_SYNC | ANIM_PLAY_OWN_SPEED, 0.2f, 0.4f, 1.3f},
      {1, ANIM_PLAY_SYNC | ANIM_PLAY_OWN_SPEED | ANIM_PLAY_REVERSED, 1.5f, 0.3f, 0.7f},
      {0, ANIM_PLAY_LAYER1, 0.4f, 0.5f, 0.8f},
  };
  int players[2];
  int entries[2][4];
  for (int k = 0; k < 2; ++k) {
    players[k] = anim_player_alloc(&rig, -1);
    ASSERT_GE(players[k], 0);
    ASSERT_TRUE(anim_player_alloc_bones(players[k])) << thread_scratch_text();
    for (int i = 0; i < 4; ++i) {
      const auto& p = plays[i];
      entries[k][i] = anim_player_play(players[k], clips[k][p.clip], ANIM_PLAY_NEW_ENTRY | p.flags, p.start, p.weight,
                                       p.speed, 0.0f);
      ASSERT_GE(entries[k][i], 0) << thread_scratch_text();
    }
  }
  matrix43 pose[2][ANIM_POSE_MAX_BONES];
  for (int step = 0; step < 160; ++step) {
    // Frames, half frames, pauses and steps of 0.4 s that carry the loops past their ends.
    const float dt = step % 7 == 3 ? 0.0f : step % 5 == 0 ? 0.4f : step % 3 == 0 ? 1.0f / 60.0f : 1.0f / 30.0f;
    for (int k = 0; k < 2; ++k) {
      anim_player_update(players[k], dt);
      if (step % 40 == 20) {
        anim_player_set_time(players[k], entries[k][3], 0.5f);
        anim_player_set_time(players[k], entries[k][1], 0.1f * float(step / 40));
      }
    }
    for (int c = 0; c < 2; ++c) {
      anim_unbind(clips[1][c]);
      ASSERT_EQ(anim_bind(clips[1][c], copies[c].data(), uint32_t(copies[c].size()), false), clips[1][c]);
    }
    for (int k = 0; k < 2; ++k) ASSERT_EQ(anim_player_compute_pose(players[k], pose[k], nullptr, 0), 3);
    expect_same_pose(pose[0], pose[1], 3, step);
  }
}

}  // namespace
