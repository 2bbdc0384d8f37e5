#include "game/controls_wiring.h"

#include <cstdio>
#include <cstring>

#include "app/frame.h"
#include "app/input_script.h"
#include "app/profile.h"
#include "app/startup.h"
#include "base/gamepad.h"
#include "base/message.h"
#include "base/mouse.h"
#include "camera/controls/binding_prompts.h"
#include "camera/controls/control_actions.h"
#include "camera/controls/control_config.h"
#include "camera/controls/control_presets.h"
#include "camera/player_controls.h"
#include "ui/input_tags.h"

namespace {

// The pads are enumerated once the window exists; none is no failure. An input script's pad is
// plugged in first (a refused script ends the run at the level start, where it would be replayed).
bool input_devices_step() {
  if (!input_script_prepare()) debug_printf("zvk: %s\n", thread_scratch_text());
  if (!gamepad_scan() && gamepad_count() == 0 && thread_scratch_text()[0])
    debug_printf("zvk: %s\n", thread_scratch_text());
  // The cursor is hidden and held in the window while it has the focus.
  mouse_set_clip(true);
  return true;
}

bool controls_step() { return controls_init(); }

// The bindings follow the pads found at start-up.
bool control_bindings_step() {
  control_config_check_devices();
  return true;
}

// Releasing the focus lets the cursor go; regaining it takes it back.
void input_capture(bool captured) { mouse_set_clip(captured); }

// The first binding of `code` in words ("W/S", "mouse left"); empty when unbound.
void describe_first(control_binding code, bool axis, char* out, size_t size) {
  out[0] = 0;
  if (code != CONTROL_UNBOUND) control_binding_describe(code, axis, out, size);
}

void emit_action(app_help_emit_fn emit, const char* name, const control_binding* codes, int count, bool axis) {
  char text[96] = "";
  int used = 0;
  for (int i = 0; i < count; ++i) {
    if (codes[i] == CONTROL_UNBOUND) continue;
    char one[40];
    control_binding_describe(codes[i], axis, one, sizeof one);
    used += snprintf(text + used, sizeof text - static_cast<size_t>(used), "%s%s", used ? ", " : "", one);
    if (used >= static_cast<int>(sizeof text)) break;
  }
  if (text[0]) emit(name, text);
}

}  // namespace

namespace {

using ba = control_button_action;
using aa = control_axis_action;

// One line of the controls: a heading (no action), a button or an axis of the keyboard scheme with
// what it does, or a line of its own text.
struct help_row {
  const char* label;
  int button = -1;
  int axis = -1;
  const char* note = nullptr;  // after the key, in brackets; alone when the row has no action
};
constexpr help_row heading(const char* label) { return {label, -1, -1, ""}; }
constexpr help_row button(const char* label, ba action, const char* note = nullptr) {
  return {label, static_cast<int>(action), -1, note};
}
constexpr help_row axis(const char* label, aa action, const char* note = nullptr) {
  return {label, -1, static_cast<int>(action), note};
}
constexpr help_row text(const char* label, const char* line) { return {label, -1, -1, line}; }

// The controls in the order a player needs them: moving and looking, then fighting, then the
// vehicles, the walker and the satellite view. Within a heading no key serves two rows.
constexpr help_row HELP_ROWS[] = {
    heading("on foot"),
    axis("  move forward, back", aa::move),
    axis("  step right, left", aa::strafe),
    axis("  turn", aa::cam_rotate),
    axis("  look up, down", aa::cam_elevate),
    text("  walk", "Z (held: half speed)"),
    button("  sprint", ba::sprint, "held"),
    button("  jump", ba::jump),
    button("  crouch", ba::crouch),
    button("  use, get in a vehicle", ba::of_action),
    button("  take cover", ba::cover, "by a wall or a car"),
    button("  fire", ba::primary_attack),
    button("  melee", ba::melee_attack),
    button("  aim (zoom)", ba::zoom),
    button("  reload", ba::reload),
    button("  detonate charges", ba::of_detonate),
    button("  weapon menu", ba::weapon_menu, "held"),
    button("  weapon slot 1", ba::wm_down),
    button("  weapon slot 2", ba::wm_left),
    button("  weapon slot 3", ba::wm_up),
    button("  weapon slot 4", ba::wm_right),
    heading("in a vehicle"),
    button("  accelerate", ba::veh_accelerate),
    button("  brake, reverse", ba::veh_brake),
    axis("  steer right, left", aa::veh_steer),
    button("  handbrake", ba::veh_handbrake),
    button("  fire", ba::veh_firearm),
    button("  change seat", ba::veh_change_seat),
    axis("  look around", aa::veh_cam_rotate),
    button("  camera", ba::veh_camera),
    button("  look behind", ba::veh_rear_view),
    button("  get out", ba::veh_action),
    text("  on a pad", "right trigger throttle, left trigger brake, left stick steering, X handbrake, Y use"),
    heading("in a tank"),
    button("  main gun", ba::veh_tank_fire_pri),
    button("  second gun", ba::veh_tank_fire_sec),
    heading("in a walker"),
    button("  strike 1", ba::veh_mech_melee1),
    button("  strike 2", ba::veh_mech_melee2),
    button("  strike 3", ba::veh_mech_melee3),
    button("  strike 4", ba::veh_mech_melee4),
    button("  charge", ba::veh_mech_charge),
    heading("in the satellite view"),
    button("  fire", ba::sat_fire),
    button("  hold the beam", ba::sat_hold),
    button("  back to the player", ba::sat_return),
};

// The actions the game answers today: those the rows above name (the vehicle rows besides). The
// others wait for their parts of the game (the spectator and match screens, backpacks).
constexpr char VEHICLE_ACTIONS[] = "veh_";

bool working(const char* name) {
  if (std::strncmp(name, VEHICLE_ACTIONS, sizeof VEHICLE_ACTIONS - 1) == 0) return true;
  for (const help_row& row : HELP_ROWS) {
    const char* action = row.button >= 0 ? control_button_action_name(row.button)
                         : row.axis >= 0 ? control_axis_action_name(row.axis)
                                         : nullptr;
    if (action && std::strcmp(action, name) == 0) return true;
  }
  return false;
}

const control_bindings& keyboard_bindings() {
  static control_bindings table;
  table = control_bindings{};
  control_preset_apply_to(CONTROL_SCHEME_KEYBOARD, &table);
  return table;
}

// Every bound action of the keyboard scheme that the game does not answer yet.
void emit_other_bindings(app_help_emit_fn emit) {
  const control_bindings& table = keyboard_bindings();
  for (int a = 0; a < CONTROL_BUTTON_ACTION_COUNT; ++a) {
    const char* name = control_button_action_name(a);
    const control_button_record& r = table.buttons[a];
    control_binding codes[2] = {r.binding0, r.binding1};
    if (name && !working(name)) emit_action(emit, name, codes, 2, false);
  }
  for (int a = 0; a < CONTROL_AXIS_ACTION_COUNT; ++a) {
    const char* name = control_axis_action_name(a);
    const control_axis_record& r = table.axes[a];
    control_binding codes[2] = {r.binding0, r.binding1};
    if (name && !working(name)) emit_action(emit, name, codes, 2, true);
  }
}

}  // namespace

void controls_help_lines(app_help_emit_fn emit) {
  const control_bindings& table = keyboard_bindings();
  for (const help_row& row : HELP_ROWS) {
    char key[48] = "", line[112];
    if (row.button >= 0) describe_first(table.buttons[row.button].binding0, false, key, sizeof key);
    if (row.axis >= 0) describe_first(table.axes[row.axis].binding0, true, key, sizeof key);
    if (row.button < 0 && row.axis < 0) {
      emit(row.label, row.note);
      continue;
    }
    if (!key[0]) continue;
    if (row.note)
      snprintf(line, sizeof line, "%s (%s)", key, row.note);
    else
      snprintf(line, sizeof line, "%s", key);
    emit(row.label, line);
  }
}

void controls_help_other_lines(app_help_emit_fn emit) { emit_other_bindings(emit); }

bool controls_wiring_install() {
  frame_hooks& frame = frame_hooks_get();
  frame.controls_update = controls_update;
  frame.controller_reset = player_controls_frame_end;
  frame.input_capture = input_capture;
  ui_prompt_hooks_get().binding_image = control_ui_binding_image;
  profile_set_options_reset(control_options_reset);
  return startup_hook_replace(STARTUP_FIRST_INIT, "input devices", input_devices_step) &&
         startup_hook_replace(STARTUP_FIRST_INIT, "controls", controls_step) &&
         startup_hook_replace(STARTUP_FIRST_INIT, "control bindings", control_bindings_step);
}

bool controls_help_register() {
  if (app_help_add_section("controls (keyboard and mouse)", controls_help_lines, app_help_place::first) &&
      app_help_add_section("other bindings (their parts of the game are not built yet)", controls_help_other_lines,
                           app_help_place::last))
    return true;
  msg_set("the help has no room for the controls sections");
  return false;
}
