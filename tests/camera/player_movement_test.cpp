// The movement and look inputs: the on-foot stick through the frame, the look curve, tread
// steering, the throttle curve, the fading vehicle sticks and the blocks of a match.
#include "camera/player_movement.h"

#include <cmath>

#include "characters/human_movement.h"
#include "services/multiplayer_services.h"
#include "tests/camera/dispatch_fixture.h"

namespace {

constexpr int KEY_W = 0x11;
constexpr int KEY_C = 0x2E;
constexpr int KEY_D = 0x20;

using player_input = controls_fixture;

float move_value() {
  float x = 0.0f, y = 0.0f;
  player_move_stick(&x, &y);
  return y;
}

// Keys posted as the window posts them reach the stick and the actions only through the frame's
// input update.
TEST_F(player_input, keys_reach_the_stick_and_the_actions_through_the_frame_update) {
  struct row {
    const char* what;
    int keys[2];
    float move;
    bool sprint, jump, crouch;
  };
  const row rows[] = {
      {"forward", {KEY_W, 0}, 1.0f, false, false, false},
      {"forward walking", {KEY_W, PLAYER_WALK_KEY}, 0.5f, false, false, false},
      {"back walking", {0x1F, PLAYER_WALK_KEY}, -0.5f, false, false, false},
      {"sprint", {KEY_W, KEY_LSHIFT}, 1.0f, true, false, false},
      {"jump", {KEY_SPACE, 0}, 0.0f, false, true, false},
      {"crouch", {KEY_C, 0}, 0.0f, false, false, true},
  };
  for (const row& r : rows) {
    for (int k : r.keys)
      if (k) key(k, true);
    EXPECT_EQ(move_value(), 0.0f) << r.what << ": before the frame";
    frame();
    EXPECT_FLOAT_EQ(move_value(), r.move) << r.what;
    EXPECT_EQ(control_action_is_down(0, control_button_action::sprint), r.sprint) << r.what;
    EXPECT_EQ(control_action_was_pressed(0, control_button_action::jump), r.jump) << r.what;
    EXPECT_EQ(control_action_was_pressed(0, control_button_action::crouch), r.crouch) << r.what;
    for (int k : r.keys)
      if (k) key(k, false);
    frame();
  }
}

// The left stick is analog: 0.66 runs, 0.65 walks, by the movement's own threshold.
TEST_F(player_input, pad_deflection_decides_walk_or_run) {
  attach_pad(true);
  control_config_set_preset(CONTROL_SCHEME_PAD_XINPUT);
  struct row {
    float deflection;
    bool runs;
  };
  for (const row& r : {row{0.66f, true}, row{0.65f, false}, row{1.0f, true}}) {
    set_axis(SDL_CONTROLLER_AXIS_LEFTY, -r.deflection);  // SDL: up is negative
    frame();
    const float move = move_value();
    EXPECT_NEAR(move, r.deflection, 1e-3f);
    EXPECT_EQ(move * move > HUMAN_WALK_RUN_THRESHOLD, r.runs) << r.deflection;
  }
  set_button(SDL_CONTROLLER_BUTTON_LEFTSHOULDER, true);
  frame();
  EXPECT_TRUE(control_action_is_down(0, control_button_action::sprint));
}

TEST(stick_curves, look_curve_and_throttle) {
  const struct {
    float in, look, throttle;
  } rows[] = {
      {0.5f, 0.26794f, 0.375f}, {1.0f, 1.0f, 1.0f},      {-0.5f, -0.26794f, -0.375f},
      {0.0f, 0.0f, 0.0f},       {0.05f, 0.00336f, 0.0f}, {1.5f, 1.0f, 1.625f},
  };
  for (const auto& r : rows) {
    EXPECT_NEAR(stick_curve(r.in), r.look, 1e-4f) << r.in;
    EXPECT_NEAR(stick_throttle_of(r.in), r.throttle, 1e-5f) << r.in;
  }
}

TEST(stick_curves, tread_steering_by_zones) {
  const tread_zones z{0.8f, 0.5f, 0.2f, 0.4f};
  const struct {
    const char* what;
    float x, y, travel;
    float steer, throttle;
  } rows[] = {
      {"fully sideways, moving forward", 1.0f, 0.0f, 1.0f, 1.0f, 1.0f},
      {"fully sideways left, moving backward", -1.0f, 0.0f, -1.0f, -1.0f, -1.0f},
      {"along the travel: steer remapped", 0.6f, 0.8f, 1.0f, 0.75f, 1.0f},
      {"pulled back while moving forward, dead zone", 0.0f, -1.0f, 1.0f, 0.0f, -1.0f},
      {"pulled back, past the accel zone: turn on the spot", 0.7f, -0.71414f, 1.0f, 0.8f, 0.0f},
      {"pulled back, between dead and accel", 0.35f, -0.93675f, 1.0f, 0.2f, -1.0f},
      {"released", 0.05f, 0.05f, 1.0f, 0.0f, 0.0f},
  };
  for (const auto& r : rows) {
    float steer = 9.0f, throttle = 9.0f;
    tread_steer(r.x, r.y, r.travel, z, &steer, &throttle);
    EXPECT_NEAR(steer, r.steer, 1e-3f) << r.what;
    EXPECT_NEAR(throttle, r.throttle, 1e-3f) << r.what;
  }
  // Before the tweak table sets the zones they are all 0: every zone is empty, nothing divides by
  // its zero width.
  for (float x : {0.0f, 0.3f, -0.3f}) {
    float steer = 9.0f, throttle = 9.0f;
    tread_steer(x, -1.0f, 1.0f, tread_zones{}, &steer, &throttle);
    EXPECT_TRUE(std::isfinite(steer) && std::isfinite(throttle)) << x;
    EXPECT_LE(std::fabs(steer), 1.0f) << x;
  }
}

using player_movement = dispatch_test;

TEST_F(player_movement, released_vehicle_sticks_fade_to_zero_within_a_few_frames) {
  seat(DISPATCH_VEHICLE_AUTOMOBILE, true);
  key(KEY_D, true);
  step();
  EXPECT_FLOAT_EQ(stick_steer, 1.0f);
  key(KEY_D, false);
  // The steering action runs before the movement input: it steers by the last frame's stick.
  float last = 1.0f;
  for (float e : {0.5f, 0.25f, 0.125f, 0.0f, 0.0f}) {
    step();
    EXPECT_FLOAT_EQ(stick_memory[0], e);
    EXPECT_FLOAT_EQ(g_vehicle.steer, last);
    last = e;
  }
}

TEST_F(player_movement, before_a_match_runs_every_movement_and_look_value_is_zero) {
  game_mode_set_bits(GAME_MODE_MP_HOST);
  multiplayer_services_get().match_state = [] { return 1; };
  key(KEY_W, true);
  mouse_post_move(0, 0, 40, 0);
  step();
  float x = 1.0f, y = 1.0f;
  stick_read_curved(control_axis_action::cam_rotate, control_axis_action::move, &x, &y);
  EXPECT_EQ(x, 0.0f);
  EXPECT_EQ(y, 0.0f);
  EXPECT_EQ(stick_drive, 0.0f);
  EXPECT_EQ(player_look_last().rotate, 0.0f);
  // The match runs: the same keys move.
  multiplayer_services_get().match_state = [] { return 2; };
  step();
  EXPECT_FLOAT_EQ(stick_drive, 1.0f);
}

// The turn rates of the replication record divide by the frame time: a frame of no time keeps them.
TEST_F(player_movement, a_frame_of_no_time_leaves_the_replication_rates_finite) {
  camera_record().orientation = matrix33_make_euler(0.0f, 0.0f, 0.0f);
  player_replication_fill(1.0f, 0.0f, 1.0f / 30.0f);
  camera_record().orientation = matrix33_make_euler(0.0f, 0.0f, 0.1f);
  player_replication_fill(1.0f, 0.0f, 0.0f);
  EXPECT_TRUE(std::isfinite(player_replication_get().heading_rate));
  EXPECT_EQ(player_replication_get().heading_rate, 0.0f);
  camera_record().orientation = matrix33_make_euler(0.0f, 0.0f, 0.2f);
  player_replication_fill(1.0f, 0.0f, 0.1f);
  EXPECT_NEAR(std::fabs(player_replication_get().heading_rate), 1.0f, 1e-3f);
}

}  // namespace
