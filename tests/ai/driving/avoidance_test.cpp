// Obstacle avoidance: the scan interval by speed, weights by mass, the push of an obstacle met
// head-on by its gap, and the yield chain that refuses a wait closing a deadlock.
#include "ai/driving/avoidance.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <vector>

namespace {

TEST(avoidance, the_probe_is_scanned_every_200_ms_at_10_m_s_and_every_1000_to_1500_ms_at_1_m_s) {
  for (float draw : {1000.0f, 1250.0f, 1500.0f}) {
    EXPECT_EQ(drive_avoid_scan_interval_ms(10.0f, draw), 200) << draw;
    EXPECT_EQ(drive_avoid_scan_interval_ms(1.0f, draw), static_cast<int32_t>(draw)) << draw;
    EXPECT_EQ(drive_avoid_scan_interval_ms(0.0f, draw), 200) << "standing";
    EXPECT_EQ(drive_avoid_scan_interval_ms(-3.0f, draw), 200) << "reversing";
  }
  EXPECT_EQ(drive_avoid_scan_interval_ms(0.1f, 1000.0f), 1500);
}

TEST(avoidance, a_20_kg_crate_weighs_nothing_and_a_125_kg_one_half) {
  EXPECT_EQ(drive_avoid_mass_weight(20.0f), 0.0f);
  EXPECT_EQ(drive_avoid_mass_weight(50.0f), 0.0f);
  EXPECT_FLOAT_EQ(drive_avoid_mass_weight(125.0f), 0.5f);
  EXPECT_EQ(drive_avoid_mass_weight(500.0f), 1.0f);
}

// A car driving north at 10 m/s toward a car standing ahead on its path.
struct head_on {
  avoid_mover car;
  avoid_obstacle other;
  explicit head_on(float gap) {
    car.position = {0, 0, 0};
    car.velocity = {0, 0, 10};
    car.forward = {0, 0, 1};
    car.half_width = 1.0f;
    car.target = {0, 0, 40};
    car.lookahead = 15.0f;
    other.radius = 2.0f;
    other.weight = 1.0f;
    other.centre = {0, 0, gap + car.half_width + other.radius};
  }
};

TEST(avoidance, head_on_no_push_at_a_30_m_gap_and_radius_x_closing_over_5_at_5_m) {
  const head_on far(30.0f);
  EXPECT_EQ(vector3_length(drive_avoid_push(far.car, far.other, nullptr, nullptr)), 0.0f);
  const head_on near(5.0f);
  const vector3 push = drive_avoid_push(near.car, near.other, nullptr, nullptr);
  // Radius 2 x closing 10 / gap 5, sideways.
  EXPECT_NEAR(vector3_length(push), 2.0f * 10.0f / 5.0f, 1e-4f);
  EXPECT_NEAR(push.z, 0.0f, 1e-5f);
  // A slow approach still pushes with a closing speed of at least 2.
  head_on slow(1.0f);
  slow.car.velocity = {0, 0, 1.5f};
  EXPECT_NEAR(vector3_length(drive_avoid_push(slow.car, slow.other, nullptr, nullptr)), 2.0f * 2.0f / 1.0f, 1e-4f);
  // Half the weight, half the push; a standing car or one moving away pushes nothing.
  head_on light(5.0f);
  light.other.weight = 0.5f;
  EXPECT_NEAR(vector3_length(drive_avoid_push(light.car, light.other, nullptr, nullptr)), 2.0f, 1e-4f);
  head_on still(5.0f);
  still.car.velocity = {};
  EXPECT_EQ(vector3_length(drive_avoid_push(still.car, still.other, nullptr, nullptr)), 0.0f);
  head_on away(5.0f);
  away.other.velocity = {0, 0, 12};
  EXPECT_EQ(vector3_length(drive_avoid_push(away.car, away.other, nullptr, nullptr)), 0.0f);
  // An obstacle off to the left is pushed away from: the push points right.
  head_on left(5.0f);
  left.other.centre.x = -1.0f;
  EXPECT_GT(drive_avoid_push(left.car, left.other, nullptr, nullptr).x, 0.0f);
}

// A flyer going north at 10 m/s: pushed only by an obstacle its path runs through, by the same
// magnitude as a car, away from it in three dimensions.
TEST(avoidance, a_flyer_is_pushed_by_radius_x_closing_over_gap_only_by_what_its_path_runs_into) {
  const struct {
    const char* what;
    vector3 centre;
    float length;  // expected push: radius 3 x closing 10 / gap; 0 none
    vector3 sign;  // of the push's components (0: about none)
  } rows[] = {
      {"straight ahead, 10 m", {0, 0, 10}, 3.0f * 10.0f / 5.0f, {1, 0, 0}},
      {"2 m under the path", {0, -2, 10}, 3.0f * 10.0f / (std::sqrt(104.0f) - 5.0f), {0, 1, 0}},
      {"2 m left of the path", {-2, 0, 10}, 3.0f * 10.0f / (std::sqrt(104.0f) - 5.0f), {1, 0, 0}},
      {"4 m to the side", {-4, 0, 10}, 0, {}},
      {"more than 3 s ahead", {0, 0, 40}, 0, {}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    head_on f(5.0f);
    f.car.half_width = 2.0f;
    f.car.position = {0, 30, 0};
    f.car.target = {0, 30, 40};
    f.other.radius = 3.0f;
    f.other.centre = f.car.position + row.centre;
    const vector3 push = drive_avoid_push_flyer(f.car, f.other, nullptr, nullptr);
    EXPECT_NEAR(vector3_length(push), row.length, 1e-3f);
    const float parts[3] = {push.x, push.y, push.z}, signs[3] = {row.sign.x, row.sign.y, row.sign.z};
    for (int i = 0; i < 3; ++i) {
      if (signs[i] == 0.0f) {
        EXPECT_NEAR(parts[i], 0.0f, 1e-3f) << i;
      }
      if (signs[i] > 0.0f) {
        EXPECT_GT(parts[i], 0.0f) << i;
      }
    }
  }
  head_on still(5.0f);
  still.car.velocity = {};
  EXPECT_EQ(vector3_length(drive_avoid_push_flyer(still.car, still.other, nullptr, nullptr)), 0.0f);
}

std::map<object_handle, object_handle>& waits() {
  static std::map<object_handle, object_handle> w;
  return w;
}
object_handle waits_for(object_handle h, int16_t* junction) {
  *junction = -1;
  const auto it = waits().find(h);
  return it == waits().end() ? OBJECT_HANDLE_NONE : it->second;
}

// The flyer rises to keep 10 m over the highest piece top under it; tops 5 m or more above it, and
// tops more than 10 m below it, lift nothing.
TEST(avoidance, a_flyer_keeps_10_m_over_the_building_pieces_under_it) {
  const struct {
    const char* what;
    std::vector<float> tops;
    float lift;
  } rows[] = {
      {"nothing under it", {}, 0.0f},        {"a roof 12 m below", {18.0f}, 0.0f},
      {"a roof 6 m below", {24.0f}, 4.0f},   {"the highest of three counts", {20.0f, 27.0f, 22.0f}, 7.0f},
      {"a top 4.9 m above", {34.9f}, 14.9f}, {"a top 5 m above is passed by", {35.0f}, 0.0f},
  };
  for (const auto& row : rows)
    EXPECT_NEAR(drive_flyer_obstacle_lift(30.0f, row.tops.data(), static_cast<int>(row.tops.size())), row.lift, 1e-4f)
        << row.what;
  EXPECT_EQ(drive_flyer_obstacle_lift(30.0f, nullptr, 3), 0.0f);
}

TEST(avoidance, the_yield_chain_refuses_a_wait_that_closes_or_joins_a_deadlock) {
  const object_handle a = 1, b = 2, c = 3;
  waits().clear();
  // Nobody waits: A may wait for B.
  EXPECT_FALSE(drive_yield_chain_walk(a, -1, b, false, waits_for, 8));
  // Two ambient cars: B already waits for A, so A's wait for B is refused.
  waits()[b] = a;
  EXPECT_TRUE(drive_yield_chain_walk(a, -1, b, false, waits_for, 8));
  // A waits for B and B for A; C asking about A ends and counts a deadlock.
  waits()[a] = b;
  EXPECT_TRUE(drive_yield_chain_walk(c, -1, a, false, waits_for, 8));
  // A chain that ends at a car not waiting lets C wait.
  waits().clear();
  waits()[a] = b;
  EXPECT_FALSE(drive_yield_chain_walk(c, -1, a, false, waits_for, 8));
}

}  // namespace
