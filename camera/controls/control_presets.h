#pragma once
// Control schemes: the shipped bindings of keyboard and mouse (0), the second pad layout (1) and
// the XInput-layout pad (3), and the user's custom bindings (2) kept in a second table. Switching
// schemes, following the connected pad, the linked actions, the check that the essential actions
// are bound, and the binding editor's conflict clearing.

#include <cstdint>

#include "camera/controls/control_actions.h"

constexpr int CONTROL_SCHEME_KEYBOARD = 0;
constexpr int CONTROL_SCHEME_PAD_OTHER = 1;
constexpr int CONTROL_SCHEME_CUSTOM = 2;
constexpr int CONTROL_SCHEME_PAD_XINPUT = 3;
constexpr int CONTROL_SCHEME_COUNT = 4;

struct control_preset_button_row {
  uint32_t action;
  control_binding binding0, binding1, axis_binding;
};
struct control_preset_axis_row {
  uint32_t action;
  control_binding binding0;
  uint8_t invert0;
  control_binding binding1;
  uint8_t invert1;
};
struct control_preset {
  const control_preset_button_row* buttons;
  int button_count;
  const control_preset_axis_row* axes;
  int axis_count;
};
// The rows of a scheme; the custom scheme and numbers outside 0..3 give scheme 0's.
const control_preset& control_preset_get(int scheme);

// The active scheme, and the scheme remembered at start-up or from the defaults (saved with the
// controls block).
int control_config_preset();
int control_config_startup_scheme();
void control_config_set_startup_scheme(int scheme);
// The custom copy of user 0's bindings.
control_bindings* control_custom_bindings();

// Activates a scheme: 2 copies the custom copy over the live table, 0, 1 and 3 apply their rows
// (0 also switches pad vibration off); above 3 nothing.
void control_config_set_preset(int scheme);
void control_preset_buttons_apply(const control_preset_button_row* rows, int count, int user);
void control_preset_axes_apply(const control_preset_axis_row* rows, int count, int user);
void control_preset_buttons_apply_to(const control_preset_button_row* rows, int count, control_bindings* table);
void control_preset_axes_apply_to(const control_preset_axis_row* rows, int count, control_bindings* table);
void control_preset_apply_to(int scheme, control_bindings* table);

void control_axis_binding_set(int user, control_axis_action action, control_binding binding0, bool invert0,
                              control_binding binding1, bool invert1);
// Sets invert0 when binding0 is bound.
void control_axis_set_invert(int user, control_axis_action action, bool flag);
// Toggles invert0 (which 0) or invert1 (which 1) of the editor's edited axis action.
void control_axis_toggle_invert(int which);

// Followers take their leaders' bindings.
void control_bindings_apply_links(control_bindings* table);

// Follow the connected pad: its layout, and its presence.
void control_config_match_pad_layout();
void control_config_check_devices();

bool control_scheme_uses_pad();
bool control_bindings_use_pad(const control_bindings* table);
// The active scheme is a pad scheme (or custom with pad bindings) whose weapon menu is on the pad.
bool control_weapon_menu_uses_pad();
// A binding of `cam_elevate` is a mouse axis.
bool control_camera_pitch_uses_mouse();
// All required actions are bound; the flags of the last check tell which (primary_attack,
// gameplay_pause, of_action, cam_rotate, cam_elevate, move, strafe).
constexpr int CONTROL_REQUIRED_COUNT = 7;
bool control_bindings_required_bound(const control_bindings* table);
const bool* control_required_flags();
// The live bindings use an input the connected pad lacks (or a code of no known family).
bool control_bindings_exceed_pad();

// ---- the binding editor ----
// Owned by the options menu: the edited actions and the captured codes, -1 when idle.
struct binding_editor_state {
  int32_t edited_button = -1;
  int32_t edited_axis = -1;
  int64_t captured_button = -1;
  int64_t captured_axis = -1;
};
binding_editor_state& binding_editor_get();

// A conflict group: its action lists of both kinds.
struct control_action_list {
  const int32_t* actions;
  int count;
};
// The first group holding the action; an empty list when none.
control_action_list control_button_group_of(control_button_action action);
control_action_list control_axis_group_of(control_axis_action action);
// The list of the other kind in the same group.
control_action_list control_axis_group_for_button(control_button_action action);
control_action_list control_button_group_for_axis(control_axis_action action);
// Unbinds, in the live table, what conflicts with the captured codes.
void control_config_clear_button_conflicts(control_action_list buttons);
void control_config_clear_axis_conflicts(control_action_list axes);
void control_config_clear_pair_conflicts(control_action_list axes);
void control_config_clear_axis_button_conflicts(control_action_list buttons);

// Derived state refreshed after every scheme change.
void control_config_refresh();
