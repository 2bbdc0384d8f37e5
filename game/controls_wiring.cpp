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

// The actions the game answers today: on foot, the weapons, cover, the context action, the held
// object, the weapon menu, the satellite view and every vehicle action ("veh_": driving, the seat's
// weapon and camera, the walker's strikes). The others wait for their parts of the game (the
// spectator and match screens, backpacks).
constexpr const char* WORKING_ACTIONS[] = {
    "move",   "strafe",  "cam_rotate", "cam_elevate", "primary_attack", "melee_attack", "jump",        "sprint",
    "crouch", "reload",  "zoom",       "cover",       "of_action",      "of_detonate",  "hold_object", "weapon_menu",
    "wm_up",  "wm_down", "wm_left",    "wm_right",    "sat_fire",       "sat_hold",     "sat_return",
};
constexpr char VEHICLE_ACTIONS[] = "veh_";

bool working(const char* name) {
  if (std::strncmp(name, VEHICLE_ACTIONS, sizeof VEHICLE_ACTIONS - 1) == 0) return true;
  for (const char* w : WORKING_ACTIONS)
    if (std::strcmp(w, name) == 0) return true;
  return false;
}

// Every bound action of the keyboard scheme whose name is (or is not) one the game answers.
void emit_bindings(app_help_emit_fn emit, bool answered) {
  static control_bindings table;
  table = control_bindings{};
  control_preset_apply_to(CONTROL_SCHEME_KEYBOARD, &table);
  for (int a = 0; a < CONTROL_BUTTON_ACTION_COUNT; ++a) {
    const char* name = control_button_action_name(a);
    const control_button_record& r = table.buttons[a];
    control_binding codes[2] = {r.binding0, r.binding1};
    if (name && working(name) == answered) emit_action(emit, name, codes, 2, false);
  }
  for (int a = 0; a < CONTROL_AXIS_ACTION_COUNT; ++a) {
    const char* name = control_axis_action_name(a);
    const control_axis_record& r = table.axes[a];
    control_binding codes[2] = {r.binding0, r.binding1};
    if (name && working(name) == answered) emit_action(emit, name, codes, 2, true);
  }
}

}  // namespace

void controls_help_lines(app_help_emit_fn emit) {
  emit_bindings(emit, true);
  emit("walk", "Z (halves the movement)");
  emit("vehicle on a pad", "right trigger throttle, left trigger brake, left stick steering, X handbrake, Y use");
}

void controls_help_other_lines(app_help_emit_fn emit) { emit_bindings(emit, false); }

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
  if (app_help_add_section("controls (keyboard and mouse)", controls_help_lines) &&
      app_help_add_section("other bindings (their parts of the game are not built yet)", controls_help_other_lines))
    return true;
  msg_set("the help has no room for the controls sections");
  return false;
}
