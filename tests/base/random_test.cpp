/*
 * Compares both Mersenne Twister forms with std::mt19937 draw by draw, then checks ranges and
 * replay of the random helpers, which share one generator restarted by random_seed.
 */
#include <gtest/gtest.h>

#include <random>

#include "base/mt19937.h"
#include "base/random.h"

TEST(random, mt19937_matches_the_reference_generator) {
  for (uint32_t seed : {5489u, 0u, 1u, 0xdeadbeefu}) {
    mt_random_generator ours(seed);
    mt19937_inline inline_steps(seed);  // the same steps without a call per draw
    std::mt19937 reference(seed);
    // The generator keeps 624 words of state, so 2000 draws pass through several refills.
    for (int i = 0; i < 2000; ++i) {
      const uint32_t expected = reference();
      ASSERT_EQ(ours.next(), expected) << "seed " << seed << " draw " << i;
      ASSERT_EQ(inline_steps.next(), expected) << "inline, seed " << seed << " draw " << i;
    }
  }
  // Reseeding starts the sequence over.
  mt_random_generator g(42);
  uint32_t first = g.next();
  // Moves the state on, so that reseeding has something to undo.
  g.next();
  g.seed_with(42);
  EXPECT_EQ(g.next(), first);
}

TEST(random, helpers_stay_in_range_and_replay) {
  random_seed(1234);
  int32_t seen_min = 0, seen_max = 0;
  for (int i = 0; i < 20000; ++i) {
    float u = random_unit_float();
    ASSERT_GE(u, 0.0f);
    ASSERT_LT(u, 1.0f);
    int32_t r = random_int_range(-3, 3);
    ASSERT_GE(r, -3);
    ASSERT_LE(r, 3);
    // Adds 1 when the lowest value is drawn.
    seen_min += r == -3;
    seen_max += r == 3;
    float f = random_float_range(2.0f, 5.0f);
    ASSERT_GE(f, 2.0f);
    ASSERT_LT(f, 5.0f);
  }
  EXPECT_GT(seen_min, 0);  // both ends are reachable
  EXPECT_GT(seen_max, 0);
  EXPECT_EQ(random_int_range(7, 7), 7);
  EXPECT_EQ(random_int_range(9, 2), 9);  // reversed bounds give the minimum
  // The full 32-bit span does not overflow.
  random_int_range(INT32_MIN, INT32_MAX);

  random_seed(77);
  uint32_t a = random_uint();
  random_seed(77);
  EXPECT_EQ(random_uint(), a);

  random_seed(5);
  int trues = 0;
  for (int i = 0; i < 4000; ++i) trues += random_bool();
  // A fair draw gives about 2000 with a standard deviation near 32, so the limits are some six
  // deviations away; the fixed seed makes the count repeatable.
  EXPECT_GT(trues, 1800);
  EXPECT_LT(trues, 2200);
  EXPECT_TRUE(random_chance(1.0f));
  EXPECT_FALSE(random_chance(-0.5f));
}
