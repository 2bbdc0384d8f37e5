// The driver's braking plan, the direct path's waypoints and the turret gunner's lead and idle aim.
#include "ai/civilian/vehicle_driving.h"

#include <gtest/gtest.h>

#include <cmath>

#include "ai/civilian/vehicle_use.h"
#include "ai/driving/drive_record.h"
#include "ai/driving/drive_request.h"
#include "ai/driving/route_nodes.h"
#include "characters/npc.h"
#include "tests/ai/awareness_fixture.h"
#include "tests/ai/civilian/bare_vehicle.h"
#include "tests/world/level_objects/road_fixture.h"
#include "vehicles/vehicle.h"
#include "world/level_objects/path_road.h"
#include "world/prop_block.h"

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
  // The braking reaches the drive step as its stop at the destination, and ends with it.
  ai_drive_record record;
  drive_braking_apply(&record, drive_braking_plan(20.0f, 8.0f, 20.0f, false));
  EXPECT_NE(record.drive_flags & AI_DRIVE_STOPPING, 0);
  EXPECT_FLOAT_EQ(record.stop_decel, 10.0f);  // 400 / 40
  EXPECT_NEAR(record.stop_speed, std::sqrt(160.0f), 1e-4f);
  drive_braking_apply(&record, drive_braking_plan(20.0f, 8.0f, 30.0f, false));
  EXPECT_EQ(record.drive_flags & AI_DRIVE_STOPPING, 0) << "the goal is beyond the braking distance";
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

namespace vehicle_driving_cases {
namespace {

using awareness_testing::advance_ms;
using bare_vehicle_testing::bare_car_class;

// A bare car on a world of roads (a straight road along x, nodes every 50 m).
class road_escape : public road_world {
 protected:
  vehicle* car(vector3 at) {
    EXPECT_NE(bare_car_class(), 0u);
    prop_block block;
    place(&block, at);
    vehicle* v = vehicle_from_object(make("test_bare_car", &block));
    EXPECT_NE(v, nullptr) << thread_scratch_text();
    return v;
  }
};

TEST_F(road_escape, the_point_lies_beyond_150_m_of_the_danger_and_50_m_of_the_vehicle) {
  object_path_road* road = straight(0.0f, 1000.0f, 0.0f, 21);
  ASSERT_NE(road, nullptr);
  const struct {
    float vehicle_x, danger_x;
  } cases[] = {{100.0f, 100.0f}, {500.0f, 450.0f}, {500.0f, 700.0f}, {980.0f, 990.0f}, {0.0f, 300.0f}};
  for (const auto& c : cases) {
    vehicle* v = car({c.vehicle_x, 0.0f, 1.0f});
    ASSERT_NE(v, nullptr);
    const vector3 danger{c.danger_x, 0.0f, 0.0f};
    for (int roll = 0; roll < 20; ++roll) {
      vector3 out;
      ASSERT_TRUE(road_find_escape_point(road, v, &out, danger)) << c.vehicle_x << " " << c.danger_x;
      EXPECT_GT(vector3_distance_squared(out, danger), 150.0f * 150.0f) << out.x;
      EXPECT_GT(vector3_distance_squared(out, v->position), 50.0f * 50.0f) << out.x;
      EXPECT_NEAR(out.z, 0.0f, 0.01f) << "on the road";
    }
    object_destroy(v, w_, false);
  }
  // Nowhere on a short road is far enough: no point.
  object_path_road* short_road = straight(0.0f, 200.0f, 100.0f, 5);
  vehicle* v = car({100.0f, 0.0f, 101.0f});
  vector3 out;
  EXPECT_FALSE(road_find_escape_point(short_road, v, &out, {100.0f, 0.0f, 100.0f}));
  EXPECT_FALSE(road_find_escape_point(nullptr, v, &out, {}));
}

// Drives of a bare car over a world without a vehicle mesh: every route search fails.
class drive_request_bed : public awareness_testing::awareness_test {
 protected:
  void SetUp() override {
    awareness_test::SetUp();
    ASSERT_NE(bare_car_class(), 0u);
    path_turn_queue_reset();
    route_node_pool_reset();
  }
  void TearDown() override {
    path_turn_queue_reset();
    awareness_test::TearDown();
  }
  vehicle* car(bool flyer = false) {
    prop_block block;
    const vector3 p = origin_;
    const float xyz[3] = {p.x, p.y, p.z};
    prop_block_set_value(&block, pk_just_pos.hash, xyz, sizeof xyz);
    vehicle* v = vehicle_from_object(object_create(w_, bare_car_class(), &block, zone_, OBJECT_HANDLE_NONE));
    EXPECT_NE(v, nullptr) << thread_scratch_text();
    if (!v) return nullptr;
    if (flyer) v->subtype = VEHICLE_SUBTYPE_FLYER;
    v->ai_drive.own_handle = v->handle;
    return v;
  }
  // Calls the drive every 100 ms until it answers otherwise than driving; the time that took.
  static int drive_until_answered(npc* n, vehicle* v, const vector3& goal, int* answer) {
    const npc_drive_options o;
    int elapsed = 0;
    *answer = DRIVE_REQUEST_DRIVING;
    for (; elapsed < 10000 && *answer == DRIVE_REQUEST_DRIVING; elapsed += 100) {
      *answer = npc_vehicle_drive_to(n, v, goal, o);
      if (*answer == DRIVE_REQUEST_DRIVING) advance_ms(100);
    }
    return elapsed;
  }
};

TEST_F(drive_request_bed, a_goal_within_the_radius_arrives_at_once_and_a_car_on_its_side_never_does) {
  npc* n = thinker();
  vehicle* v = car();
  ASSERT_NE(v, nullptr);
  ai_drive_set_mode(&v->ai_drive, AI_DRIVE_MODE_ON);
  npc_drive_options o;
  o.arrival_radius = 5.0f;
  EXPECT_EQ(npc_vehicle_drive_to(n, v, v->position + vector3{4.0f, 0.0f, 0.0f}, o), DRIVE_REQUEST_ARRIVED);
  EXPECT_EQ(v->ai_drive.mode, AI_DRIVE_MODE_OFF) << "the route is cleared";
  v->orientation.up = {0.0f, 0.1f, 1.0f};
  EXPECT_EQ(npc_vehicle_drive_to(n, v, v->position, o), DRIVE_REQUEST_DRIVING);
  v->subtype = VEHICLE_SUBTYPE_FLYER;
  EXPECT_EQ(npc_vehicle_drive_to(n, v, v->position, o), DRIVE_REQUEST_ARRIVED) << "a flyer has no tilt test";
}

TEST_F(drive_request_bed, a_failing_plan_waits_3000_ms_then_fails_with_the_drive_retry_time) {
  npc* n = thinker();
  vehicle* v = car();
  ASSERT_NE(v, nullptr);
  const vector3 goal = v->position + vector3{100.0f, 0.0f, 0.0f};
  int answer = DRIVE_REQUEST_DRIVING;
  const int elapsed = drive_until_answered(n, v, goal, &answer);
  EXPECT_EQ(answer, DRIVE_REQUEST_FAILED);
  EXPECT_GE(elapsed, 3000);
  EXPECT_LE(elapsed, 3200);
  EXPECT_FALSE(vehicle_drive_retry_passed(v));
  EXPECT_GT(timestamp_time_left(v->ai_drive.npc_use_time2), 19000);
  EXPECT_FALSE(npc_can_use_vehicle(v, n, VEHICLE_ROLE_DRIVE)) << "refused as a drive target meanwhile";
  vehicle* f = car(true);
  EXPECT_TRUE(npc_ignores_vehicle_reuse_delay(n, f)) << "a flyer";
  EXPECT_FALSE(npc_ignores_vehicle_reuse_delay(n, v));
  EXPECT_FALSE(npc_ignores_vehicle_reuse_delay(nullptr, f));
}

// A flyer's plan is the direct path; with the route pieces all taken it cannot be built.
TEST_F(drive_request_bed, a_flyers_failing_plan_waits_3000_ms_then_fails_with_the_shorter_retry) {
  npc* n = thinker();
  vehicle* f = car(true);
  ASSERT_NE(f, nullptr);
  while (route_node_take()) {
  }
  int answer = DRIVE_REQUEST_DRIVING;
  const int elapsed = drive_until_answered(n, f, f->position + vector3{100.0f, 0.0f, 0.0f}, &answer);
  EXPECT_EQ(answer, DRIVE_REQUEST_FAILED);
  EXPECT_GE(elapsed, 3000);
  EXPECT_LE(elapsed, 3200);
  const int32_t left = timestamp_time_left(f->ai_drive.npc_use_time2);
  EXPECT_GT(left, 4000);
  EXPECT_LE(left, DRIVE_RETRY_FLYER_MS);
}

// A car that has a route and whose replans fail: the first failure drives on, the second in a row
// gives up with the drive retry time and the route cleared.
TEST_F(drive_request_bed, two_failed_replans_in_a_row_fail_the_drive) {
  npc* n = thinker();
  vehicle* v = car();
  ASSERT_NE(v, nullptr);
  ai_drive_record& r = v->ai_drive;
  const vector3 goal = v->position + vector3{100.0f, 0.0f, 0.0f};
  route_node* route = route_node_straight(v->position, goal, false);
  ASSERT_NE(route, nullptr);
  ai_drive_set_route(&r, route);
  ai_drive_set_mode(&r, AI_DRIVE_MODE_ON);
  timestamp_set(r.route_refresh_time, 0);  // due for a replan
  const npc_drive_options o;
  EXPECT_EQ(npc_vehicle_drive_to(n, v, goal, o), DRIVE_REQUEST_DRIVING);
  EXPECT_EQ(r.replan_failures, 1);
  EXPECT_TRUE(vehicle_drive_retry_passed(v));
  EXPECT_EQ(npc_vehicle_drive_to(n, v, goal, o), DRIVE_REQUEST_DRIVING) << "not due again yet";
  advance_ms(DRIVE_REPLAN_REFRESH_MS + 100);
  path_turn_queue_update();  // the frame's turn: the served car leaves the queue's head
  EXPECT_EQ(npc_vehicle_drive_to(n, v, goal, o), DRIVE_REQUEST_FAILED) << r.replan_failures;
  EXPECT_EQ(r.replan_failures, 0);
  EXPECT_EQ(r.mode, AI_DRIVE_MODE_OFF);
  EXPECT_GT(timestamp_time_left(r.npc_use_time2), DRIVE_RETRY_MS - 1000);
}

}  // namespace
}  // namespace vehicle_driving_cases
