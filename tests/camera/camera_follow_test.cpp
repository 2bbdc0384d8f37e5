#include "camera/camera_follow.h"

#include <gtest/gtest.h>

#include <cmath>

#include "base/math_scalar.h"

#include "camera/camera_probe.h"
#include "camera/vehicle_services.h"
#include "tests/camera/camera_player_fixture.h"
#include "tests/camera/vector_near.h"

namespace {

constexpr float FRAME = 1.0f / 60.0f;

TEST(camera_follow_steps, the_car_lean_only_decays_at_low_speed_and_leans_in_a_fast_slide) {
  const struct {
    const char* what;
    float speed, side, target;
  } cases[] = {
      {"12 m/s sideways", 12.0f, 1.0f, 0.0f},
      {"20 m/s fully sideways", 20.0f, 1.0f, 0.08f * 0.2f / 8.2f},
      {"20 m/s fully sideways the other way", 20.0f, -1.0f, -0.08f * 0.2f / 8.2f},
      {"20 m/s barely sliding", 20.0f, 0.8f, 0.0f},
  };
  for (const auto& k : cases) EXPECT_NEAR(follow_car_lean_target(k.speed, k.side), k.target, 1e-7f) << k.what;
  // At 12 m/s a lean decays: halved when small, else stepped toward 0 without crossing it.
  EXPECT_FLOAT_EQ(follow_car_lean_step(0.002f, 12.0f, 1.0f), 0.001f);
  EXPECT_FLOAT_EQ(follow_car_lean_step(0.05f, 12.0f, 1.0f), 0.05f - 0.0014f);
  EXPECT_FLOAT_EQ(follow_car_lean_step(-0.003f, 12.0f, 1.0f), -0.003f + 0.0014f);
  // Fast and sideways: at most 0.002 a frame toward the target, taken when nearer.
  EXPECT_FLOAT_EQ(follow_car_lean_step(-0.01f, 20.0f, 1.0f), -0.008f);
  EXPECT_FLOAT_EQ(follow_car_lean_step(0.0f, 20.0f, 1.0f), 0.08f * 0.2f / 8.2f);
}

// The drift filter takes 7 % of the turn from the car's forward to its motion a frame. A car backing
// straight up has no drift (measured against its line of travel): taken against its nose, the half
// turn pulled the elevation down by pi and the camera under the car.
TEST(camera_follow_steps, the_car_drift_follows_a_slide_and_stays_still_in_reverse) {
  const vector3 forward{0.0f, 0.0f, 1.0f};
  const float slide = camera_flat_turn(forward, vector3_normalized(vector3{1.0f, 0.0f, 2.0f}));
  const struct {
    const char* what;
    vector3 motion;
    float angle;
  } cases[] = {
      {"straight ahead", {0.0f, 0.0f, 10.0f}, 0.0f},
      {"sliding ahead", {5.0f, 0.0f, 10.0f}, slide},
      {"slower than 1 m/s sideways", {0.9f, 0.0f, 0.0f}, 0.0f},
      {"backing straight up", {0.0f, 0.0f, -8.0f}, 0.0f},
      {"backing up sliding", {-5.0f, 0.0f, -10.0f}, slide},
  };
  for (const auto& k : cases) {
    float drift = 0.0f;
    for (int i = 0; i < 200; ++i) drift = follow_car_drift_step(drift, forward, k.motion);
    EXPECT_NEAR(drift, k.angle, 1e-4f) << k.what;
    EXPECT_NEAR(follow_car_drift_step(0.1f, forward, k.motion), 0.093f + 0.07f * k.angle, 1e-6f) << k.what;
  }
}

TEST(camera_follow_steps, the_speed_widens_the_field_of_view_up_to_90_mph) {
  constexpr float BASE = 50.0f, FACTOR = 1.3f, START_MPH = 30.0f;
  const float start = START_MPH * MPH_TO_MPS;
  const struct {
    float speed, fov;
  } cases[] = {
      {0.0f, BASE},
      {start, BASE},
      {(start + FOLLOW_FULL_EFFECT_SPEED) * 0.5f, BASE * 1.15f},
      {FOLLOW_FULL_EFFECT_SPEED, BASE * FACTOR},
      {FOLLOW_FULL_EFFECT_SPEED * 2.0f, BASE * FACTOR},
  };
  for (const auto& k : cases) EXPECT_NEAR(follow_speed_fov(BASE, FACTOR, START_MPH, k.speed), k.fov, 1e-3f) << k.speed;
  // A start speed of 90 mph has no span: the view stays.
  EXPECT_FLOAT_EQ(follow_speed_fov(BASE, FACTOR, 90.0f, 100.0f), BASE);
}

TEST(camera_follow_steps, the_distance_pulls_in_at_five_times_the_gap_and_backs_out_at_once_the_gap) {
  const struct {
    const char* what;
    float current, allowed;
    bool manual;
    float expected;
  } cases[] = {
      {"in", 6.0f, 4.0f, false, 6.0f - 2.0f * 5.0f * 0.01f},
      {"in while swinging", 6.0f, 4.0f, true, 6.0f - 2.0f * 15.0f * 0.01f},
      {"out", 4.0f, 6.0f, false, 4.0f + 2.0f * 0.01f},
      {"never past it", 6.0f, 4.0f, true, 4.0f},
  };
  for (const auto& k : cases)
    EXPECT_NEAR(follow_distance_step(k.current, k.allowed, k.manual && k.expected == 4.0f ? 1.0f : 0.01f, k.manual),
                k.expected, 1e-5f)
        << k.what;
}

TEST(camera_follow_steps, the_records_derive_their_elevation_and_length) {
  follow_camera_settings_reset();
  const follow_camera_settings* r = follow_camera_record(FOLLOW_SETTINGS_VEHICLE);
  ASSERT_NE(r, nullptr);
  EXPECT_NEAR(r->elevation, std::atan2(1.2f, 6.0f), 1e-6f);
  EXPECT_NEAR(r->length, std::sqrt(36.0f + 1.44f), 1e-5f);
  EXPECT_EQ(follow_camera_record(13), nullptr);
  EXPECT_EQ(follow_camera_record(-1), nullptr);
  follow_set_vehicle_camera(5.0f, 2.0f);
  EXPECT_NEAR(follow_camera_record(FOLLOW_SETTINGS_VEHICLE_FAR)->length, std::sqrt(100.0f + 16.0f), 1e-5f);
  follow_camera_settings_reset();
}

class camera_follow_test : public camera_player_test {
 protected:
  void SetUp() override {
    camera_player_test::SetUp();
    camera_modes_init();
    camera_modes_reset();
    camera_record().mode = CAMERA_MODE_FOLLOW;
  }
  // Layer 40 unseen by the terrain probes for this case.
  static constexpr uint32_t WALL_LAYER = 40;
  void hide_wall_layer_from_terrain() {
    physkit_game_filter* filter = physkit_game_filter_get();
    ASSERT_NE(filter, nullptr);
    restore_ = filter->layers_collide(CAMERA_TERRAIN_LAYER, WALL_LAYER);
    physkit_game_filter_disable_pair(CAMERA_TERRAIN_LAYER, WALL_LAYER);
  }
  void TearDown() override {
    if (restore_) physkit_game_filter_enable_pair(CAMERA_TERRAIN_LAYER, WALL_LAYER);
    camera_player_test::TearDown();
  }
  bool restore_ = false;
};

TEST_F(camera_follow_test, a_terrain_hit_snaps_the_camera_in_and_a_wall_pulls_it_in) {
  const vector3 pivot = PLAYER_AT + vector3{0.0f, 2.0f, 0.0f};
  const vector3 back{0.0f, 0.0f, -1.0f};
  float follow = 6.0f;
  EXPECT_FLOAT_EQ(follow_camera_collision(pivot, back, 6.0f, &follow), 6.0f);
  EXPECT_FLOAT_EQ(follow, 6.0f);
  // Something both layers see, 3 m behind: snapped in at once.
  const kit_object_id terrain = box(pivot + vector3{0.0f, 0.0f, -3.5f}, {3.0f, 3.0f, 0.5f});
  float allowed = follow_camera_collision(pivot, back, 6.0f, &follow);
  EXPECT_NEAR(allowed, 3.0f, 0.05f);
  EXPECT_FLOAT_EQ(follow, allowed);
  // Something only layer 25 sees, 2 m behind: limited, and the distance only follows at 5x.
  remove_box(terrain);
  hide_wall_layer_from_terrain();
  box(pivot + vector3{0.0f, 0.0f, -2.5f}, {3.0f, 3.0f, 0.5f}, collision_filter_make(WALL_LAYER, 0));
  follow = 6.0f;
  allowed = follow_camera_collision(pivot, back, 6.0f, &follow);
  EXPECT_NEAR(allowed, 2.0f, 0.05f);
  EXPECT_FLOAT_EQ(follow, 6.0f);
  EXPECT_NEAR(follow_distance_step(follow, allowed, 0.01f, false), 6.0f - 4.0f * 0.05f, 0.01f);
}

TEST_F(camera_follow_test, after_a_look_input_the_elevation_follows_the_manual_target_then_recentres) {
  follow_camera_state& f = camera_record().follow;
  const follow_camera_settings& r = *follow_camera_record(FOLLOW_SETTINGS_VEHICLE);
  f.elevation = f.elevation_target = r.elevation;
  follow_set_pitch_input(-0.5f);
  EXPECT_FLOAT_EQ(follow_recenter_weight(), 1.0f);
  // The first frame: the target moves by the input, the elevation 8 dt of the way to it.
  const float before = f.elevation;
  follow_elevation_step(f, r, FRAME, 0.0f, false);
  const float target = before + FRAME * 1.2f * 0.5f;
  EXPECT_NEAR(f.elevation_target, target, 1e-6f);
  EXPECT_NEAR(f.elevation, before + 8.0f * FRAME * (target - before), 1e-6f);
  // 250 ms after the last input the recentring starts; 1,750 ms later it is free.
  const struct {
    int ms;
    float weight;
  } cases[] = {{249, 1.0f}, {250 + 875, 0.5f}, {250 + 1750, 0.0f}, {5000, 0.0f}};
  int now = 0;
  for (const auto& k : cases) {
    game_clock_advance((k.ms - now) * 1000LL, (k.ms - now) * 1000LL);
    now = k.ms;
    EXPECT_NEAR(follow_recenter_weight(), k.weight, 1e-3f) << k.ms;
  }
  // Idle: the elevation drifts back to the record's with the motion, and the target follows it.
  f.elevation = 0.0f;
  follow_elevation_step(f, r, 0.1f, 10.0f, false);
  EXPECT_NEAR(f.elevation, 0.1f * r.elevation, 1e-6f);
  EXPECT_FLOAT_EQ(f.elevation_target, f.elevation);
}

TEST_F(camera_follow_test, the_follow_camera_chases_a_character_from_behind) {
  player_->orientation = matrix33_make_euler(0.0f, 0.0f, 0.5f);
  camera_set_orientation(matrix33_make_euler(0.0f, 0.0f, 0.5f));
  camera_record().follow.follow_target_forward = player_->orientation.forward;
  for (int i = 0; i < 120; ++i) frame(FRAME);
  const camera_controller& c = camera_record();
  const follow_camera_settings& r = *follow_camera_record(FOLLOW_SETTINGS_DEFAULT);
  const vector3 to_player = PLAYER_AT - c.position;
  EXPECT_GT(vector3_dot(to_player, player_->orientation.forward), 2.0f) << "the camera is behind the player";
  EXPECT_NEAR(camera_record().follow.follow_distance, r.length, 0.05f);
  EXPECT_FLOAT_EQ(c.fov, 45.0f);
  // The character turns: the camera turns with it.
  player_->orientation = matrix33_make_euler(0.0f, 0.0f, 1.0f);
  frame(FRAME);
  EXPECT_NEAR(matrix33_get_heading(c.orientation), 1.0f, 0.02f);
  // The snap of mode 0 places it at once and stays finite with a zero frame time.
  camera_snap();
  EXPECT_TRUE(std::isfinite(c.position.x));
}

TEST_F(camera_follow_test, looking_behind_cuts_to_the_back_even_in_a_frame_of_no_time) {
  player_->orientation = matrix33_make_euler(0.0f, 0.0f, 0.3f);
  camera_set_orientation(player_->orientation);
  camera_record().follow.follow_target_forward = player_->orientation.forward;
  frame(FRAME);
  // The cut is a transition of no duration, taken in a frame of no time.
  camera_record().follow.follow_flags |= FOLLOW_FLAG_LOOK_BEHIND;
  follow_camera_update(0.0f, true);
  const camera_controller& c = camera_record();
  EXPECT_TRUE(std::isfinite(c.desired_position.x));
  EXPECT_NEAR(angle_difference(matrix33_get_heading(c.desired_orientation), 0.3f + PI), 0.0f, 1e-3f);
  EXPECT_NE(c.flags & CAMERA_FLAG_NO_TURN_BLUR, 0u);
  EXPECT_FALSE(timestamp_valid(c.follow.manual_timer));
}

TEST_F(camera_follow_test, vehicle_cameras_cycle_and_skip_the_ones_the_driver_may_not_use) {
  static camera_vehicle_state vehicle;
  vehicle = camera_vehicle_state{};
  vehicle.car = true;
  vehicle.entry_count = 3;
  vehicle.entries[0].distance = 5.0f;
  vehicle.entries[1].distance = 7.0f;
  vehicle.entries[1].not_for_driver = true;
  vehicle.entries[2].distance = 9.0f;
  vehicle.local_player_drives = true;
  camera_vehicle_services_get().vehicle_state = [](const object*, camera_vehicle_state* out) {
    *out = vehicle;
    return true;
  };
  camera_record().follow.settings = FOLLOW_SETTINGS_VEHICLE;
  const follow_camera_settings& r = *follow_camera_record(FOLLOW_SETTINGS_VEHICLE);
  follow_select_vehicle_camera();
  EXPECT_FLOAT_EQ(r.distance, 5.0f);
  // A passenger cycles through every entry; the driver's turn onto the marked entry gives way to
  // the first usable one.
  const struct {
    bool drives;
    int index;
    float distance;
  } steps[] = {{false, 1, 7.0f}, {false, 2, 9.0f}, {false, 0, 5.0f}, {true, 0, 5.0f}};
  for (const auto& k : steps) {
    vehicle.local_player_drives = k.drives;
    follow_next_vehicle_camera();
    EXPECT_EQ(r.vehicle_camera_index, k.index) << k.drives;
    EXPECT_FLOAT_EQ(r.distance, k.distance) << k.drives;
    EXPECT_NEAR(follow_camera_record(FOLLOW_SETTINGS_VEHICLE_FAR)->distance, 2.0f * k.distance, 1e-5f);
  }
}

}  // namespace
