/*
 * Checks the control schemes: what choosing one writes into the live bindings, how linked actions
 * follow their leaders, how the binding editor clears conflicts, and when a missing or different
 * pad changes the scheme. Choosing a scheme writes its rows over user 0's live table, while the
 * custom scheme is copied from a separate table. Editing that separate table therefore shows no
 * effect until the scheme is chosen again. Most edits here go straight into the live table through
 * two small helpers, and the checks read it back the same way.
 */
#include "camera/controls/control_presets.h"

#include "tests/camera/controls/controls_fixture.h"

namespace {

using button = control_button_action;
using axis = control_axis_action;

// Returns a reference into user 0's live table, so assigning to the result rebinds the action at
// once.
control_button_record& buttons(button a) { return control_bindings_get(0)->buttons[static_cast<int>(a)]; }
control_axis_record& axes(axis a) { return control_bindings_get(0)->axes[static_cast<int>(a)]; }

using control_presets = controls_fixture;

TEST_F(control_presets, schemes_apply_their_rows_and_leave_actions_without_rows_alone) {
  // Neither this action nor veh_zoom has a row in the two schemes chosen below, so both edits must
  // outlast both changes.
  buttons(button::hold_object).binding0 = control_key(0x2D);
  buttons(button::veh_zoom).binding1 = control_mouse(4);
  control_config_set_preset(CONTROL_SCHEME_PAD_XINPUT);
  EXPECT_EQ(control_config_preset(), CONTROL_SCHEME_PAD_XINPUT);
  EXPECT_EQ(buttons(button::primary_attack).binding0, control_pad(PAD_RT));
  EXPECT_EQ(buttons(button::menu_up).axis_binding, control_stick(CONTROL_FAMILY_PAD, PAD_LS_Y, true));
  control_config_set_preset(CONTROL_SCHEME_KEYBOARD);
  EXPECT_EQ(buttons(button::primary_attack).binding0, control_mouse(0));
  EXPECT_EQ(buttons(button::menu_up).axis_binding, CONTROL_UNBOUND);
  EXPECT_EQ(buttons(button::hold_object).binding0, control_key(0x2D));
  EXPECT_EQ(buttons(button::veh_zoom).binding1, control_mouse(4));
  EXPECT_FALSE(gamepad_vibration_enabled());  // scheme 0 switches the motors off
  // Out of range: nothing changes.
  control_config_set_preset(4);
  // The valid numbers run from 0 to 3, so 4 and -1 are the nearest values outside at either end.
  control_config_set_preset(-1);
  EXPECT_EQ(control_config_preset(), CONTROL_SCHEME_KEYBOARD);
  // The custom scheme copies the custom table over the live one.
  control_custom_bindings()->buttons[static_cast<int>(button::jump)].binding0 = control_key(0x2C);
  // The edit above was made in the custom table; choosing the scheme is what carries it to the
  // live one.
  control_config_set_preset(CONTROL_SCHEME_CUSTOM);
  EXPECT_EQ(buttons(button::jump).binding0, control_key(0x2C));
  // The second layout inverts the vertical sticks of its rows.
  control_config_set_preset(CONTROL_SCHEME_PAD_OTHER);
  EXPECT_EQ(axes(axis::move).invert0, 1);
  // This axis stays upright, which shows that the inversion belongs to particular rows and is not
  // laid over the whole table.
  EXPECT_EQ(axes(axis::veh_steer_vert).invert0, 0);
  // Any scheme number gives rows (scheme 0's outside the shipped ones).
  EXPECT_EQ(&control_preset_get(9), &control_preset_get(CONTROL_SCHEME_KEYBOARD));
}

TEST_F(control_presets, links_copy_the_leaders_bindings) {
  buttons(button::of_action) = {control_key(0x12), control_pad(PAD_Y), control_stick(CONTROL_FAMILY_PAD, 1, true)};
  // The follower starts with a different key and two empty slots, so the checks below can tell
  // that all three bindings were copied.
  buttons(button::veh_action) = {control_key(0x10), CONTROL_UNBOUND, CONTROL_UNBOUND};
  // Cover has a key of its own: sprint's bindings leave it as it is.
  buttons(button::sprint) = {control_key(0x2A), control_pad(PAD_LB), CONTROL_UNBOUND};
  buttons(button::cover) = {control_key(0x2D), CONTROL_UNBOUND, CONTROL_UNBOUND};
  // Set on the follower before linking: the link must replace its binding yet leave this flag
  // alone.
  axes(axis::axis_7).invert0 = 1;
  control_bindings_apply_links(control_bindings_get(0));
  const control_button_record& use = buttons(button::veh_action);
  EXPECT_EQ(use.binding0, control_key(0x12));
  EXPECT_EQ(use.binding1, control_pad(PAD_Y));
  EXPECT_EQ(use.axis_binding, control_stick(CONTROL_FAMILY_PAD, 1, true));
  EXPECT_EQ(buttons(button::cover).binding0, control_key(0x2D));
  EXPECT_EQ(buttons(button::cover).binding1, CONTROL_UNBOUND);
  EXPECT_EQ(axes(axis::axis_7).binding0, axes(axis::veh_cam_elevate).binding0);
  EXPECT_EQ(axes(axis::axis_7).invert0, 1);  // the follower keeps its inversion
}

TEST_F(control_presets, inversion_edits) {
  // The toggle takes no action, only which of the two bindings to flip; the axis comes from the
  // editor's state.
  binding_editor_get().edited_axis = static_cast<int>(axis::strafe);
  control_axis_toggle_invert(1);
  EXPECT_EQ(axes(axis::strafe).invert1, 1);
  control_axis_toggle_invert(1);
  EXPECT_EQ(axes(axis::strafe).invert1, 0);
  binding_editor_get().edited_axis = -1;
  // Each binding is followed by its own inversion flag. Here the first slot is empty and the
  // second is an inverted mouse wheel, so the next call meets one slot of each kind.
  control_axis_binding_set(0, axis::axis_13, CONTROL_UNBOUND, false, control_mouse(2), true);
  control_axis_set_invert(0, axis::axis_13, true);  // binding0 unbound: unchanged
  EXPECT_EQ(axes(axis::axis_13).invert0, 0);
  EXPECT_EQ(axes(axis::axis_13).invert1, 1);
  control_axis_set_invert(0, axis::cam_elevate, true);
  EXPECT_EQ(axes(axis::cam_elevate).invert0, 1);
  control_axis_binding_set(1, axis::move, CONTROL_UNBOUND, false, CONTROL_UNBOUND, false);  // user 1: ignored
  // Had the call for user 1 reached user 0's table, this binding would now be empty.
  EXPECT_NE(axes(axis::move).binding0, CONTROL_UNBOUND);
}

TEST_F(control_presets, pad_use_of_a_scheme) {
  EXPECT_FALSE(control_scheme_uses_pad());
  EXPECT_TRUE(control_camera_pitch_uses_mouse());
  // A copy of the keyboard bindings is the base, so the single pad code added at each step is what
  // decides the answer.
  control_bindings custom = *control_bindings_get(0);
  custom.buttons[static_cast<int>(button::jump)].axis_binding = control_stick(CONTROL_FAMILY_PAD, 0, true);
  *control_custom_bindings() = custom;
  control_config_set_preset(CONTROL_SCHEME_CUSTOM);
  EXPECT_FALSE(control_scheme_uses_pad());  // only binding0 and binding1 count
  custom.buttons[static_cast<int>(button::wm_up)].binding1 = control_pad(PAD_Y);
  *control_custom_bindings() = custom;
  // The live table is a copy, so the scheme has to be chosen again for the new binding to count.
  control_config_set_preset(CONTROL_SCHEME_CUSTOM);
  EXPECT_TRUE(control_scheme_uses_pad());
  EXPECT_TRUE(control_weapon_menu_uses_pad());
  control_config_set_preset(CONTROL_SCHEME_PAD_XINPUT);
  EXPECT_TRUE(control_scheme_uses_pad());
  EXPECT_FALSE(control_camera_pitch_uses_mouse());
}

TEST_F(control_presets, required_actions) {
  EXPECT_TRUE(control_bindings_required_bound(control_bindings_get(0)));
  // Working on a copy keeps the live bindings whole, and the next part of the case starts from
  // them again.
  control_bindings table = *control_bindings_get(0);
  table.buttons[static_cast<int>(button::of_action)] = control_button_record{};
  table.axes[static_cast<int>(axis::strafe)] = control_axis_record{};
  EXPECT_FALSE(control_bindings_required_bound(&table));
  // This call takes no table, so the flags are read straight after the check they belong to.
  const bool* flags = control_required_flags();
  EXPECT_TRUE(flags[0]);
  EXPECT_FALSE(flags[2]);
  EXPECT_FALSE(flags[6]);
  // A stick direction alone keeps a required button action bound.
  table = *control_bindings_get(0);
  table.buttons[static_cast<int>(button::primary_attack)] = {CONTROL_UNBOUND, CONTROL_UNBOUND, control_pad(1)};
  EXPECT_TRUE(control_bindings_required_bound(&table));
  EXPECT_FALSE(control_bindings_required_bound(nullptr));
}

TEST_F(control_presets, editor_clears_conflicts_within_the_group) {
  binding_editor_state& editor = binding_editor_get();
  editor.captured_button = control_key(0x2E);  // C: crouch's key
  control_action_list group = control_button_group_of(button::jump);
  // An empty group would give the clearing nothing to work on, so the case stops here in that
  // event.
  ASSERT_GT(group.count, 0);
  control_config_clear_button_conflicts(group);
  EXPECT_EQ(buttons(button::crouch).binding0, CONTROL_UNBOUND);
  EXPECT_EQ(buttons(button::spec_hud).binding0, control_key(0x2E));  // not in the group
  // W as either half of a pair of the axis group.
  editor.captured_button = control_key(0x11);
  // The captured code is a button, but an axis can be bound to a pair of keys. The editor
  // therefore has to look for W inside the pairs of the matching axis group too.
  control_config_clear_pair_conflicts(control_axis_group_for_button(button::jump));
  EXPECT_EQ(axes(axis::move).binding0, CONTROL_UNBOUND);
  // Clearing works slot by slot: the pair holding W goes, and the other binding of the same axis
  // stays.
  EXPECT_NE(axes(axis::move).binding1, CONTROL_UNBOUND);
  EXPECT_NE(axes(axis::tank_steer_vert).binding0, CONTROL_UNBOUND);  // another group
  // A captured pair clears buttons equal to either half.
  editor.captured_axis = control_pair(CONTROL_FAMILY_KEYBOARD, 0x39, 0x13);  // Space / R
  // This is the reverse direction: a captured pair is compared with button bindings. Space takes
  // jump's key and R takes reload's.
  control_config_clear_axis_button_conflicts(control_button_group_for_axis(axis::cam_rotate));
  EXPECT_EQ(buttons(button::jump).binding0, CONTROL_UNBOUND);
  EXPECT_EQ(buttons(button::reload).binding0, CONTROL_UNBOUND);
  editor.captured_axis = control_mouse(0);
  control_config_clear_axis_conflicts(control_axis_group_of(axis::move));
  EXPECT_EQ(axes(axis::cam_rotate).binding0, CONTROL_UNBOUND);
  EXPECT_EQ(control_button_group_of(button::help).count, 0);
  // The editor state is shared through its getter, so the captured codes are cleared before the
  // case ends.
  editor = binding_editor_state{};
}

TEST_F(control_presets, pads_that_come_and_go) {
  attach_pad(true);
  control_config_set_preset(CONTROL_SCHEME_PAD_XINPUT);
  gamepad_enable_vibration(true);
  frame();
  EXPECT_EQ(control_config_preset(), CONTROL_SCHEME_PAD_XINPUT);
  // A required action left unbound on a pad scheme falls back to the keyboard.
  buttons(button::gameplay_pause) = control_button_record{};
  control_config_check_devices();
  EXPECT_EQ(control_config_preset(), CONTROL_SCHEME_KEYBOARD);
  // Choosing the scheme again fills the pause action that was emptied above, so the next fallback
  // can come from the missing pad alone.
  control_config_set_preset(CONTROL_SCHEME_PAD_XINPUT);
  // The fallback to scheme 0 switched the motors off. They are turned on again so the last check
  // can see them go off a second time.
  gamepad_enable_vibration(true);
  // Pulled out: the next frame finds it gone.
  detach_pad();
  frame();
  EXPECT_EQ(control_config_preset(), CONTROL_SCHEME_KEYBOARD);
  EXPECT_EQ(buttons(button::primary_attack).binding0, control_mouse(0));
  EXPECT_FALSE(gamepad_vibration_enabled());
}

TEST_F(control_presets, a_pad_of_the_second_layout_turns_scheme_three_into_one) {
  attach_pad(false);
  // The scheme chosen is for the other layout on purpose; the device check has to swap it for the
  // one that fits the attached stick.
  control_config_set_preset(CONTROL_SCHEME_PAD_XINPUT);
  control_config_check_devices();
  EXPECT_EQ(control_config_preset(), CONTROL_SCHEME_PAD_OTHER);
  EXPECT_EQ(buttons(button::primary_attack).binding0, control_pad(7));
}

// An axis binding is checked against the pad's axes, a button binding against its buttons.
TEST_F(control_presets, bindings_beyond_the_pad) {
  attach_pad(true);  // 16 buttons, 4 axes
  control_config_set_preset(CONTROL_SCHEME_PAD_XINPUT);
  EXPECT_FALSE(control_bindings_exceed_pad());
  struct row {
    const char* what;
    bool is_axis;
    control_binding code;
    bool exceeds;
  };
  // With 4 axes and 16 buttons, the highest valid numbers are axis 3 and button 15. Axis 10 would
  // pass if it were held against the button count. A pair is two buttons, so 15/2 fits and 17/2
  // does not.
  const row rows[] = {
      {"pad axis 3", true, control_pad(3), false},
      {"pad axis 10 (below the button count)", true, control_pad(10), true},
      {"pad pair 15/2", true, control_pair(CONTROL_FAMILY_PAD, 15, 2), false},
      {"pad pair 17/2", true, control_pair(CONTROL_FAMILY_PAD, 17, 2), true},
      {"pad button 15", false, control_pad(15), false},
      {"pad button 16", false, control_pad(16), true},
      {"family 0x60000000", false, 0x60000001u, true},
      {"keyboard key", false, control_key(0x50), false},
  };
  for (const row& r : rows) {
    // Choosing the scheme again removes the code the previous row left in the live table;
    // otherwise a binding beyond the pad would carry over.
    control_config_set_preset(CONTROL_SCHEME_PAD_XINPUT);
    if (r.is_axis)
      axes(axis::move).binding1 = r.code;
    else
      buttons(button::jump).binding1 = r.code;
    control_bindings before = *control_bindings_get(0);
    EXPECT_EQ(control_bindings_exceed_pad(), r.exceeds) << r.what;
    // The check has to report without repairing: the live table must be the same, byte for byte,
    // after it.
    EXPECT_EQ(memcmp(&before, control_bindings_get(0), sizeof before), 0) << r.what;
  }
}

}  // namespace
