// Tyre track segments and the fade ring: the decal row by length, a segment too short for a decal,
// the sideways limit of a decalled segment, the ring of 96 and the fade by the lay rate.
#include "vehicles/tire_tracks.h"

#include <gtest/gtest.h>

#include "vehicles/vehicle_tweaks.h"

namespace {

constexpr object_handle GROUND = 0x1234;
const tire_track_decal ROWS[] = {{10, 0.5f}, {11, 1.0f}, {12, 2.0f}};

class tire_tracks : public ::testing::Test {
 protected:
  void SetUp() override {
    tire_tracks_reset();
    tire_track_decals_set(ROWS, 3);
  }
  void TearDown() override {
    tire_tracks_reset();
    tire_track_decals_set(nullptr, 0);
  }
};

TEST_F(tire_tracks, the_row_is_the_nearer_of_the_two_around_the_length) {
  struct case_row {
    float length;
    int row;
  } const cases[] = {{0.24f, -1}, {0.25f, 0}, {0.74f, 0}, {0.75f, 1}, {1.4f, 1}, {1.5f, 2}, {9.0f, 2}};
  for (const case_row& c : cases) EXPECT_EQ(tire_track_decal_for_length(c.length), c.row) << c.length;
  tire_track_decals_set(nullptr, 0);
  EXPECT_EQ(tire_track_decal_for_length(5.0f), -1) << "an empty table leaves tracks without decals";
}

TEST_F(tire_tracks, a_short_track_gets_no_decal_and_a_decalled_one_refuses_a_point_aside) {
  tire_track_segment s;
  tire_track_begin(&s, vector3{}, vector3{}, vector3{0, 1, 0}, GROUND, nullptr, 0.3f);
  EXPECT_EQ(s.length, 0.0f);
  EXPECT_FLOAT_EQ(s.direction.x, 1.0f);
  EXPECT_TRUE(tire_track_extend(&s, nullptr, vector3{0, 0, 0.2f}, GROUND, 0.3f)) << "still too short: it goes on";
  EXPECT_EQ(s.decal, -1);
  EXPECT_FLOAT_EQ(s.length, 0.2f);
  // A segment with a decal along z.
  s.decal = 77;
  s.direction = vector3{0, 0, 1};
  s.length = 0.6f;
  const tire_track_segment before = s;
  EXPECT_FALSE(tire_track_extend(&s, nullptr, vector3{0.06f, 0, 0.7f}, GROUND, 0.3f));
  EXPECT_EQ(s.decal, 77);
  EXPECT_FLOAT_EQ(s.length, before.length);
  EXPECT_FLOAT_EQ(s.direction.z, 1.0f);
  // Within 0.05 it goes on: on its row the length stays at the row's, on the next row's the
  // direction is fitted to the point again.
  EXPECT_TRUE(tire_track_extend(&s, nullptr, vector3{0.04f, 0, 0.7f}, GROUND, 0.3f));
  EXPECT_FLOAT_EQ(s.length, 0.5f);
  EXPECT_TRUE(tire_track_extend(&s, nullptr, vector3{0.04f, 0, 0.9f}, GROUND, 0.3f));
  EXPECT_NEAR(s.length, 0.9f, 1e-5f);
  EXPECT_GT(s.direction.x, 0.0f);
  EXPECT_FALSE(tire_track_extend(&s, nullptr, s.start + s.direction * 2.5f, GROUND, 0.3f)) << "past the longest row";
  // On other ground it ends.
  EXPECT_FALSE(tire_track_extend(&s, nullptr, vector3{0, 0, 0.8f}, GROUND + 1, 0.3f));
  // A segment without ground never goes on.
  tire_track_segment none;
  EXPECT_FALSE(tire_track_extend(&none, nullptr, vector3{0, 0, 1}, GROUND, 0.3f));
}

TEST_F(tire_tracks, the_ninety_seventh_decal_removes_the_oldest_at_once) {
  for (int i = 0; i < TIRE_TRACK_RING; ++i) tire_track_finish(-100 - i - 2);
  EXPECT_EQ(tire_track_ring_live(), TIRE_TRACK_RING);
  EXPECT_EQ(tire_track_ring_decal(TIRE_TRACK_RING - 1), -102) << "the oldest";
  tire_track_finish(-500);
  EXPECT_EQ(tire_track_ring_live(), TIRE_TRACK_RING);
  EXPECT_EQ(tire_track_ring_decal(0), -500);
  EXPECT_EQ(tire_track_ring_decal(TIRE_TRACK_RING - 1), -103);
  tire_track_finish(-1);
  EXPECT_EQ(tire_track_ring_decal(0), -500) << "no decal, nothing joins";
}

TEST_F(tire_tracks, the_fade_follows_the_lay_rate_of_the_last_thirty_frames) {
  const float tweak = g_vehicle_tweaks.tire_tracks_fade_rate;
  tire_track_ring_add(-2, 1.0f);
  for (int f = 0; f < 30; ++f) tire_tracks_fade();
  EXPECT_FLOAT_EQ(tire_tracks_fade_rate(), tweak) << "nothing laid: the tweak's rate";
  // The newest fades at half the rate a frame.
  EXPECT_NEAR(tire_track_ring_fade(0), 1.0f - 30 * tweak * 0.5f, 1e-5f);
  // 96 finished this frame: 96 / 2880 a frame for the next 30 frames, older decals faster.
  for (int i = 0; i < TIRE_TRACK_RING; ++i) tire_track_finish(-10 - i);
  const float rate = 96.0f / 2880.0f;
  EXPECT_FLOAT_EQ(tire_tracks_fade_rate(), rate);
  tire_tracks_fade();
  EXPECT_NEAR(tire_track_ring_fade(0), 1.0f - rate * 0.5f, 1e-5f);
  EXPECT_LT(tire_track_ring_fade(95), tire_track_ring_fade(0));
  for (int f = 0; f < 28; ++f) tire_tracks_fade();
  EXPECT_FLOAT_EQ(tire_tracks_fade_rate(), rate) << "the next frame is the 30th";
  tire_tracks_fade();
  EXPECT_FLOAT_EQ(tire_tracks_fade_rate(), tweak) << "the frame left the history";
  for (int f = 0; f < 200; ++f) tire_tracks_fade();
  EXPECT_LT(tire_track_ring_live(), TIRE_TRACK_RING) << "faded decals are released, the oldest first";
}

}  // namespace
