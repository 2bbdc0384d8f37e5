// The control dispatch: the context switch, the permission masks by human state and control mode,
// and what a blocked, dead, suspended or input-locked player still does.
#include "camera/player_controls.h"

#include "camera/camera_modes.h"
#include "camera/controls/control_config.h"
#include "characters/human_movement.h"
#include "services/interface_services.h"
#include "tests/camera/dispatch_fixture.h"

namespace {

constexpr int KEY_W = 0x11;
constexpr int KEY_C = 0x2E;

using player_controls = dispatch_test;

// The ui_control_mode hook is a lambda without captures, so the mode it returns has to live
// outside the test body.
int g_ui_mode = 0;

TEST_F(player_controls, masks_follow_the_human_state_and_the_control_mode) {
  struct row {
    const char* what;
    bool match;
    int state, sub_state, ragdoll, ui_mode;
    uint32_t human_flags0;
    // Filled by braces in the struct's own field order (group, general, foot, vehicle, extra), so
    // reordering those fields would shift the numbers of the rows.
    player_control_masks expected;
  };
  // Against the first row, a match adds 0x10 to the general mask (0xcf to 0xdf), takes 0x80 from
  // the foot mask (0x1e8 to 0x168) and adds 6 to the extra mask. Sprinting keeps the general mask
  // and drops 0x70 from the extra one (0x7fff8 to 0x7ff88).
  const row rows[] = {
      {"standing, unarmed", false, 0, 0, 0, 0, 0, {3, 0xcf, 0x1e8, 0, 0x7fff8}},
      {"standing, unarmed, in a match", true, 0, 0, 0, 0, 0, {3, 0xdf, 0x168, 0, 0x7fffe}},
      {"sprinting", false, 0, HUMAN_SUB_SPRINT, 0, 0, 0, {3, 0xcf, 0xa2, 0, 0x7ff88}},
      {"switching weapons", false, 0, 0, 0, 0, HUMAN_F0_EQUIPPING, {3, 0xc1, 0x140, 0, 0}},
      {"ragdolled", false, 0, 0, 1, 0, 0, {3, 0xc0, 0x100, 0, 0}},
      {"cover fills as standing", false, 12, 0, 0, 0, 0, {3, 0xcf, 0x1e8, 0, 0x7fff8}},
      {"ladder", false, 5, 0, 0, 0, 0, {3, 0xc2, 0x20, 0, 0x100}},
      {"state 4", false, 4, 0, 0, 0, 0, {1, 0x22, 0, 0, 0}},
      {"satellite", false, 16, 0, 0, 0, 0, {1, 0x100, 0, 0, 0}},
      {"watching", false, 11, 0, 0, 0, 0, {0, 0, 0, 0, 0}},
      {"a seat state without a seat", false, 9, 0, 0, 0, 0, {1, 0x8f, 0, 0, 0x80}},
      {"control mode 1", false, 0, 0, 0, 1, 0, {0, 0, 0, 0, 0}},
      {"control mode 4", false, 0, 0, 0, 4, 0, {4, 0, 0, 0x21, 0}},
      {"control mode 5, in a match", true, 0, 0, 0, 5, 0, {5, 0x12, 0, 0x7f, 0x80}},
      {"control mode 6", false, 0, 0, 0, 6, 0, {3, 0xc2, 0x1e8, 0, 0x80}},
      {"control mode 9, unarmed", false, 0, 0, 0, 9, 0, {3, 3, 0, 0, 0x20}},
  };
  for (const row& r : rows) {
    // Written for both cases, so the match bit of one row cannot carry into the next.
    game_mode_set_bits(r.match ? static_cast<uint32_t>(GAME_MODE_MP_HOST) : 0u);
    p_->movement_state = r.state;
    p_->action_sub_state = r.sub_state;
    p_->ragdoll_state = r.ragdoll;
    p_->human_flags[0] = r.human_flags0;
    player_controls_fill_masks(p_, r.ui_mode);
    const player_control_masks& m = p_->control_masks;
    EXPECT_EQ(m.group_mask, r.expected.group_mask) << r.what;
    EXPECT_EQ(m.general_mask, r.expected.general_mask) << r.what;
    EXPECT_EQ(m.foot_mask, r.expected.foot_mask) << r.what;
    EXPECT_EQ(m.vehicle_mask, r.expected.vehicle_mask) << r.what;
    EXPECT_EQ(m.extra_mask, r.expected.extra_mask) << r.what;
  }
}

// The fill looks at the seat on each call, so changing g_vehicle.seat between calls is enough to
// go from car to walker to passenger. Group 5 is bits 1 and 4; the passenger's 3 is bits 1 and 2,
// as in the standing rows.
TEST_F(player_controls, a_driver_gets_the_vehicle_group_and_a_request_takes_it_once) {
  seat(DISPATCH_VEHICLE_AUTOMOBILE, true);
  player_controls_fill_masks(p_, 0);
  EXPECT_EQ(p_->control_masks.group_mask, 5u);
  EXPECT_EQ(p_->control_masks.vehicle_mask, 127u);
  // The fill clears this flag as it answers it: the vehicle mask shrinks from 127 to 16 for one
  // call, and the walker fill after it gives 0x211.
  p_->player_flags |= PLAYER_CONTROL_VEHICLE_REQUEST;
  player_controls_fill_masks(p_, 0);
  EXPECT_EQ(p_->control_masks.vehicle_mask, 16u);
  EXPECT_EQ(p_->player_flags & PLAYER_CONTROL_VEHICLE_REQUEST, 0u);
  g_vehicle.seat.kind = DISPATCH_VEHICLE_WALKER;
  player_controls_fill_masks(p_, 0);
  EXPECT_EQ(p_->control_masks.vehicle_mask, 17u | 0x200u);
  g_vehicle.seat.driver = false;
  player_controls_fill_masks(p_, 0);
  EXPECT_EQ(p_->control_masks.group_mask, 3u) << "a passenger uses the on-foot group";
}

// Control mode 1 fills no mask: the crouch press and the movement keys do nothing.
TEST_F(player_controls, control_mode_1_lets_no_action_act) {
  g_ui_mode = 1;
  interface_services_get().ui_control_mode = [] { return g_ui_mode; };
  key(KEY_C, true);
  key(KEY_W, true);
  step();
  EXPECT_EQ(p_->player_flags & PLAYER_CONTROL_CROUCH_TOGGLE, 0u);
  EXPECT_EQ(stick_drive, 0.0f);
  g_ui_mode = 0;
  // The crouch key has been down since the blocked frame and must be seen up for a frame before it
  // counts as a new press. The movement key stays held and drives the stick as soon as the mode
  // allows it.
  key(KEY_C, false);
  step();
  key(KEY_C, true);
  step();
  EXPECT_NE(p_->player_flags & PLAYER_CONTROL_CROUCH_TOGGLE, 0u) << "mode 0: the press toggles crouch";
  EXPECT_FLOAT_EQ(stick_drive, 1.0f);
}

TEST_F(player_controls, while_dead_the_character_stops_and_the_look_still_runs) {
  camera_record().mode = CAMERA_MODE_ON_FOOT;
  control_config_set_preset(CONTROL_SCHEME_KEYBOARD);
  // A key pair on the look axis gives an exact value to compare: its first key, held alone, reads
  // as 1.0.
  control_axis_binding_set(0, control_axis_action::cam_rotate, control_pair(CONTROL_FAMILY_KEYBOARD, 0x23, 0x24), false,
                           CONTROL_UNBOUND, false);  // H / J
  p_->hit_points = 0.0f;
  // Stops here if zero hit points do not count as death, since the checks below would then
  // describe a living player.
  ASSERT_TRUE(p_->is_dead());
  key(KEY_W, true);
  key(0x23, true);
  step();
  EXPECT_EQ(stick_drive, 0.0f) << "stopped";
  EXPECT_FLOAT_EQ(player_look_last().rotate, 1.0f) << "the camera input ran";
}

// The interface's suspension and the scripts' input lock alike: no action acts and a move input
// leaves the character standing, while the look runs on.
TEST_F(player_controls, suspended_or_locked_controls_skip_the_actions_and_stop_the_character) {
  camera_record().mode = CAMERA_MODE_ON_FOOT;
  control_config_set_preset(CONTROL_SCHEME_KEYBOARD);
  control_axis_binding_set(0, control_axis_action::cam_rotate, control_pair(CONTROL_FAMILY_KEYBOARD, 0x23, 0x24), false,
                           CONTROL_UNBOUND, false);  // H / J
  const struct {
    const char* what;
    bool suspended, locked;
  } rows[] = {{"suspended", true, false}, {"input locked", false, true}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    player_controls_suspended = r.suspended ? 1 : 0;
    player_input_locked = r.locked;
    // The flag must start clear, or a toggle left from before would look like a press that got
    // through.
    p_->player_flags &= ~PLAYER_CONTROL_CROUCH_TOGGLE;
    key(KEY_C, true);
    key(KEY_W, true);
    key(0x23, true);
    step();
    EXPECT_EQ(p_->player_flags & PLAYER_CONTROL_CROUCH_TOGGLE, 0u);
    EXPECT_EQ(stick_drive, 0.0f);
    EXPECT_FLOAT_EQ(player_look_last().rotate, 1.0f) << "the camera input ran";
    key(KEY_C, false);
    key(KEY_W, false);
    key(0x23, false);
    // A frame with the keys up makes the next row's crouch a new press and not a held key.
    step();
  }
  // The last row leaves the lock on, so both switches are cleared before the unlocked check below.
  player_controls_suspended = 0;
  player_input_locked = false;
  // Unlocked, the same move input drives the character.
  key(KEY_W, true);
  step();
  EXPECT_FLOAT_EQ(stick_drive, 1.0f);
}

// The frame's end clears the frame's controller records: a frame whose controls do not run (here
// suspended, then a modal screen) keeps no permission or handbrake request from the one before.
TEST_F(player_controls, a_frame_without_controls_keeps_nothing_from_the_last_frame) {
  seat(DISPATCH_VEHICLE_AUTOMOBILE, true);
  key(0x39, true);  // Spacebar: the handbrake
  const struct {
    const char* what;
    bool suspended, modal;
  } rows[] = {{"suspended", true, false}, {"a modal screen", false, true}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    player_controls_suspended = 0;
    interface_services_reset();
    step();
    // The records must be filled at this point, or the zeros checked after the blocked frame would
    // prove nothing. The handbrake key stays down throughout, so controls that did run would
    // request it again.
    ASSERT_NE(p_->control_masks.group_mask, 0u);
    ASSERT_EQ(p_->control_requests[0], CONTROL_REQUEST_HANDBRAKE);
    // This call does the clearing; the blocked frame after it only has to leave the records empty.
    player_controls_frame_end();
    player_controls_suspended = r.suspended ? 1 : 0;
    if (r.modal) interface_services_get().modal_screen_count = [] { return 1; };
    step();
    EXPECT_EQ(p_->control_masks.group_mask | p_->control_masks.general_mask | p_->control_masks.foot_mask |
                  p_->control_masks.vehicle_mask | p_->control_masks.extra_mask,
              0u);
    EXPECT_EQ(p_->control_requests[0], 0u);
  }
  player_controls_suspended = 0;
  interface_services_reset();
}

TEST_F(player_controls, the_switch_enters_the_requested_context_once) {
  control_context_requested = CONTROL_CONTEXT_PLAYER;
  control_context_switch();
  EXPECT_EQ(control_context_current, CONTROL_CONTEXT_PLAYER);
  // The switch that serves a request also spends it, whether it is honoured, as here, or dropped,
  // as with 7 below.
  EXPECT_EQ(control_context_requested, 0);
  // A request for an unknown context is dropped; the player controls go on.
  control_context_requested = 7;
  key(KEY_W, true);
  frame();
  control_context_switch();
  EXPECT_EQ(control_context_current, CONTROL_CONTEXT_PLAYER);
  EXPECT_EQ(control_context_requested, 0);
  EXPECT_FLOAT_EQ(stick_drive, 1.0f);
  // Leaving play: the empty row takes no input.
  control_context_requested = CONTROL_CONTEXT_NONE;
  control_context_current = CONTROL_CONTEXT_NONE;
  // The movement key is still held and the last switch left 1.0 here, so the value is cleared
  // first: a context that still read input would write 1.0 again.
  stick_drive = 0.0f;
  control_context_switch();
  EXPECT_EQ(stick_drive, 0.0f);
}

}  // namespace
