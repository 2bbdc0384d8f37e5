/*
 * Gathers the mouse events posted by the window side and publishes them once a frame as button
 * edges, deltas, repeat ticks and double clicks. The post functions add to a pending record;
 * mouse_frame_update copies it into the frame's state and then empties it, so button and delta
 * queries hold steady between two updates. Cursor position and the wheel total skip that step and
 * change as soon as they are posted. The clip state is separate and reaches the window through
 * mouse_apply_clip.
 */
#include "base/mouse.h"

#include "base/input_clock.h"
#include "base/window.h"
#include "platform/window.h"

namespace {

struct mouse_button_state {
  bool held;
  bool pressed;
  bool released;
  bool repeat_tick;
  bool double_clicked;
  input_repeat repeat;
};

// What the window procedure delivered since the last frame.
struct mouse_pending {
  uint32_t pressed;
  uint32_t released;
  uint32_t double_clicked;
  int dx, dy, wheel;
};

struct mouse_state {
  mouse_button_state buttons[MOUSE_BUTTON_COUNT];
  bool button_down[MOUSE_BUTTON_COUNT];
  // Says whether last_press_ms holds a real time; without it the zeroed state would pass for a
  // press at time 0.
  bool last_press_valid[MOUSE_BUTTON_COUNT];
  uint32_t last_press_ms[MOUSE_BUTTON_COUNT];
  mouse_pending pending;
  int dx, dy, wheel;
  int x, y, wheel_total;
  bool axis_tick[MOUSE_AXIS_COUNT][2];
  input_repeat axis_repeat[MOUSE_AXIS_COUNT][2];
};

struct mouse_clip {
  bool wish;
  bool frame_confine;
  bool cursor_hidden = true;
  bool confined;
};

mouse_state g_mouse;
mouse_clip g_clip;

bool valid_button(int b) { return b >= 0 && b < MOUSE_BUTTON_COUNT; }

void update_buttons(uint32_t now) {
  for (int b = 0; b < MOUSE_BUTTON_COUNT; ++b) {
    mouse_button_state& s = g_mouse.buttons[b];
    uint32_t bit = 1u << b;
    s.pressed = g_mouse.pending.pressed & bit;
    s.released = g_mouse.pending.released & bit;
    s.double_clicked = g_mouse.pending.double_clicked & bit;
    s.held = g_mouse.button_down[b];
    // A button pressed and released between two updates has held false but pressed true; passing
    // either one lets such a short click still reach the repeat.
    s.repeat_tick = input_repeat_step(&s.repeat, s.held || s.pressed, now);
  }
}

void update_axes(uint32_t now) {
  const int moved[MOUSE_AXIS_COUNT] = {g_mouse.dx, g_mouse.dy, g_mouse.wheel};
  for (int a = 0; a < MOUSE_AXIS_COUNT; ++a) {
    // Counts are whole numbers, so with a threshold of 0.5 one count is enough: dx = -1 drives
    // direction 0, dx = 1 drives direction 1, dx = 0 neither.
    g_mouse.axis_tick[a][0] = input_repeat_step(&g_mouse.axis_repeat[a][0], moved[a] < -MOUSE_AXIS_REPEAT_COUNTS, now);
    g_mouse.axis_tick[a][1] = input_repeat_step(&g_mouse.axis_repeat[a][1], moved[a] > MOUSE_AXIS_REPEAT_COUNTS, now);
  }
}

}  // namespace

void mouse_frame_update() {
  uint32_t now = input_time_ms();
  g_mouse.dx = g_mouse.pending.dx;
  g_mouse.dy = g_mouse.pending.dy;
  g_mouse.wheel = g_mouse.pending.wheel;
  update_buttons(now);
  update_axes(now);
  // Cleared last, because update_buttons still reads the pending bits.
  g_mouse.pending = mouse_pending{};
}

void mouse_get_deltas(int* x, int* y, int* wheel) {
  if (x) *x = g_mouse.dx;
  if (y) *y = g_mouse.dy;
  if (wheel) *wheel = g_mouse.wheel;
}

void mouse_get_position(int* x, int* y, int* wheel) {
  if (x) *x = g_mouse.x;
  if (y) *y = g_mouse.y;
  if (wheel) *wheel = g_mouse.wheel_total;
}

bool mouse_button_held(int button) { return valid_button(button) && g_mouse.buttons[button].held; }
bool mouse_button_pressed(int button) { return valid_button(button) && g_mouse.buttons[button].pressed; }
bool mouse_button_released(int button) { return valid_button(button) && g_mouse.buttons[button].released; }
bool mouse_button_repeat(int button) { return valid_button(button) && g_mouse.buttons[button].repeat_tick; }
bool mouse_button_double_clicked(int button) { return valid_button(button) && g_mouse.buttons[button].double_clicked; }

bool mouse_axis_repeat_tick(int axis, int direction) {
  return axis >= 0 && axis < MOUSE_AXIS_COUNT && (direction == 0 || direction == 1) &&
         g_mouse.axis_tick[axis][direction];
}

bool mouse_has_moved() { return g_mouse.dx != 0 || g_mouse.dy != 0 || g_mouse.wheel != 0; }
bool mouse_wheel_moved() { return g_mouse.wheel != 0; }

void mouse_set_clip(bool wish) {
  g_clip.wish = wish;
  mouse_apply_clip();
}

void mouse_set_frame_confine(bool confine) {
  // An unchanged flag costs no window calls, so it can be set every frame; it stays as set until a
  // caller changes it.
  if (confine == g_clip.frame_confine) return;
  g_clip.frame_confine = confine;
  mouse_apply_clip();
}

void mouse_set_cursor_hidden(bool hidden) {
  g_clip.cursor_hidden = hidden;
  mouse_apply_clip();
}

bool mouse_is_confined() { return g_clip.confined; }

void mouse_apply_clip() {
  // Focus is sampled here and nowhere else in this code, so mouse_is_confined reports the state as
  // of the last call.
  g_clip.confined = window_is_active() && ((g_clip.wish && g_clip.cursor_hidden) || g_clip.frame_confine);
  os_window_set_grab(g_clip.confined);
  // A hidden, confined cursor reads relative movement, so looking round never stops at an edge.
  os_window_set_relative_mouse(g_clip.confined && g_clip.cursor_hidden);
  os_cursor_show(!g_clip.cursor_hidden);
}

// Drops pending events and the down state too, so a button still held reads as up until its next
// press is posted. The clip settings are kept.
void mouse_reset() { g_mouse = mouse_state{}; }

void mouse_post_move(int x, int y, int dx, int dy) {
  g_mouse.x = x;
  g_mouse.y = y;
  g_mouse.pending.dx += dx;
  g_mouse.pending.dy += dy;
}

// A press and a release within one frame set both bits, so neither is lost; two presses in a frame
// merge into one.
void mouse_post_button(int button, bool down) {
  if (!valid_button(button)) return;
  uint32_t bit = 1u << button;
  g_mouse.button_down[button] = down;
  if (!down) {
    g_mouse.pending.released |= bit;
    return;
  }
  // The unsigned difference below survives the clock's wrap: a press at 4294967290 and one at 10
  // are 16 ms apart. Presses at 0, 300 and 600 ms give one double click, at 300.
  uint32_t now = input_time_ms();
  g_mouse.pending.pressed |= bit;
  // A double click is the second press within the time; a third press starts over.
  if (g_mouse.last_press_valid[button] && now - g_mouse.last_press_ms[button] <= MOUSE_DOUBLE_CLICK_MS) {
    g_mouse.pending.double_clicked |= bit;
    g_mouse.last_press_valid[button] = false;
    return;
  }
  g_mouse.last_press_valid[button] = true;
  g_mouse.last_press_ms[button] = now;
}

void mouse_post_wheel(int steps) {
  g_mouse.pending.wheel += steps;
  g_mouse.wheel_total += steps;
}
