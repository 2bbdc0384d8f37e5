// The driver's braking plan, the direct path's waypoints and the turret gunner's lead and idle aim.
#include "ai/civilian/vehicle_driving.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(drive_braking, the_braking_distance_never_falls_below_3_or_15_for_a_flyer) {
  const struct {
    float speed, max_decel, d;
    bool flyer;
    float distance;
    bool braking;
    float target;
  } rows[] = {
      {0.0f, 8.0f, 2.0f, false, 3.0f, true, 0.0f},  // within 3: stop
      {2.0f, 8.0f, 2.9f, false, 3.0f, true, 0.0f},
      {2.0f, 8.0f, 10.0f, true, 15.0f, true, std::sqrt(80.0f)},
      {20.0f, 8.0f, 30.0f, false, 25.0f, false, 0.0f},  // 400 / 16
      {20.0f, 8.0f, 20.0f, false, 25.0f, true, std::sqrt(160.0f)},
      {20.0f, 0.0f, 2.0f, false, 3.0f, true, 0.0f},  // no deceleration: the floor
      {4.0f, 0.01f, 2.5f, false, 800.0f, true, 0.0f},
  };
  for (const auto& r : rows) {
    const drive_braking b = drive_braking_plan(r.speed, r.max_decel, r.d, r.flyer);
    EXPECT_FLOAT_EQ(b.distance, r.distance) << r.speed << " " << r.d;
    EXPECT_EQ(b.braking, r.braking) << r.speed << " " << r.d;
    if (r.braking) {
      EXPECT_NEAR(b.target_speed, r.target, 1e-4f) << r.speed << " " << r.d;
    }
  }
  // A slow approach keeps at least 1 m/s until within 3 m.
  EXPECT_FLOAT_EQ(drive_braking_plan(1.0f, 0.05f, 4.0f, false).target_speed, 1.0f);
}

TEST(drive_direct_path, a_goal_130_m_away_gets_three_intermediate_waypoints_at_the_start_height) {
  vector3 out[DRIVE_DIRECT_WAYPOINTS_MAX + 2];
  const vector3 start{0, 5, 0};
  int n = drive_direct_path_points(start, {130, 9, 0}, nullptr, 0, out);
  ASSERT_EQ(n, 5);
  for (int i = 1; i <= 3; ++i) {
    EXPECT_FLOAT_EQ(out[i].x, 40.0f * static_cast<float>(i));
    EXPECT_FLOAT_EQ(out[i].y, 5.0f);
  }
  EXPECT_FLOAT_EQ(out[4].x, 130.0f);
  EXPECT_FLOAT_EQ(out[4].y, 5.0f);
  // 75 m or less: start and goal only.
  EXPECT_EQ(drive_direct_path_points(start, {0, 0, 75}, nullptr, 0, out), 2);
  // Six turning waypoints leave room for two of the three.
  const vector3 turns[6] = {{0, 5, 1}, {0, 5, 2}, {0, 5, 3}, {0, 5, 4}, {0, 5, 5}, {0, 5, 6}};
  n = drive_direct_path_points(start, {0, 5, 136}, turns, 6, out);
  EXPECT_EQ(n, 1 + 6 + 2 + 1);
  // A far goal never gets more than 8 waypoints between start and goal.
  EXPECT_EQ(drive_direct_path_points(start, {0, 0, 5000}, nullptr, 0, out), DRIVE_DIRECT_WAYPOINTS_MAX + 2);
}

TEST(vehicle_turret, an_unset_smoothing_leads_by_the_velocity_and_stays_finite) {
  const vector3 old{100, 0, 0};
  const vector3 v{3, 0, -4};
  for (float s : {0.0f, -2.0f, 0.5f, 1.0f, NAN}) {
    const vector3 lead = vehicle_turret_lead(old, v, s);
    EXPECT_FLOAT_EQ(lead.x, 3.0f) << s;
    EXPECT_FLOAT_EQ(lead.z, -4.0f) << s;
  }
  const vector3 smoothed = vehicle_turret_lead(old, v, 4.0f);
  EXPECT_FLOAT_EQ(smoothed.x, (300.0f + 3.0f) / 4.0f);
  const vector3 aim = vehicle_turret_idle_aim({1, 2, 3}, {0, 0, 1});
  EXPECT_FLOAT_EQ(aim.z, 23.0f);
  EXPECT_FLOAT_EQ(aim.y, 2.0f);
}

}  // namespace
