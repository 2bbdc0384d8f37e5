/*
 * Samples small key tracks at chosen times and compares the results with values worked out by
 * hand. A track is a key count with pointers to packed values and to their times, and the sample
 * function that is called decides whether the values are read as floats, vectors or compressed
 * rotations. Times outside the track hold the nearest end key, and an empty track gives zero or
 * the identity.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "base/quaternion.h"
#include "render/assets/key_track.h"

TEST(key_track, floats_and_vectors_blend_between_keys_and_hold_at_the_ends) {
  const float times[] = {0.0f, 1.0f, 2.0f};
  const float values[] = {0.0f, 10.0f, 30.0f};
  const key_track track{3, values, times};
  struct {
    float time, value;
  } cases[] = {{1.5f, 20.0f}, {-1.0f, 0.0f}, {5.0f, 30.0f}, {0.0f, 0.0f}, {2.0f, 30.0f}, {0.25f, 2.5f}, {NAN, 0.0f}};
  // Time 1.5 lies half-way between 10 and 30 and gives 20. A NaN time falls back to the first key.
  for (const auto& t : cases) EXPECT_FLOAT_EQ(key_track_sample_float(track, t.time), t.value) << t.time;

  // Two keys at one time: the later one holds there. Longer tracks scan four keys a step.
  const float same_times[] = {0.0f, 1.0f, 1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f};
  const float same_values[] = {0.0f, 1.0f, 5.0f, 6.0f, 7.0f, 8.0f, 9.0f, 10.0f};
  const key_track same{8, same_values, same_times};
  EXPECT_FLOAT_EQ(key_track_sample_float(same, 1.0f), 5.0f);
  // Between the last two keys, 9 and 10, so the scan has to get past its first step of four.
  EXPECT_FLOAT_EQ(key_track_sample_float(same, 5.5f), 9.5f);
  EXPECT_FLOAT_EQ(key_track_sample_float(key_track{}, 1.0f), 0.0f);

  const vector3 points[] = {{0, 0, 0}, {2, 4, -6}};
  // Only the first two of the three times belong to this track.
  const key_track path{2, points, times};
  EXPECT_TRUE(vector3_nearly_equal(key_track_sample_vector(path, 0.5f), {1, 2, -3}, 1e-6f));
  EXPECT_TRUE(vector3_nearly_equal(key_track_sample_vector(path, 9.0f), {2, 4, -6}, 0.0f));
  EXPECT_TRUE(vector3_nearly_equal(key_track_sample_vector(key_track{}, 1.0f), {0, 0, 0}, 0.0f));
}

TEST(key_track, rotations_decompress_and_turn_along_the_shorter_arc) {
  // The order is x, y, z, w, and 16383 stands for 1.
  const int16_t identity[4] = {0, 0, 0, 16383};
  quaternion q;
  quaternion_decompress(q, identity);
  EXPECT_FLOAT_EQ(q.w, 1.0f);
  EXPECT_FLOAT_EQ(q.x + q.y + q.z, 0.0f);

  // Keys: none, then a quarter turn about y (stored as sin/cos of 45 degrees).
  const int16_t s = static_cast<int16_t>(std::lround(16383 * std::sqrt(0.5)));
  const int16_t keys[] = {0, 0, 0, 16383, 0, s, 0, s};
  const float times[] = {0.0f, 1.0f};
  const key_track track{2, keys, times};
  matrix33 half = key_track_sample_rotation(track, 0.5f), expected;
  matrix33_rotation_y(expected, static_cast<float>(M_PI / 4));
  EXPECT_TRUE(matrix33_nearly_equal(half, expected, 1e-3f));
  EXPECT_TRUE(matrix33_nearly_equal(key_track_sample_rotation(track, -3.0f), matrix33{}, 1e-4f));

  // The same turn stored negated still turns the short way.
  const int16_t negated[] = {0, 0, 0, 16383, 0, static_cast<int16_t>(-s), 0, static_cast<int16_t>(-s)};
  EXPECT_TRUE(matrix33_nearly_equal(key_track_sample_rotation(key_track{2, negated, times}, 0.5f), expected, 1e-3f));

  // A single key holds at every time; no keys give the identity.
  const key_track one{1, keys + 4, times};
  matrix33 quarter;
  matrix33_rotation_y(quarter, static_cast<float>(M_PI / 2));
  for (float t : {-1.0f, 0.0f, 7.0f})
    EXPECT_TRUE(matrix33_nearly_equal(key_track_sample_rotation(one, t), quarter, 1e-3f));
  EXPECT_TRUE(matrix33_nearly_equal(key_track_sample_rotation(key_track{}, 0.0f), matrix33{}, 0.0f));
}
