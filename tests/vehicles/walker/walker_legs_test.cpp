// The walker's feet in walker space: the straight-leg retries of the two-bone solve, the plant
// windows of the foot markers, the foot tilt from a ground normal and the turn onto a direction.
#include <gtest/gtest.h>

#include <cmath>

#include "vehicles/walker/walker_legs.h"

namespace {

constexpr vector3 HIP{0.0f, 6.0f, 0.0f};
constexpr vector3 KNEE{0.0f, 3.0f, 0.3f};
constexpr vector3 FOOT{0.0f, 0.5f, 0.0f};

float bend_cosine(const vector3& hip, const vector3& knee, const vector3& foot) {
  return vector3_dot(vector3_normalized(knee - hip), vector3_normalized(foot - knee));
}

TEST(walker_leg_solve, a_target_out_of_reach_stretches_the_leg_straight_toward_it) {
  // Thigh 3.01 and calf 2.52 long: a target 8 m below the hip cannot be reached.
  const vector3 target{0.0f, -2.0f, 0.0f};
  vector3 knee, foot;
  walker_leg_solve(HIP, KNEE, FOOT, target, &knee, &foot);
  EXPECT_NEAR(bend_cosine(HIP, knee, foot), 1.0f, 1e-4f) << "straight";
  EXPECT_NEAR(knee.z, 0.0f, 1e-3f);
  EXPECT_NEAR(foot.z, 0.0f, 1e-3f);
  EXPECT_LT(foot.y, FOOT.y) << "reaching toward the target";
}

TEST(walker_leg_solve, a_nearly_straight_leg_pulls_its_target_toward_the_animated_foot_at_most_five_times) {
  vector3 knee, foot;
  // Well bent: one solve.
  EXPECT_EQ(walker_leg_solve(HIP, KNEE, FOOT, vector3{0.0f, 1.5f, 0.4f}, &knee, &foot), 1);
  EXPECT_LT(bend_cosine(HIP, knee, foot), WALKER_STRAIGHT_COSINE);
  // Far out of reach and to the side: every solve is straight, so the target is pulled 10 %, 20 %,
  // 30 % and 40 % toward the animated foot and the fifth solve is taken as it is, pointing there.
  const vector3 far{4.0f, -5.0f, 0.0f};
  EXPECT_EQ(walker_leg_solve(HIP, KNEE, FOOT, far, &knee, &foot), WALKER_IK_ATTEMPTS);
  vector3 t = far;
  for (int attempt = 1; attempt < WALKER_IK_ATTEMPTS; ++attempt)
    t = t * (1.0f - 0.1f * attempt) + FOOT * (0.1f * attempt);
  const vector3 wanted = vector3_normalized(t - HIP), got = vector3_normalized(foot - HIP);
  EXPECT_NEAR(got.x, wanted.x, 1e-3f);
  EXPECT_NEAR(got.y, wanted.y, 1e-3f);
  EXPECT_GT(bend_cosine(HIP, knee, foot), WALKER_STRAIGHT_COSINE) << "still straight after five";
}

TEST(walker_foot_plant, markers_plant_each_foot_inside_its_window) {
  // A 2 s cycle: left down at 0.5, up at 1.2; right down at 1.5, up at 0.2 (wrapping).
  walker_foot_markers m;
  m.left_down = 0.5f;
  m.left_up = 1.2f;
  m.right_down = 1.5f;
  m.right_up = 0.2f;
  m.length = 2.0f;
  struct row {
    float t;
    int leg;
    bool release;
    bool planted;
  };
  const row rows[] = {
      {0.25f, 0, false, true},   // 0.3 s before the marker counts
      {0.15f, 0, false, false},  // before that
      {1.1f, 0, false, true},
      {1.2f, 0, false, false},  // the release ends it
      {1.3f, 1, false, true},
      {1.9f, 1, false, true},
      {0.1f, 1, false, true},  // wrapped round the cycle's end
      {0.5f, 1, false, false},
      // The release rule: left from the right foot's release to its own, right the other way.
      {0.6f, 0, true, true},
      {1.5f, 0, true, false},
      {1.5f, 1, true, true},
      {0.1f, 1, true, true},
  };
  for (const row& r : rows)
    EXPECT_EQ(walker_foot_in_plant_window(m, r.t, r.leg, r.release), r.planted)
        << "t " << r.t << " leg " << r.leg << " release " << r.release;
  // A down marker 0.1 s into the cycle moved 0.3 s earlier wraps to 1.8 s.
  m.left_down = 0.1f;
  EXPECT_TRUE(walker_foot_in_plant_window(m, 1.9f, 0, false) == (1.9f >= 1.8f || 1.9f < m.left_up));
  // An animation without foot markers plants both.
  const walker_foot_markers none;
  EXPECT_TRUE(walker_foot_in_plant_window(none, 0.7f, 0, false));
  EXPECT_TRUE(walker_foot_in_plant_window(none, 0.7f, 1, true));
}

TEST(walker_foot_tilt, the_ground_normal_tilts_the_foot_within_thirty_six_degrees) {
  struct row {
    vector3 normal;
    float pitch, roll;
  };
  const float ten = 0.17453292f;
  const row rows[] = {
      {{0.0f, 1.0f, 0.0f}, 0.0f, 0.0f},
      {{std::sin(ten), std::cos(ten), 0.0f}, 0.0f, -ten},  // ground rising to the left
      {{-std::sin(ten), std::cos(ten), 0.0f}, 0.0f, ten},
      {{0.0f, std::cos(ten), std::sin(ten)}, ten, 0.0f},
      {{0.0f, std::cos(ten), -std::sin(ten)}, -ten, 0.0f},
      {{0.0f, 0.5f, 0.866f}, WALKER_FOOT_TILT_LIMIT, 0.0f},  // 60 degrees: held at the limit
  };
  for (const row& r : rows) {
    float pitch = 1.0f, roll = 1.0f;
    walker_foot_tilt_angles(r.normal, &pitch, &roll);
    EXPECT_NEAR(pitch, r.pitch, 1e-4f);
    EXPECT_NEAR(roll, r.roll, 1e-4f);
  }
}

TEST(walker_leg_turn, a_turned_frame_carries_the_first_direction_onto_the_second) {
  const vector3 a = vector3_normalized(vector3{0.0f, -1.0f, 0.2f});
  const vector3 b = vector3_normalized(vector3{0.3f, -1.0f, -0.4f});
  const matrix33 turned = walker_turn_onto(matrix33{}, a, b);
  const vector3 carried = vector3_rotated(a, turned);
  EXPECT_NEAR(carried.x, b.x, 1e-4f);
  EXPECT_NEAR(carried.y, b.y, 1e-4f);
  EXPECT_NEAR(carried.z, b.z, 1e-4f);
  const matrix33 same = walker_turn_onto(matrix33{}, a, a);
  EXPECT_TRUE(matrix33_nearly_equal(same, matrix33{}, 1e-6f)) << "parallel directions leave it";
}

}  // namespace
