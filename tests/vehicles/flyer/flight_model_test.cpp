// The flight model's two rules (approach acceleration, settling time) against their cases.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

#include "vehicles/flyer/flight_model.h"

namespace {

// Checks two pure functions against tables of hand-worked answers: flyer_approach_accel, which
// picks an acceleration for one step toward a target, and flyer_turn_time, which gives the time to
// close an offset and come to rest. Each row names its situation, and that name is printed when
// the row fails. Neither function keeps state, so the rows are independent and can be reordered or
// extended freely.
struct approach_case {
  const char* what;
  float x, v, vmax, amax, dt;
  float expected;
};

TEST(flyer_approach_accel, follows_the_cases) {
  // The stopping distance is v * v / (2 * amax): at a speed of 5 and a limit of 5 it is 2.5. So 2
  // away brakes at -5, 4 away coasts at 0 and 6 away accelerates at 5. Near the target the braking
  // is v / dt, 0.2 / 0.1 = 2, held to the limit.
  const approach_case cases[] = {
      {"at the target and still", 0.001f, 0.0005f, 10.0f, 5.0f, 0.1f, 0.0f},
      {"at the target, stopped within the step", 0.001f, 0.2f, 10.0f, 5.0f, 0.1f, -2.0f},
      {"at the target, braking at the limit", 0.001f, 2.0f, 10.0f, 5.0f, 0.1f, -5.0f},
      {"still, reached within the step", 0.1f, 0.0005f, 10.0f, 5.0f, 0.1f, 1.0f},
      {"still, far away", 10.0f, 0.0f, 10.0f, 5.0f, 0.1f, 5.0f},
      {"still, far away behind", -10.0f, 0.0f, 10.0f, 5.0f, 0.1f, -5.0f},
      {"moving away", 10.0f, -2.0f, 10.0f, 5.0f, 0.1f, 5.0f},
      {"moving away slowly, turned within the step", 0.01f, -0.1f, 10.0f, 5.0f, 0.1f, 3.2360680f},
      {"too fast", 100.0f, 11.0f, 10.0f, 5.0f, 0.1f, -4.0f},
      {"inside the stopping distance", 2.0f, 5.0f, 10.0f, 5.0f, 0.1f, -5.0f},
      {"inside the stopping distance, stopped within the step", 0.008f, 0.3f, 10.0f, 5.0f, 0.1f, -3.0f},
      {"between one and two stopping distances", 4.0f, 5.0f, 10.0f, 5.0f, 0.1f, 0.0f},
      {"beyond two stopping distances", 6.0f, 5.0f, 10.0f, 5.0f, 0.1f, 5.0f},
      {"beyond two stopping distances, behind", -6.0f, -5.0f, 10.0f, 5.0f, 0.1f, -5.0f},
      {"beyond two stopping distances at the speed limit", 100.0f, 9.9995f, 10.0f, 5.0f, 0.1f, 0.0f},
      {"no acceleration allowed", 10.0f, 1.0f, 10.0f, 0.0f, 0.1f, 0.0f},
      {"no speed allowed", 10.0f, 1.0f, 0.0f, 5.0f, 0.1f, -4.0f},
      {"no step length", 0.001f, 2.0f, 10.0f, 5.0f, 0.0f, -5.0f},
      {"no step length, still", 0.001f, 0.0f, 10.0f, 5.0f, 0.0f, 0.0f},
  };
  for (const approach_case& c : cases) {
    const float a = flyer_approach_accel(c.x, c.v, c.vmax, c.amax, c.dt);
    // Rows with a step of 0 would turn a plain v / dt into an infinity or a NaN.
    EXPECT_TRUE(std::isfinite(a)) << c.what;
    EXPECT_NEAR(a, c.expected, 1e-4f) << c.what;
  }
}

struct turn_case {
  const char* what;
  float x, v, vmax, amax;
  float expected;
};

TEST(flyer_turn_time, follows_the_cases) {
  // From rest the time is 2 * sqrt(x / amax), so 4 away takes 4. With a rate limit of 2 and 100 to
  // go, speeding up and braking take 2 each and cover 2 each, and the other 96 take 48: 52 in all.
  // Overshooting from 1 away at 2 takes 2 to stop, 1 past the target, and 2 more to return.
  const turn_case cases[] = {
      {"settled", 0.00005f, 0.00005f, 1.0f, 1.0f, 0.0f},
      {"at the offset, turning", 0.0f, 2.0f, 10.0f, 1.0f, 2.0f + 2.0f * std::sqrt(2.0f)},
      {"still", 4.0f, 0.0f, 10.0f, 1.0f, 4.0f},
      {"still, at the rate limit on the way", 100.0f, 0.0f, 2.0f, 1.0f, 52.0f},
      {"turning away", 4.0f, -2.0f, 10.0f, 1.0f, 2.0f + 2.0f * std::sqrt(6.0f)},
      {"turning toward, overshooting", 1.0f, 2.0f, 10.0f, 1.0f, 4.0f},
      {"turning toward, stopping short", 6.0f, 2.0f, 10.0f, 1.0f, 2.0f * std::sqrt(8.0f) - 2.0f},
  };
  for (const turn_case& c : cases) EXPECT_NEAR(flyer_turn_time(c.x, c.v, c.vmax, c.amax), c.expected, 1e-4f) << c.what;
  // Without an acceleration limit nothing settles: the time is larger than any other answer.
  EXPECT_EQ(flyer_turn_time(1.0f, 0.5f, 1.0f, 0.0f), FLT_MAX);
  // A rate limit of 0 gives the same answer even though acceleration is allowed.
  EXPECT_EQ(flyer_turn_time(1.0f, 0.0f, 0.0f, 1.0f), FLT_MAX);
}

TEST(flyer_turn_time, half_a_turn_either_way_is_a_tie) {
  // The flight model keeps the positive turn when neither is quicker.
  const float pi = 3.14159265f;
  // Compared exactly, since a rounding difference between the two signs would break the tie.
  EXPECT_EQ(flyer_turn_time(pi, 0.0f, 1.5f, 3.0f), flyer_turn_time(-pi, 0.0f, 1.5f, 3.0f));
}

}  // namespace
