#pragma once
// Input actions: the keyboard, the mouse and the game pads turned into 97 named button actions and
// 14 axis actions. Every consumer asks for input by action, never by device. Each question is
// answered from the frame's snapshot (`control_state`, taken once a frame by `controls_update`) and
// the user's binding table (`control_bindings`: up to two inputs per action, plus one stick
// direction for a button action). Only local user 0 is served: any other user reads no input and
// writes nothing.

#include <cstdint>

constexpr int CONTROL_BUTTON_ACTION_COUNT = 97;
constexpr int CONTROL_AXIS_ACTION_COUNT = 14;
constexpr int CONTROL_BINDING_RECORD_COUNT = CONTROL_BUTTON_ACTION_COUNT + CONTROL_AXIS_ACTION_COUNT;

enum class control_button_action : int32_t {
  weapon_menu,
  hold_object,
  scoreboard,
  switch_class,
  respawn,
  use_backpack,
  vote_yes,
  vote_no,
  help,
  watch_next,
  watch_prev,
  watch_lock,
  watch_unlock,
  spec_next_play,
  spec_prev_play,
  spec_custom,
  spec_aquarium,
  spec_action,
  spec_player,
  spec_hud,
  primary_attack,
  melee_attack,
  jump,
  sprint,
  crouch,
  reload,
  zoom,
  cover,
  of_action,
  of_detonate,
  veh_accelerate,
  veh_brake,
  veh_handbrake,
  veh_firearm,
  veh_camera,
  veh_rear_view,
  veh_mech_melee1,
  veh_mech_melee2,
  veh_mech_melee3,
  veh_mech_melee4,
  veh_mech_charge,
  veh_tank_fire_pri,
  veh_tank_fire_sec,
  veh_action,
  veh_zoom,
  veh_change_seat,
  sat_zoom,
  sat_fire,
  sat_hold,
  sat_return,
  wm_up,
  wm_dpad_up,
  wm_down,
  wm_dpad_down,
  wm_left,
  wm_dpad_left,
  wm_right,
  wm_dpad_right,
  map,
  menu_up_no_stick,
  menu_down_no_stick,
  menu_up,
  menu_down,
  menu_left,
  action_64,
  menu_right,
  action_66,
  menu_alt_up,
  menu_alt_down,
  menu_alt_left,
  menu_alt_right,
  menu_start,
  menu_quit,
  menu_accept,
  menu_abort,
  menu_page_up,
  menu_page_down,
  menu_x,
  menu_y,
  menu_lt,
  menu_lb,
  menu_rt,
  menu_rb,
  minimap_zoom_in,
  minimap_zoom_out,
  menu_back,
  gameplay_pause,
  gps_marker,
  tooltip_resume,
  start_game,
  action_90,
  fsm_place_beacon,
  view_gamercard,
  cntrl_cfg,
  cntrl_cfg_clear,
  ctrl_cfg_invert,
  skip_modal,
};

enum class control_axis_action : int32_t {
  cam_rotate,
  cam_elevate,
  move,
  strafe,
  tank_steer,
  tank_steer_vert,
  axis_6,
  axis_7,
  veh_steer,
  veh_steer_vert,
  veh_cam_rotate,
  veh_cam_elevate,
  zoom_in_out,
  axis_13,
};

// ---- binding codes ----
// One physical input in 32 bits. The family is the top three bits; the index the low byte.
using control_binding = uint32_t;
constexpr control_binding CONTROL_UNBOUND = 0xFFFFFFFFu;
constexpr uint32_t CONTROL_FAMILY_MASK = 0xE0000000u;
constexpr uint32_t CONTROL_FAMILY_KEYBOARD = 0x40000000u;
constexpr uint32_t CONTROL_FAMILY_MOUSE = 0x20000000u;
constexpr uint32_t CONTROL_FAMILY_PAD = 0u;
// A pair of buttons of one family used as an axis: (positive << 8) + negative.
constexpr uint32_t CONTROL_PAIR_BIT = 0x10000000u;
// A stick direction: with this bit the positive direction of the axis, without it the negative.
constexpr uint32_t CONTROL_POSITIVE_BIT = 0x08000000u;

constexpr control_binding control_key(int code) { return CONTROL_FAMILY_KEYBOARD + static_cast<uint32_t>(code); }
// A mouse button in a button binding, a mouse axis (0 x, 1 y, 2 wheel) in an axis binding.
constexpr control_binding control_mouse(int index) { return CONTROL_FAMILY_MOUSE + static_cast<uint32_t>(index); }
// A pad button in a button binding, a pad axis in an axis binding.
constexpr control_binding control_pad(int index) { return CONTROL_FAMILY_PAD + static_cast<uint32_t>(index); }
constexpr control_binding control_pair(uint32_t family, int positive, int negative) {
  return family + CONTROL_PAIR_BIT + (static_cast<uint32_t>(positive) << 8) + static_cast<uint32_t>(negative);
}
constexpr control_binding control_stick(uint32_t family, int axis, bool positive) {
  return family + (positive ? CONTROL_POSITIVE_BIT : 0u) + static_cast<uint32_t>(axis);
}
constexpr uint32_t control_binding_family(control_binding b) { return b & CONTROL_FAMILY_MASK; }
constexpr int control_binding_index(control_binding b) { return static_cast<int>(b & 0xFFu); }
constexpr bool control_binding_is_pair(control_binding b) { return b != CONTROL_UNBOUND && (b & CONTROL_PAIR_BIT); }
// A pad code: bound and of neither the keyboard nor the mouse family.
constexpr bool control_binding_is_pad(control_binding b) { return b < CONTROL_FAMILY_MOUSE; }

// ---- binding table ----
struct control_button_record {
  control_binding binding0 = CONTROL_UNBOUND;
  control_binding binding1 = CONTROL_UNBOUND;
  control_binding axis_binding = CONTROL_UNBOUND;  // a stick direction that also triggers the action
};
struct control_axis_record {
  control_binding binding0 = CONTROL_UNBOUND;
  control_binding binding1 = CONTROL_UNBOUND;
  uint8_t invert0 = 0;  // 1: binding0's contribution is negated
  uint8_t invert1 = 0;
};
// Axis action i is record CONTROL_BUTTON_ACTION_COUNT + i of the one table.
struct control_bindings {
  control_button_record buttons[CONTROL_BUTTON_ACTION_COUNT];
  control_axis_record axes[CONTROL_AXIS_ACTION_COUNT];
};
// The user's live table; null for any user but 0.
control_bindings* control_bindings_get(int user);

// ---- per-frame state ----
struct control_axis_state {
  float value = 0.0f;      // -1..1, the pad's dead zone applied
  float previous = 0.0f;   // last frame's value
  float raw = 0.0f;        // without the dead zone
  int32_t repeat_dir = 0;  // -1 / +1: the device's repeat tick in that direction this frame
  uint8_t taken_pos = 0;
  uint8_t taken_neg = 0;
  uint8_t blocked = 0;
};
constexpr int CONTROL_MOUSE_AXES = 3;
constexpr int CONTROL_PAD_AXES = 16;
constexpr int CONTROL_PAD_BUTTONS = 32;
constexpr int CONTROL_MOUSE_BUTTONS = 8;
// One bit per input, indexed by the low byte of a code in the matching family.
struct control_button_set {
  uint32_t keys[8] = {};
  uint32_t pad = 0;
  uint8_t mouse = 0;
};
struct control_state {
  control_axis_state mouse_axes[CONTROL_MOUSE_AXES];
  control_axis_state pad_axes[CONTROL_PAD_AXES];
  control_button_set held, repeat, pressed;
  // All ones at the start of a frame; a cleared bit hides that button from the repeat and
  // pressed tests for the rest of the frame.
  control_button_set repeat_mask, pressed_mask;
};
// The user's state; null for any user but 0.
control_state* control_state_get(int user);
// Whether a button code's bit is set in a set (false for unbound codes).
bool control_button_set_has(const control_button_set& set, control_binding code);

// Rebuilds the state from the devices (user 0 only).
void control_state_read_input(int user);
// Every entry, set and mask becomes zero: nothing tests true and every value is 0.
void control_state_clear(int user);
// Clears both masks and takes both directions of every axis.
void control_state_consume_all(int user);
// Blocks every mouse and pad axis for the rest of the frame.
void control_state_block_axes(int user);

// ---- tests ----
// A test of one bound button code against the state.
using control_binding_test = bool (*)(const control_state& state, control_binding code);
bool control_binding_held(const control_state& state, control_binding code);
bool control_binding_repeating(const control_state& state, control_binding code);
bool control_binding_pressed(const control_state& state, control_binding code);
// The common core: applies `test` to binding0 then binding1; with `consume`, a success clears every
// bound code of the action from both masks.
bool control_action_test(int user, control_button_action action, control_binding_test test, bool consume);
bool control_action_is_down(int user, control_button_action action);
bool control_action_was_pressed(int user, control_button_action action);
bool control_action_take_press(int user, control_button_action action);
bool control_action_repeat(int user, control_button_action action);
bool control_action_take_repeat(int user, control_button_action action);
void control_action_consume(int user, control_button_action action);
bool control_action_is_consumed(int user, control_button_action action);
// The first positive strength among binding0 and binding1 (keys and mouse 1.0, pad buttons their
// analog value); ignores masks and suppression.
float control_action_get_button_value(int user, control_button_action action);
// The axis action's value in -1..1; the raw form reads the pad axes without their dead zone.
float control_action_get_value(int user, control_axis_action action);
float control_action_get_raw_value(int user, control_axis_action action);
float control_move_get_value(int user);
// The bound codes among binding0 and binding1, in order; returns their count.
int control_action_get_buttons(int user, control_button_action action, control_binding out[2]);
// The stick-direction tests of a button action's axis binding (unbound answers false).
bool control_axis_binding_is_down(control_state& state, control_binding code);
bool control_axis_binding_was_pressed(control_state& state, control_binding code);
bool control_axis_binding_take_press(control_state& state, control_binding code);
bool control_axis_binding_repeat(control_state& state, control_binding code);
bool control_axis_binding_take_repeat(control_state& state, control_binding code);
// `veh_action` while the local player rides in a vehicle seat, else `of_action`.
control_button_action control_context_action();
// A mouse axis's value for this frame's counts: the wheel's sign, or the shaped movement scaled by
// the mouse sensitivity and the frame time (floored at 0.001 s).
float control_mouse_axis_value(int axis, float counts);
// The same for a given frame time.
float control_mouse_axis_value_for(int axis, float counts, float frame_seconds);

// Stick helpers: clamps a two-axis value to the unit circle; maps the circle onto the square.
void stick_clamp_to_circle(float* x, float* y);
void stick_circle_to_square(float* x, float* y);

// Capture queries of the binding editor: a code, -1 when nothing.
int64_t control_find_pressed_binding();
int64_t control_find_held_binding();
int64_t control_find_moved_axis();

// ---- names ----
// Fills both name tables (idempotent).
void control_action_names_init();
// The action's name, null for an action without one or out of range.
const char* control_button_action_name(int action);
const char* control_axis_action_name(int action);
// The action of a name (case-insensitive), -1 when none.
int control_button_action_find(const char* name);
int control_axis_action_find(const char* name);

// ---- frame and start-up ----
// The user's mouse sensitivity (default 1.0): scales the mouse axis values.
float control_mouse_sensitivity();
void control_set_mouse_sensitivity(float sensitivity);
// True for the frame when input is blocked (the state was cleared).
bool controls_input_blocked();
// The per-frame step: polls the devices, confines the cursor, keeps the display awake, reads the
// state, and clears it while input is blocked (the platform overlay is shown or the match stalls).
void controls_update();
// Start-up: every binding unbound, scheme 0 applied and remembered, the custom copy taken, the
// names filled.
bool controls_init();

// Registers the stand-in tweak "Mouse_sensitivity" (camera's registry).
void control_frame_tweaks_register();
