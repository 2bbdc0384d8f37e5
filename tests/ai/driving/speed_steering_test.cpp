// The driver's control laws: look-ahead, curvature and corner speed, braking toward a bend, pure
// pursuit against the heading error, the steering rate at two frame rates, the cruise throttle,
// reversing and pivoting, and the turning-round target.
#include "ai/driving/speed_steering.h"

#include <gtest/gtest.h>

#include <cmath>

#include "vehicles/ai_drive_record.h"
#include "vehicles/vehicle.h"

namespace {

// A quarter circle of the given radius from (0,0,0) heading +z, bending toward +x, as one Bezier
// piece, then a straight of `straight` metres before it when asked.
void quarter_circle(drive_segment* seg, float radius, const vector3& start) {
  const float k = 0.5522847f * radius;
  seg->points[0] = start;
  seg->points[1] = start + vector3{radius, 0, radius};
  seg->out_handles[0] = start + vector3{0, 0, k};
  seg->in_handles[1] = start + vector3{radius - k, 0, radius};
  bezier_spline_set(seg->spline, seg->points, seg->out_handles, seg->in_handles, 2);
  seg->length = radius * 1.5707963f;
  seg->last_param = 1;
  seg->owns_points = 1;
}

void straight(drive_segment* seg, const vector3& a, const vector3& b) {
  seg->points[0] = a;
  seg->points[1] = b;
  seg->out_handles[0] = a + (b - a) * 0.33f;
  seg->in_handles[1] = a + (b - a) * 0.67f;
  bezier_spline_set(seg->spline, seg->points, seg->out_handles, seg->in_handles, 2);
  seg->length = vector3_distance(a, b);
  seg->last_param = 1;
  seg->owns_points = 1;
}

TEST(speed_steering_test, look_ahead_by_subtype_and_speed) {
  struct row {
    int32_t subtype;
    float speed, expected;
  };
  const row rows[] = {{VEHICLE_SUBTYPE_AUTOMOBILE, 10.0f, 6.0f},
                      {VEHICLE_SUBTYPE_AUTOMOBILE, 23.5f, 15.0f},
                      {VEHICLE_SUBTYPE_AUTOMOBILE, 0.0f, 6.0f},
                      {VEHICLE_SUBTYPE_FLYER, 10.0f, 15.0f},
                      {VEHICLE_SUBTYPE_FLYER, 40.0f, 20.0f}};
  for (const row& r : rows) EXPECT_NEAR(drive_lookahead_distance(r.subtype, r.speed), r.expected, 1e-4f) << r.speed;
}

TEST(speed_steering_test, a_bend_of_radius_20_limits_a_normal_driver_to_14_1) {
  ai_drive_record r;
  r.control_flags = AI_CONTROL_NORMAL;
  r.radial_accel = 10.0f;
  r.brake_decel = 8.0f;
  quarter_circle(&r.segments.entries[0], 20.0f, {});
  r.segments.entry_count = 1;
  r.segments.list_flags = DRIVE_SEGMENTS_VALID;
  r.segments.front_track = {0, 0.5f, 15.0f};
  EXPECT_NEAR(drive_route_curvature(r.segments.entries[0].spline, 0.5f), 0.05f, 0.001f);
  float limit = 0.0f, decel = -1.0f;
  drive_plan_speed(&r, 10.0f, &limit, &decel);
  EXPECT_NEAR(limit, 14.14f, 0.15f);
  EXPECT_EQ(decel, 0.0f);
  // Far too fast in the bend: the brakes in proportion to the excess.
  drive_plan_speed(&r, 28.3f, &limit, &decel);
  EXPECT_NEAR(decel, 8.0f * (28.3f / limit - 1.2f), 1e-3f);
  // A bold driver grips more, a timid one less.
  r.control_flags = AI_CONTROL_BOLD;
  drive_plan_speed(&r, 10.0f, &limit, &decel);
  EXPECT_NEAR(limit, std::sqrt(12.0f * 20.0f), 0.2f);
  r.control_flags = 0;
  drive_plan_speed(&r, 10.0f, &limit, &decel);
  EXPECT_NEAR(limit, std::sqrt(8.0f * 20.0f), 0.2f);
}

TEST(speed_steering_test, a_bend_ahead_brakes_a_fast_car_on_the_straight) {
  ai_drive_record r;
  r.control_flags = AI_CONTROL_NORMAL;
  r.radial_accel = 10.0f;
  r.brake_decel = 8.0f;
  straight(&r.segments.entries[0], {0, 0, -30}, {0, 0, 0});
  quarter_circle(&r.segments.entries[1], 10.0f, {});
  r.segments.entry_count = 2;
  r.segments.list_flags = DRIVE_SEGMENTS_VALID;
  r.segments.front_track = {0, 0.5f, 15.0f};
  float limit = 0.0f, decel = 0.0f;
  drive_plan_speed(&r, 25.0f, &limit, &decel);
  EXPECT_EQ(limit, DRIVE_MAX_CORNER_SPEED);
  // (25^2 - 10 / 0.1) / (2 x 15): the bend's start 15 m ahead.
  EXPECT_NEAR(decel, (625.0f - 100.0f) / 30.0f, 1.0f);
  drive_plan_speed(&r, 4.0f, &limit, &decel);
  EXPECT_EQ(decel, 0.0f);
}

TEST(speed_steering_test, degenerate_inputs_give_the_bounds_not_nan) {
  bezier_spline empty;
  EXPECT_EQ(drive_route_curvature(empty, 0.0f), 0.0f);
  vector3 p[2] = {{1, 0, 1}, {1, 0, 1}};
  bezier_spline point;
  bezier_spline_set(point, p, p, p, 2);
  EXPECT_TRUE(std::isfinite(drive_route_curvature(point, 0.5f)));
  EXPECT_EQ(drive_corner_speed(10.0f, 0.0f), DRIVE_MAX_CORNER_SPEED);
  EXPECT_EQ(drive_corner_speed(10.0f, 1e6f), DRIVE_MIN_CORNER_SPEED);
  EXPECT_EQ(drive_corner_speed(0.0f, 0.05f), DRIVE_MIN_CORNER_SPEED);
  ai_drive_record r;  // no window, no grip, no brakes
  float limit = 0.0f, decel = 0.0f;
  drive_plan_speed(&r, 0.0f, &limit, &decel);
  EXPECT_TRUE(std::isfinite(limit));
  EXPECT_EQ(decel, 0.0f);
  float k = 1.0f;
  EXPECT_EQ(drive_steer_angle({}, {1, 0, 0}, {0, 0, 1}, 2.5f, &k), 0.0f);
  EXPECT_EQ(k, 0.0f);
  drive_steer_angle({30, 0, 0}, {1, 0, 0}, {0, 0, 1}, 0.0f, &k);
  EXPECT_EQ(k, 0.0f);
}

TEST(speed_steering_test, pure_pursuit_within_15_m_and_the_heading_error_beyond) {
  const vector3 right{1, 0, 0}, forward{0, 0, 1};
  float k = 0.0f;
  // 15 m away: 2x / (x^2 + z^2).
  const float near_angle = drive_steer_angle({9, 0, 12}, right, forward, 2.5f, &k);
  EXPECT_NEAR(k, 2.0f * 9.0f / 225.0f, 1e-5f);
  EXPECT_NEAR(near_angle, std::atan(2.5f * k), 1e-5f);
  // 15.1 m away: the angle to the target.
  const vector3 far = vector3{9, 0, 12} * (15.1f / 15.0f);
  const float far_angle = drive_steer_angle(far, right, forward, 2.5f, &k);
  EXPECT_NEAR(far_angle, std::atan2(9.0f, 12.0f), 1e-5f);
  EXPECT_NEAR(k, far_angle / 2.5f, 1e-5f);
}

TEST(speed_steering_test, the_steering_rate_is_the_same_over_a_second_at_30_and_60_frames) {
  const float max_angle = 0.1f;
  for (int rate : {30, 60}) {
    float steer = 0.0f;
    for (int i = 0; i < rate; ++i) steer = drive_steer_rate_limit(steer, 1.0f, max_angle, 1.0f / rate);
    EXPECT_NEAR(steer, DRIVE_STEER_RATE * max_angle, 1e-4f) << rate;
  }
  // A limited value of the other sign than wanted gives straight wheels.
  EXPECT_EQ(drive_steer_rate_limit(0.5f, -1.0f, max_angle, 1.0f / 30.0f), 0.0f);
  EXPECT_EQ(drive_steer_rate_limit(0.5f, 0.5f, max_angle, 0.0f), 0.5f);
}

TEST(speed_steering_test, cruise_throttle_and_its_limit) {
  EXPECT_EQ(drive_cruise_accelerator(0.5f, 3.0f, 1.0f, 1500.0f), 0.001f);
  EXPECT_EQ(drive_cruise_accelerator(100.0f, 0.0f, 0.7f, 1500.0f), 0.7f);
  EXPECT_EQ(drive_cruise_accelerator(100.0f, 0.0f, 1.0f, 1500.0f), 1.0f);
  // Too fast: the pedal brakes, at most by the limit and at least by 0.001.
  EXPECT_EQ(drive_cruise_accelerator(10.0f, 30.0f, 0.7f, 1500.0f), -0.7f);
  EXPECT_EQ(drive_cruise_accelerator(10.0f, 10.0001f, 0.7f, 1500.0f), -0.001f);
  // Close to the target a light vehicle eases the pedal by its mass.
  const float heavy = drive_cruise_accelerator(10.0f, 9.0f, 1.0f, 0.0f);
  const float light = drive_cruise_accelerator(10.0f, 9.0f, 1.0f, 2000.0f);
  EXPECT_NEAR(light, std::max(heavy * 0.2f, 0.001f), 1e-5f);

  ai_drive_record r;
  r.mode = AI_DRIVE_MODE_ON;
  EXPECT_EQ(drive_throttle_limit(&r, 0.0f), 1.0f);
  r.mode = AI_DRIVE_MODE_OFF;
  EXPECT_NEAR(drive_throttle_limit(&r, 0.0f), 0.7f, 1e-6f);
  EXPECT_NEAR(drive_throttle_limit(&r, 7.5f), 0.85f, 1e-6f);
  EXPECT_NEAR(drive_throttle_limit(&r, 20.0f), 1.0f, 1e-6f);
}

TEST(speed_steering_test, a_target_far_off_the_heading_reverses_a_car_and_pivots_a_tank) {
  const float max_angle = 0.6f;
  EXPECT_TRUE(drive_target_too_far_off(3.0f * max_angle, max_angle, false, false));
  EXPECT_FALSE(drive_target_too_far_off(2.0f * max_angle, max_angle, false, false));
  EXPECT_TRUE(drive_target_too_far_off(3.0f * max_angle, max_angle, false, true));
  EXPECT_TRUE(drive_target_too_far_off(0.5f * max_angle, max_angle, false, true));
  // Reversing allows less before it keeps reversing.
  EXPECT_TRUE(drive_target_too_far_off(2.6f * max_angle, max_angle, true, false));
  EXPECT_FALSE(drive_target_too_far_off(2.6f * max_angle, max_angle, false, false));
}

TEST(speed_steering_test, the_forward_leg_of_a_turn_aims_along_an_arc) {
  ai_drive_record r;
  vehicle_drive_state s;
  s.position = {5, 0, 5};
  s.orientation.forward = {0, 0, 1};
  s.orientation.right = {1, 0, 0};
  EXPECT_FALSE(drive_turn_target(&r, s));
  r.manoeuvre_flags = AI_MANOEUVRE_TURNING | AI_MANOEUVRE_TURN_FORWARD;
  r.turn_curvature = 0.1f;
  ASSERT_TRUE(drive_turn_target(&r, s));
  EXPECT_NEAR(r.steer_target.z, 5.0f + 10.0f * std::sin(0.6f), 1e-4f);
  EXPECT_NEAR(r.steer_target.x, 5.0f - 10.0f * (1.0f - std::cos(0.6f)), 1e-4f);
  // Other phases leave the target.
  r.manoeuvre_flags = AI_MANOEUVRE_TURNING | AI_MANOEUVRE_TURN_SLOWING;
  r.steer_target = {1, 2, 3};
  EXPECT_TRUE(drive_turn_target(&r, s));
  EXPECT_EQ(r.steer_target.y, 2.0f);
}

TEST(speed_steering_test, a_turn_round_leg_ends_once_its_leading_end_leaves_the_road) {
  struct row {
    bool reverse_leg;
    float front, rear;
    bool ends;
  };
  const row rows[] = {
      {false, -1.0f, -3.0f, false},  // both on the road: the forward leg goes on
      {false, 0.5f, -2.0f, true},   {false, 1.0f, 0.5f, true}, {false, 0.5f, 1.0f, false},
      {true, -3.0f, -1.0f, false},  // both on the road: the reverse leg goes on
      {true, -2.0f, 0.5f, true},    {true, 0.5f, 1.0f, true},  {true, 1.0f, 0.5f, false},
  };
  for (const row& r : rows)
    EXPECT_EQ(drive_turn_leg_ends(r.reverse_leg, r.front, r.rear), r.ends)
        << r.reverse_leg << " " << r.front << " " << r.rear;
}

TEST(speed_steering_test, the_lane_offset_moves_the_target_sideways) {
  ai_drive_record r;
  EXPECT_EQ(vector3_length(drive_lane_offset(&r, {0, 0, 1})), 0.0f);
  r.drive_flags = AI_DRIVE_LATERAL_OFFSET;
  r.lateral_offset = 2.0f;
  const vector3 o = drive_lane_offset(&r, {0, 0, 3});
  EXPECT_NEAR(o.x, 2.0f, 1e-5f);
  EXPECT_NEAR(o.z, 0.0f, 1e-5f);
}

}  // namespace
