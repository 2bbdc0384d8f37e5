/*
 * Checks how key and pad state turns into the player's input record. Input is posted first,
 * frame() takes it in, and only a read after that gives the new values. One test runs the whole
 * pass, which hands the record to the deliver hook and also keeps it as the last one.
 */
#include "camera/player_input.h"

#include "characters/human_movement.h"
#include "tests/camera/controls/controls_fixture.h"

namespace {

constexpr int KEY_W = 0x11;
constexpr int KEY_C = 0x2E;

using player_input = controls_fixture;

player_input_state read_input() {
  player_input_state in;
  player_input_read(&in);
  return in;
}

// Keys posted as the window posts them reach the record only through the frame's input update.
TEST_F(player_input, keys_reach_the_record_through_the_frame_update) {
  struct row {
    const char* what;
    int keys[2];
    float move;
    bool sprint, jump, crouch, walk;
  };
  const row rows[] = {
      {"forward", {KEY_W, 0}, 1.0f, false, false, false, false},
      {"forward walking", {KEY_W, PLAYER_INPUT_WALK_KEY}, 0.5f, false, false, false, true},
      {"back walking", {0x1F, PLAYER_INPUT_WALK_KEY}, -0.5f, false, false, false, true},
      {"sprint", {KEY_W, KEY_LSHIFT}, 1.0f, true, false, false, false},
      {"jump", {KEY_SPACE, 0}, 0.0f, false, true, false, false},
      {"crouch", {KEY_C, 0}, 0.0f, false, false, true, false},
  };
  for (const row& r : rows) {
    for (int k : r.keys)
      if (k) key(k, true);
    // Still zero although the keys are posted; this also shows that the frame ending the row
    // before took its releases in.
    EXPECT_EQ(read_input().move, 0.0f) << r.what << ": before the frame";
    frame();
    player_input_state in = read_input();
    EXPECT_FLOAT_EQ(in.move, r.move) << r.what;
    EXPECT_EQ(in.sprint, r.sprint) << r.what;
    EXPECT_EQ(in.jump, r.jump) << r.what;
    EXPECT_EQ(in.crouch, r.crouch) << r.what;
    EXPECT_EQ(in.walk, r.walk) << r.what;
    for (int k : r.keys)
      if (k) key(k, false);
    frame();
  }
}

TEST_F(player_input, the_pass_hands_the_record_over) {
  static player_input_state s_got;
  static int s_calls;
  // A static outlives the test body, so a repeated run in the same process would otherwise start
  // from the old count.
  s_calls = 0;
  player_input_hooks_get().deliver = [](const player_input_state& in) {
    s_got = in;
    ++s_calls;
  };
  key(0x20, true);  // D: strafe right
  frame();
  player_input_pass(1.0f / 30.0f);
  EXPECT_EQ(s_calls, 1);
  EXPECT_FLOAT_EQ(s_got.strafe, 1.0f);
  EXPECT_FLOAT_EQ(player_input_last().strafe, 1.0f);
  // Takes the deliver hook out again, so later passes do not write to this test's statics.
  player_input_hooks_reset();
}

// The left stick is analog: 0.66 runs, 0.65 walks, by the movement's own threshold.
TEST_F(player_input, pad_deflection_decides_walk_or_run) {
  attach_pad(true);
  control_config_set_preset(CONTROL_SCHEME_PAD_XINPUT);
  struct row {
    float deflection;
    bool runs;
  };
  // The threshold applies to the squared deflection: 0.66 gives 0.4356 and runs, 0.65 gives 0.4225
  // and walks, so the limit lies between these two.
  for (const row& r : {row{0.66f, true}, row{0.65f, false}, row{1.0f, true}}) {
    set_axis(SDL_CONTROLLER_AXIS_LEFTY, -r.deflection);  // SDL: up is negative
    frame();
    player_input_state in = read_input();
    EXPECT_NEAR(in.move, r.deflection, 1e-3f);
    EXPECT_EQ(in.move * in.move > HUMAN_WALK_RUN_THRESHOLD, r.runs) << r.deflection;
  }
  set_button(SDL_CONTROLLER_BUTTON_LEFTSHOULDER, true);
  frame();
  EXPECT_TRUE(read_input().sprint);
}

}  // namespace
