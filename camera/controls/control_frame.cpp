// The per-frame input step, the state's reading from the devices, the capture queries and the
// layer's start-up.
#include <cmath>

#include "app/tweak.h"
#include "base/gamepad.h"
#include "base/keyboard.h"
#include "base/mouse.h"
#include "base/window.h"
#include "camera/controls/control_actions.h"
#include "camera/controls/control_presets.h"
#include "characters/human.h"
#include "characters/human_queries.h"
#include "platform/window.h"
#include "render/core/rl_context.h"
#include "services/interface_services.h"
#include "services/multiplayer_services.h"
#include "world/object.h"

namespace {

// How far a trigger moves back from its deepest point before it releases, and on from its
// shallowest point before it presses again.
constexpr float TRIGGER_HYSTERESIS = 0.1f;
// The capture queries: a mouse axis moved by more than this many counts, a pad axis this far from
// its rest value.
constexpr int CAPTURE_MOUSE_COUNTS = 2;
constexpr float CAPTURE_PAD_AXIS = 0.2f;

// MINIMAL: the front end and menus subsystem: the options menu's mouse sensitivity; the tweak value
// stands in.
float g_mouse_sensitivity = 1.0f;
const tweak_variable TWEAKS[] = {tweak_of("Mouse_sensitivity", &g_mouse_sensitivity, TWEAK_STAND_IN)};

bool g_blocked = false;
bool g_pad_connected = false;

// A pad that comes or goes makes the scheme follow it.
void follow_pad() {
  bool connected = gamepad_is_connected(0);
  if (connected == g_pad_connected) return;
  g_pad_connected = connected;
  control_config_check_devices();
}

void set_bit(control_button_set& set, control_binding code) {
  int index = control_binding_index(code);
  switch (control_binding_family(code)) {
    case CONTROL_FAMILY_KEYBOARD: set.keys[index >> 5] |= 1u << (index & 31); break;
    case CONTROL_FAMILY_MOUSE: set.mouse = static_cast<uint8_t>(set.mouse | (1u << index)); break;
    default: set.pad |= 1u << index; break;
  }
}

void fill_masks(control_state& s) {
  for (uint32_t& w : s.repeat_mask.keys) w = ~0u;
  for (uint32_t& w : s.pressed_mask.keys) w = ~0u;
  s.repeat_mask.pad = s.pressed_mask.pad = ~0u;
  s.repeat_mask.mouse = s.pressed_mask.mouse = 0xFF;
}

// The triggers of an XInput-layout pad release when pulled back from their deepest point and
// press again when pushed on from their shallowest one.
void adapt_trigger(int button) {
  float value = gamepad_button_value(0, button);
  float threshold = gamepad_button_threshold(0, button);
  if (gamepad_button_held(0, button))
    threshold = std::fmax(threshold, value - TRIGGER_HYSTERESIS);
  else
    threshold = std::fmin(threshold, value + TRIGGER_HYSTERESIS);
  gamepad_set_button_threshold(0, button, threshold);
}

void read_pad_buttons(control_state& s) {
  int count = gamepad_button_count(0);
  if (count > CONTROL_PAD_BUTTONS) count = CONTROL_PAD_BUTTONS;
  bool xinput = gamepad_uses_xinput_layout();
  for (int b = 0; b < count; ++b) {
    control_binding code = control_pad(b);
    if (gamepad_button_held(0, b)) set_bit(s.held, code);
    if (xinput && (b == PAD_LT || b == PAD_RT)) adapt_trigger(b);
    if (gamepad_button_pressed(0, b) || gamepad_button_repeat(0, b)) set_bit(s.repeat, code);
    if (gamepad_button_pressed(0, b)) set_bit(s.pressed, code);
  }
}

int repeat_direction(bool negative, bool positive) { return positive ? 1 : negative ? -1 : 0; }

void read_pad_axes(control_state& s) {
  for (int a = 0; a < CONTROL_PAD_AXES; ++a) {
    control_axis_state& e = s.pad_axes[a];
    e.previous = e.value;
    e.value = gamepad_axis_value(0, a);
    e.raw = gamepad_axis_raw_value(0, a);
    e.repeat_dir = repeat_direction(gamepad_axis_repeat_tick(0, a, 0), gamepad_axis_repeat_tick(0, a, 1));
    e.taken_pos = e.taken_neg = e.blocked = 0;
  }
}

void read_keys_and_buttons(control_state& s) {
  for (int k = 0; k < KEY_COUNT; ++k) {
    if (!key_is_held(k)) continue;
    control_binding code = control_key(k);
    set_bit(s.held, code);
    bool went_down = false;
    if (key_get_state(k, &went_down)) set_bit(s.repeat, code);
    if (went_down) set_bit(s.pressed, code);
  }
  for (int b = 0; b < CONTROL_MOUSE_BUTTONS; ++b) {
    if (!mouse_button_held(b)) continue;
    control_binding code = control_mouse(b);
    set_bit(s.held, code);
    if (mouse_button_repeat(b)) set_bit(s.repeat, code);
    if (mouse_button_pressed(b)) set_bit(s.pressed, code);
  }
}

// Mouse movement counts only while the window is active (a run without a window reads the posted
// movement as it is).
void read_mouse_axes(control_state& s) {
  int counts[CONTROL_MOUSE_AXES] = {};
  if (window_is_active() || !window_get_hwnd()) mouse_get_deltas(&counts[0], &counts[1], &counts[2]);
  for (int a = 0; a < CONTROL_MOUSE_AXES; ++a) {
    control_axis_state& e = s.mouse_axes[a];
    e.previous = e.value;
    e.value = e.raw = control_mouse_axis_value(a, static_cast<float>(counts[a]));
    e.repeat_dir = repeat_direction(mouse_axis_repeat_tick(a, 0), mouse_axis_repeat_tick(a, 1));
    e.taken_pos = e.taken_neg = e.blocked = 0;
  }
}

// The display-mode flag of the thread's render device: a full-screen device keeps the cursor in
// the window.
bool cursor_to_confine() {
  rl_device* device = rl_context_device();
  return device && !device->windowed();
}

// Any input this frame: the capture queries probe keys, buttons and axes.
bool input_seen() {
  return control_find_pressed_binding() >= 0 || control_find_moved_axis() >= 0 || control_find_held_binding() >= 0;
}

}  // namespace

float control_mouse_sensitivity() { return g_mouse_sensitivity; }
void control_set_mouse_sensitivity(float sensitivity) { g_mouse_sensitivity = sensitivity; }

bool controls_input_blocked() { return g_blocked; }

void control_state_read_input(int user) {
  control_state* s = control_state_get(user);
  if (!s) return;
  s->held = s->repeat = s->pressed = control_button_set{};
  fill_masks(*s);
  read_pad_buttons(*s);
  read_pad_axes(*s);
  read_keys_and_buttons(*s);
  read_mouse_axes(*s);
}

void controls_update() {
  gamepad_poll_all();
  follow_pad();
  keyboard_frame_update();
  mouse_set_frame_confine(cursor_to_confine());
  mouse_frame_update();
  // The display and the system stay awake while the player uses any input.
  if (input_seen()) os_set_execution_state(OS_ES_DISPLAY_REQUIRED | OS_ES_SYSTEM_REQUIRED);
  g_blocked = input_guide_open() || multiplayer_services_get().match_stalled();
  control_state_read_input(0);
  if (g_blocked) control_state_clear(0);
}

bool controls_init() {
  control_bindings* live = control_bindings_get(0);
  for (control_button_record& r : live->buttons) r = control_button_record{};
  control_config_set_preset(CONTROL_SCHEME_KEYBOARD);
  g_pad_connected = gamepad_is_connected(0);
  control_config_set_startup_scheme(CONTROL_SCHEME_KEYBOARD);
  *control_custom_bindings() = *live;
  interface_services_get().context_key_name_refresh();
  control_action_names_init();
  return true;
}

control_button_action control_context_action() {
  human* player = human_from_handle(local_player_handle());
  return player && human_get_vehicle(player) ? control_button_action::veh_action : control_button_action::of_action;
}

int64_t control_find_pressed_binding() {
  for (int k = 0; k < KEY_COUNT; ++k)
    if (key_was_pressed(k)) return control_key(k);
  for (int b = 0; b < CONTROL_MOUSE_BUTTONS; ++b)
    if (mouse_button_released(b)) return control_mouse(b);
  int count = gamepad_button_count(0);
  for (int b = 0; b < count && b < CONTROL_PAD_BUTTONS; ++b)
    if (gamepad_button_crossed(0, b)) return control_pad(b);
  return -1;
}

int64_t control_find_held_binding() {
  for (int k = 0; k < KEY_COUNT; ++k)
    if (key_is_held(k)) return control_key(k);
  for (int b = 0; b < CONTROL_MOUSE_BUTTONS; ++b)
    if (mouse_button_held(b)) return control_mouse(b);
  int count = gamepad_button_count(0);
  for (int b = 0; b < count && b < CONTROL_PAD_BUTTONS; ++b)
    if (gamepad_button_held(0, b)) return control_pad(b);
  return -1;
}

int64_t control_find_moved_axis() {
  int counts[CONTROL_MOUSE_AXES] = {};
  mouse_get_deltas(&counts[0], &counts[1], &counts[2]);
  for (int a = 0; a < CONTROL_MOUSE_AXES; ++a)
    if (std::abs(counts[a]) > CAPTURE_MOUSE_COUNTS) return control_mouse(a);
  int count = gamepad_axis_count(0);
  for (int a = 0; a < count && a < CONTROL_PAD_AXES; ++a)
    if (gamepad_axis_moved(0, a, CAPTURE_PAD_AXIS)) return control_pad(a);
  return -1;
}

void control_frame_tweaks_register() { tweaks_register(TWEAKS); }
