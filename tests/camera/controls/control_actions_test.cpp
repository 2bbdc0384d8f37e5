#include "camera/controls/control_actions.h"

#include <cmath>

#include "services/multiplayer_services.h"
#include "tests/camera/controls/controls_fixture.h"

namespace {

using button = control_button_action;
using axis = control_axis_action;

constexpr int KEY_W = 0x11;
constexpr int KEY_S = 0x1F;
constexpr int KEY_C = 0x2E;

using control_actions = controls_fixture;

TEST_F(control_actions, start_up_binds_scheme_zero_and_serves_user_zero_only) {
  EXPECT_EQ(control_bindings_get(0)->buttons[static_cast<int>(button::primary_attack)].binding0, control_mouse(0));
  EXPECT_EQ(control_bindings_get(0)->buttons[static_cast<int>(button::jump)].binding0, control_key(KEY_SPACE));
  EXPECT_EQ(control_bindings_get(0)->buttons[static_cast<int>(button::hold_object)].binding0, CONTROL_UNBOUND);
  key(KEY_SPACE, true);
  frame();
  EXPECT_TRUE(control_action_was_pressed(0, button::jump));
  EXPECT_FALSE(control_action_was_pressed(1, button::jump));
  EXPECT_FALSE(control_action_is_down(1, button::jump));
  EXPECT_EQ(control_bindings_get(1), nullptr);
  EXPECT_EQ(control_state_get(1), nullptr);
  EXPECT_EQ(control_action_get_value(1, axis::move), 0.0f);
  EXPECT_EQ(control_button_action_find("JUMP"), static_cast<int>(button::jump));
  EXPECT_EQ(control_button_action_find("cntrl_cfg"), static_cast<int>(button::cntrl_cfg));
  EXPECT_EQ(control_axis_action_find("zoom_in_out"), static_cast<int>(axis::zoom_in_out));
  EXPECT_EQ(control_button_action_find("no_such_action"), -1);
  EXPECT_EQ(control_button_action_name(64), nullptr);
}

// Keys posted before a frame reach the actions only through that frame's update.
TEST_F(control_actions, keys_reach_the_actions_through_the_frame_update) {
  key(KEY_SPACE, true);
  EXPECT_FALSE(control_action_is_down(0, button::jump));
  frame();
  EXPECT_TRUE(control_action_is_down(0, button::jump));
  EXPECT_TRUE(control_action_was_pressed(0, button::jump));
  frame();
  EXPECT_TRUE(control_action_is_down(0, button::jump));
  EXPECT_FALSE(control_action_was_pressed(0, button::jump));
  key(KEY_SPACE, false);
  frame();
  EXPECT_FALSE(control_action_is_down(0, button::jump));
}

// The consumption rules, each case a table row of one frame with a key and a mouse button down.
TEST_F(control_actions, taking_a_press_hides_it_from_later_tests_of_the_frame_only) {
  key(KEY_SPACE, true);
  key(KEY_C, true);
  mouse_post_button(0, true);
  frame();
  // Taken: gone for was_pressed, still held (held ignores the masks).
  EXPECT_TRUE(control_action_take_press(0, button::jump));
  EXPECT_FALSE(control_action_was_pressed(0, button::jump));
  EXPECT_FALSE(control_action_take_press(0, button::jump));
  EXPECT_TRUE(control_action_is_down(0, button::jump));
  // Space also drives menu_accept: a take clears the key for every action bound to it.
  EXPECT_FALSE(control_action_was_pressed(0, button::menu_accept));
  // A take of a repeat hides the press too; the action reads consumed.
  EXPECT_FALSE(control_action_is_consumed(0, button::crouch));
  EXPECT_TRUE(control_action_take_repeat(0, button::crouch));
  EXPECT_FALSE(control_action_was_pressed(0, button::crouch));
  EXPECT_TRUE(control_action_is_consumed(0, button::crouch));
  // consume without a test.
  control_action_consume(0, button::primary_attack);
  EXPECT_FALSE(control_action_was_pressed(0, button::primary_attack));
  EXPECT_TRUE(control_action_is_down(0, button::primary_attack));
  EXPECT_FLOAT_EQ(control_action_get_button_value(0, button::primary_attack), 1.0f);
  // hold_object has no bindings: never consumed.
  EXPECT_FALSE(control_action_is_consumed(0, button::hold_object));
  // The next frame the masks are full again (the keys stay down, no new press).
  frame();
  EXPECT_TRUE(control_action_repeat(0, button::crouch));
  EXPECT_FALSE(control_action_is_consumed(0, button::crouch));
}

TEST_F(control_actions, an_action_bound_to_one_key_twice_gives_one_take) {
  control_bindings_get(0)->buttons[static_cast<int>(button::jump)].binding1 = control_key(KEY_SPACE);
  key(KEY_SPACE, true);
  frame();
  EXPECT_TRUE(control_action_take_press(0, button::jump));
  EXPECT_FALSE(control_action_take_press(0, button::jump));
  control_binding codes[2];
  EXPECT_EQ(control_action_get_buttons(0, button::jump, codes), 2);
}

TEST_F(control_actions, move_sums_its_pairs_and_clamps) {
  struct row {
    int keys[2];
    float move;
  };
  const row rows[] = {
      {{KEY_W, 0}, 1.0f}, {{KEY_W, KEY_UP}, 1.0f}, {{KEY_S, 0}, -1.0f}, {{KEY_W, KEY_S}, 0.0f}, {{0, 0}, 0.0f},
  };
  for (const row& r : rows) {
    for (int k : r.keys)
      if (k) key(k, true);
    frame();
    EXPECT_FLOAT_EQ(control_move_get_value(0), r.move) << r.keys[0] << " " << r.keys[1];
    for (int k : r.keys)
      if (k) key(k, false);
    frame();
  }
}

TEST_F(control_actions, mouse_axis_values_follow_the_curve) {
  struct row {
    int axis;
    float counts, seconds, value;
  };
  const row rows[] = {
      {0, 10.0f, 1.0f / 30.0f, 0.94393f},   // 10 * 0.09 * 0.033 / 0.0333 = 0.891, square root
      {1, 10.0f, 1.0f / 30.0f, -0.94393f},  // y reads the counts negated
      {0, -1.0f, 1.0f / 30.0f, -0.29850f}, {0, 100.0f, 1.0f / 30.0f, 1.0f},  // clamped
      {2, -7.0f, 1.0f / 30.0f, -1.0f},                                       // the wheel: its sign
      {2, 0.0f, 1.0f / 30.0f, 0.0f},
  };
  for (const row& r : rows)
    EXPECT_NEAR(control_mouse_axis_value_for(r.axis, r.counts, r.seconds), r.value, 1e-4f) << r.axis << " " << r.counts;
  for (float seconds : {0.0f, -1.0f, NAN}) {
    float v = control_mouse_axis_value_for(0, 1.0f, seconds);
    EXPECT_TRUE(std::isfinite(v));
    EXPECT_LE(std::fabs(v), 1.0f);
  }
  // Posted movement reaches cam_rotate through the frame.
  mouse_post_move(0, 0, 10, 0);
  frame();
  EXPECT_GT(control_action_get_value(0, axis::cam_rotate), 0.5f);
}

TEST_F(control_actions, blocked_input_reads_as_nothing_for_the_frame) {
  key(KEY_W, true);
  key(KEY_SPACE, true);
  mouse_post_move(0, 0, 10, 0);
  input_set_guide_open(true);
  frame();
  EXPECT_TRUE(controls_input_blocked());
  EXPECT_FALSE(control_action_is_down(0, button::jump));
  EXPECT_FALSE(control_action_was_pressed(0, button::jump));
  EXPECT_FALSE(control_action_repeat(0, button::jump));
  EXPECT_EQ(control_action_get_button_value(0, button::jump), 0.0f);
  EXPECT_EQ(control_move_get_value(0), 0.0f);
  EXPECT_EQ(control_action_get_value(0, axis::cam_rotate), 0.0f);
  // A stalled match blocks the same way.
  input_set_guide_open(false);
  multiplayer_services_get().match_stalled = [] { return true; };
  frame();
  EXPECT_FALSE(control_action_is_down(0, button::jump));
  multiplayer_services_reset();
  frame();
  EXPECT_TRUE(control_action_is_down(0, button::jump));
  EXPECT_FLOAT_EQ(control_move_get_value(0), 1.0f);
}

TEST_F(control_actions, consume_all_and_blocked_axes_silence_the_rest_of_the_frame) {
  key(KEY_W, true);
  key(KEY_SPACE, true);
  mouse_post_move(0, 0, 10, 0);
  frame();
  control_state_consume_all(0);
  control_state_block_axes(0);
  EXPECT_FALSE(control_action_was_pressed(0, button::jump));
  EXPECT_FALSE(control_action_repeat(0, button::jump));
  EXPECT_FALSE(control_action_take_press(0, button::jump));
  // Keyboard pairs read the repeat set through its mask: consumed too.
  EXPECT_EQ(control_move_get_value(0), 0.0f);
  EXPECT_EQ(control_action_get_value(0, axis::cam_rotate), 0.0f);
  EXPECT_EQ(control_action_get_raw_value(0, axis::cam_rotate), 0.0f);
}

TEST_F(control_actions, stick_helpers) {
  float x = 3.0f, y = 4.0f;
  stick_clamp_to_circle(&x, &y);
  EXPECT_NEAR(x, 0.6f, 1e-6f);
  EXPECT_NEAR(y, 0.8f, 1e-6f);
  x = 0.5f, y = -0.5f;
  stick_circle_to_square(&x, &y);
  EXPECT_NEAR(x, 0.70711f, 1e-4f);
  EXPECT_NEAR(y, -0.70711f, 1e-4f);
  x = 0.0f, y = -0.3f;
  stick_circle_to_square(&x, &y);
  EXPECT_EQ(x, 0.0f);
  EXPECT_FLOAT_EQ(y, -0.3f);
}

// Pad sticks: the stick direction of a button action, its crossing, its take, and inversion.
TEST_F(control_actions, stick_directions_press_once_and_hide_once_taken) {
  attach_pad(true);
  control_config_set_preset(CONTROL_SCHEME_PAD_XINPUT);
  set_axis(SDL_CONTROLLER_AXIS_LEFTY, -0.5f);  // up 0.5
  frame();
  EXPECT_FALSE(control_action_is_down(0, button::menu_up));
  set_axis(SDL_CONTROLLER_AXIS_LEFTY, -0.7f);
  frame();
  EXPECT_TRUE(control_action_was_pressed(0, button::menu_up));
  EXPECT_TRUE(control_action_is_down(0, button::menu_up));
  frame();
  EXPECT_FALSE(control_action_was_pressed(0, button::menu_up));
  EXPECT_TRUE(control_action_is_down(0, button::menu_up));
  // Crossing again, then taken: hidden from is_down until the next frame.
  set_axis(SDL_CONTROLLER_AXIS_LEFTY, 0.0f);
  frame();
  set_axis(SDL_CONTROLLER_AXIS_LEFTY, -0.7f);
  frame();
  EXPECT_TRUE(control_action_take_press(0, button::menu_up));
  EXPECT_FALSE(control_action_take_press(0, button::menu_up));
  EXPECT_FALSE(control_action_is_down(0, button::menu_up));
  frame();
  EXPECT_TRUE(control_action_is_down(0, button::menu_up));
  // move reads the stick; invert0 negates it.
  set_axis(SDL_CONTROLLER_AXIS_LEFTY, -0.5f);
  frame();
  EXPECT_NEAR(control_move_get_value(0), 0.5f, 1e-3f);
  control_axis_set_invert(0, axis::move, true);
  EXPECT_NEAR(control_move_get_value(0), -0.5f, 1e-3f);
  // A pad button's analog value and its press.
  set_button(SDL_CONTROLLER_BUTTON_A, true);
  frame();
  EXPECT_TRUE(control_action_was_pressed(0, button::jump));
  EXPECT_FLOAT_EQ(control_action_get_button_value(0, button::jump), 1.0f);
}

}  // namespace
