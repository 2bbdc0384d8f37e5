/*
 * Answers questions about named actions by finding the action's record in the binding table and
 * testing its codes against a stored snapshot of the input. Buttons are bits in the held, repeat
 * and pressed sets, and consumers hide the last two through masks; stick directions carry taken
 * flags in their axis entries instead. The table and the snapshot are globals handed out by
 * pointer, so code that rebinds or refreshes them works on the very objects tested here. The
 * snapshot must be refreshed before a frame's first question, and whatever one caller takes is
 * gone for later callers.
 */
#include "camera/controls/control_actions.h"

#include <cmath>
#include <initializer_list>

#include "base/frame_timer.h"
#include "base/gamepad.h"
#include "base/keyboard.h"
#include "base/mouse.h"

namespace {

// A stick direction counts as pushed beyond this value.
constexpr float STICK_PRESS = 0.6f;

control_bindings g_bindings;
// A fresh state has zero masks, so no button tests as pressed or repeating until the masks have
// been set to ones.
control_state g_state;

bool button_bit(const control_button_set& set, control_binding code) {
  if (code == CONTROL_UNBOUND) return false;
  int index = control_binding_index(code);
  switch (control_binding_family(code)) {
    // The upper bits of the index choose the word and the lower five the bit: key 0xCB (203) is
    // bit 11 of word 6. Eight words cover all 256 values of the low byte, so keys need no range
    // check, while the mouse and pad sets do.
    case CONTROL_FAMILY_KEYBOARD: return (set.keys[index >> 5] >> (index & 31)) & 1u;
    case CONTROL_FAMILY_MOUSE: return index < CONTROL_MOUSE_BUTTONS && ((set.mouse >> index) & 1u);
    default: return index < CONTROL_PAD_BUTTONS && ((set.pad >> index) & 1u);
  }
}

void clear_bit(control_button_set& set, control_binding code) {
  if (code == CONTROL_UNBOUND) return;
  int index = control_binding_index(code);
  switch (control_binding_family(code)) {
    case CONTROL_FAMILY_KEYBOARD: set.keys[index >> 5] &= ~(1u << (index & 31)); break;
    case CONTROL_FAMILY_MOUSE:
      // The cast is needed because the bitwise operators widen the 8-bit mask to int.
      if (index < CONTROL_MOUSE_BUTTONS) set.mouse = static_cast<uint8_t>(set.mouse & ~(1u << index));
      break;
    default:
      if (index < CONTROL_PAD_BUTTONS) set.pad &= ~(1u << index);
      break;
  }
}

const control_button_record* button_record(int user, control_button_action action) {
  int a = static_cast<int>(action);
  // The shared gate for button actions: a wrong user or an action outside the table gives null,
  // which every caller must test before use.
  if (user != 0 || a < 0 || a >= CONTROL_BUTTON_ACTION_COUNT) return nullptr;
  return &g_bindings.buttons[a];
}

const control_axis_record* axis_record(int user, control_axis_action action) {
  int a = static_cast<int>(action);
  if (user != 0 || a < 0 || a >= CONTROL_AXIS_ACTION_COUNT) return nullptr;
  return &g_bindings.axes[a];
}

// The axis entry a stick code or an axis code names; null when out of range.
control_axis_state* axis_entry(control_state& state, control_binding code) {
  if (code == CONTROL_UNBOUND) return nullptr;
  // The direction bit lies outside the low byte, so both directions of a stick reach the same
  // entry: 0x08000001 and 0x00000001 both name pad axis 1.
  int index = control_binding_index(code);
  if (control_binding_family(code) == CONTROL_FAMILY_MOUSE)
    return index < CONTROL_MOUSE_AXES ? &state.mouse_axes[index] : nullptr;
  return index < CONTROL_PAD_AXES ? &state.pad_axes[index] : nullptr;
}

bool positive(control_binding code) { return (code & CONTROL_POSITIVE_BIT) != 0; }

// The held set and the action's stick direction are not touched, so a consumed button still tests
// as held.
void clear_from_masks(control_state& state, const control_button_record& r) {
  for (control_binding code : {r.binding0, r.binding1}) {
    clear_bit(state.repeat_mask, code);
    clear_bit(state.pressed_mask, code);
  }
}

// One side of a button pair: that button's code in the pair's family.
control_binding pair_half(control_binding pair, bool first) {
  uint32_t family = control_binding_family(pair);
  uint32_t index = first ? (pair >> 8) & 0xFFu : pair & 0xFFu;
  // The pair bit is not carried over, which makes the result a plain button code for the bit
  // tests.
  return family + index;
}

float pair_contribution(const control_state& state, control_binding pair) {
  // The halves are read through the repeat mask, so a key consumed as a button also stops moving
  // the axis. With both halves on, the result is 1 - 1 = 0.
  auto on = [&](control_binding half) { return control_binding_repeating(state, half) ? 1.0f : 0.0f; };
  return on(pair_half(pair, true)) - on(pair_half(pair, false));
}

float binding_contribution(control_state& state, control_binding code, bool raw) {
  if (control_binding_is_pair(code)) return pair_contribution(state, code);
  const control_axis_state* entry = axis_entry(state, code);
  // Blocking silences sticks and mouse movement here; button pairs have already returned above and
  // keep working.
  if (!entry || entry->blocked) return 0.0f;
  return raw ? entry->raw : entry->value;
}

float axis_value(int user, control_axis_action action, bool raw) {
  const control_axis_record* r = axis_record(user, action);
  if (!r) return 0.0f;
  float sum = 0.0f;
  if (r->binding0 != CONTROL_UNBOUND) {
    float v = binding_contribution(g_state, r->binding0, raw);
    // Inversion applies to each binding before the sum, so one input of an action can be reversed
    // without affecting the other.
    sum += r->invert0 ? -v : v;
  }
  if (r->binding1 != CONTROL_UNBOUND) {
    float v = binding_contribution(g_state, r->binding1, raw);
    sum += r->invert1 ? -v : v;
  }
  // Two bindings may add up past the range: a key pair at 1 and a stick at 0.5 give 1.5, returned
  // as 1.
  return std::fmax(-1.0f, std::fmin(1.0f, sum));
}

}  // namespace

control_bindings* control_bindings_get(int user) { return user == 0 ? &g_bindings : nullptr; }
control_state* control_state_get(int user) { return user == 0 ? &g_state : nullptr; }

bool control_button_set_has(const control_button_set& set, control_binding code) { return button_bit(set, code); }

void control_state_clear(int user) {
  // The masks become zero as well, so pressed and repeat tests stay false until the state is
  // rebuilt. The bindings are kept.
  if (user == 0) g_state = control_state{};
}

void control_state_consume_all(int user) {
  if (user != 0) return;
  // Only the masks are emptied, so held tests still see the buttons and the axis values remain
  // readable.
  g_state.repeat_mask = control_button_set{};
  g_state.pressed_mask = control_button_set{};
  for (control_axis_state& a : g_state.mouse_axes) a.taken_pos = a.taken_neg = 1;
  for (control_axis_state& a : g_state.pad_axes) a.taken_pos = a.taken_neg = 1;
}

void control_state_block_axes(int user) {
  if (user != 0) return;
  // The flag is read when axis values are summed; the stick-direction tests for button actions do
  // not look at it.
  for (control_axis_state& a : g_state.mouse_axes) a.blocked = 1;
  for (control_axis_state& a : g_state.pad_axes) a.blocked = 1;
}

bool control_binding_held(const control_state& state, control_binding code) { return button_bit(state.held, code); }

bool control_binding_repeating(const control_state& state, control_binding code) {
  return button_bit(state.repeat, code) && button_bit(state.repeat_mask, code);
}

bool control_binding_pressed(const control_state& state, control_binding code) {
  return button_bit(state.pressed, code) && button_bit(state.pressed_mask, code);
}

bool control_action_test(int user, control_button_action action, control_binding_test test, bool consume) {
  const control_button_record* r = button_record(user, action);
  if (!r || !test) return false;
  bool hit = false;
  // binding0 is tried first and the first hit ends the search. Unbound slots are skipped here, so
  // a test function is never given one.
  for (control_binding code : {r->binding0, r->binding1}) {
    if (code != CONTROL_UNBOUND && test(g_state, code)) {
      hit = true;
      break;
    }
  }
  // Every bound code of the action leaves both masks, not only the one that fired.
  if (hit && consume) clear_from_masks(g_state, *r);
  return hit;
}

bool control_axis_binding_is_down(control_state& state, control_binding code) {
  const control_axis_state* a = axis_entry(state, code);
  if (!a) return false;
  // The comparison is strict, so a value of exactly 0.6 is not down. Each direction has its own
  // taken flag, and taking one leaves the other usable.
  return positive(code) ? !a->taken_pos && a->value > STICK_PRESS : !a->taken_neg && a->value < -STICK_PRESS;
}

bool control_axis_binding_was_pressed(control_state& state, control_binding code) {
  const control_axis_state* a = axis_entry(state, code);
  if (!a || !control_axis_binding_is_down(state, code)) return false;
  // A press is the crossing of the threshold: 0.5 last frame and 0.7 now counts, while 0.7 in both
  // frames does not.
  return positive(code) ? a->previous <= STICK_PRESS : a->previous >= -STICK_PRESS;
}

bool control_axis_binding_take_press(control_state& state, control_binding code) {
  if (!control_axis_binding_was_pressed(state, code)) return false;
  // The entry cannot be null, since the test above has already found it. Setting the flag also
  // makes the direction read as not down, unlike a taken button, which stays held.
  control_axis_state* a = axis_entry(state, code);
  (positive(code) ? a->taken_pos : a->taken_neg) = 1;
  return true;
}

bool control_axis_binding_repeat(control_state& state, control_binding code) {
  const control_axis_state* a = axis_entry(state, code);
  if (!a) return false;
  return positive(code) ? a->repeat_dir > 0 : a->repeat_dir < 0;
}

bool control_axis_binding_take_repeat(control_state& state, control_binding code) {
  if (!control_axis_binding_repeat(state, code)) return false;
  // Zero stands for no repeat in either direction, so a second caller finds nothing to take. The
  // entry exists because the test above succeeded.
  axis_entry(state, code)->repeat_dir = 0;
  return true;
}

bool control_action_is_down(int user, control_button_action action) {
  if (control_action_test(user, action, control_binding_held, false)) return true;
  const control_button_record* r = button_record(user, action);
  // The stick direction is tried after the buttons. An unbound one has no axis entry and answers
  // false, so it needs no check of its own.
  return r && control_axis_binding_is_down(g_state, r->axis_binding);
}

bool control_action_was_pressed(int user, control_button_action action) {
  if (control_action_test(user, action, control_binding_pressed, false)) return true;
  const control_button_record* r = button_record(user, action);
  return r && control_axis_binding_was_pressed(g_state, r->axis_binding);
}

bool control_action_take_press(int user, control_button_action action) {
  // A button hit returns before the stick is looked at, so a stick press in the same frame is left
  // untaken.
  if (control_action_test(user, action, control_binding_pressed, true)) return true;
  const control_button_record* r = button_record(user, action);
  return r && control_axis_binding_take_press(g_state, r->axis_binding);
}

bool control_action_repeat(int user, control_button_action action) {
  if (control_action_test(user, action, control_binding_repeating, false)) return true;
  const control_button_record* r = button_record(user, action);
  return r && control_axis_binding_repeat(g_state, r->axis_binding);
}

bool control_action_take_repeat(int user, control_button_action action) {
  if (control_action_test(user, action, control_binding_repeating, true)) return true;
  const control_button_record* r = button_record(user, action);
  return r && control_axis_binding_take_repeat(g_state, r->axis_binding);
}

void control_action_consume(int user, control_button_action action) {
  // Works whether or not a button is down, and hides the bound buttons from other actions that
  // share them.
  if (const control_button_record* r = button_record(user, action)) clear_from_masks(g_state, *r);
}

bool control_action_is_consumed(int user, control_button_action action) {
  const control_button_record* r = button_record(user, action);
  if (!r) return false;
  int bound = 0;
  for (control_binding code : {r->binding0, r->binding1}) {
    if (code == CONTROL_UNBOUND) continue;
    ++bound;
    // A single bound code still visible in the repeat mask is enough to answer no. The pressed
    // mask is not consulted.
    if (button_bit(g_state.repeat_mask, code)) return false;
  }
  // An action with no button bound, including one triggered only by a stick, never counts as
  // consumed.
  return bound > 0;
}

float control_action_get_button_value(int user, control_button_action action) {
  const control_button_record* r = button_record(user, action);
  // The values below come straight from the devices and not from the snapshot, so clearing the
  // state would not silence them; the blocked check has to be made here.
  if (!r || controls_input_blocked()) return 0.0f;
  for (control_binding code : {r->binding0, r->binding1}) {
    if (code == CONTROL_UNBOUND) continue;
    int index = control_binding_index(code);
    float v = 0.0f;
    switch (control_binding_family(code)) {
      case CONTROL_FAMILY_KEYBOARD: v = key_get_state(index, nullptr) ? 1.0f : 0.0f; break;
      case CONTROL_FAMILY_MOUSE: v = mouse_button_held(index) ? 1.0f : 0.0f; break;
      default: v = gamepad_button_value(0, index); break;
    }
    // The first positive value wins, not the largest: binding0 at 0.2 is returned even if binding1
    // is at 1.0.
    if (v > 0.0f) return v;
  }
  return 0.0f;
}

float control_action_get_value(int user, control_axis_action action) { return axis_value(user, action, false); }
float control_action_get_raw_value(int user, control_axis_action action) { return axis_value(user, action, true); }
float control_move_get_value(int user) { return control_action_get_value(user, control_axis_action::move); }

int control_action_get_buttons(int user, control_button_action action, control_binding out[2]) {
  const control_button_record* r = button_record(user, action);
  if (!r || !out) return 0;
  int count = 0;
  for (control_binding code : {r->binding0, r->binding1})
    if (code != CONTROL_UNBOUND) out[count++] = code;
  return count;
}

float control_mouse_axis_value(int axis, float counts) {
  return control_mouse_axis_value_for(axis, counts, frame_timer_get().frame_seconds);
}

float control_mouse_axis_value_for(int axis, float counts, float frame_seconds) {
  // The wheel ignores sensitivity and frame time: 3 counts and 1 count both give 1.
  if (axis == 2) return counts > 0.0f ? 1.0f : counts < 0.0f ? -1.0f : 0.0f;
  // The y axis is flipped, so 10 counts are treated as -10 from here on.
  if (axis == 1) counts = -counts;
  // A frame time of 0 (or less, or not a number) counts as a millisecond.
  float seconds = frame_seconds > 0.001f ? frame_seconds : 0.001f;
  // Scaling by the frame time makes the value follow speed and not counts per frame. At
  // sensitivity 1, 10 counts in 0.033 s and 5 counts in 0.0165 s both give 0.9.
  float v = counts * control_mouse_sensitivity() * 0.09f * (0.033f / seconds);
  // The square root lifts small movements, 0.25 becoming 0.5; it is taken of the magnitude and the
  // sign is put back, as a negative root would not be a number.
  float shaped = std::copysign(std::sqrt(std::fabs(v)), v);
  // Must come before the clamp, because fmin ignores a value that is not a number and would turn
  // it into full deflection.
  if (!std::isfinite(shaped)) return 0.0f;
  return std::fmax(-1.0f, std::fmin(1.0f, shaped));
}

void stick_clamp_to_circle(float* x, float* y) {
  float length = std::sqrt(*x * *x + *y * *y);
  // Only longer vectors are scaled, which keeps their direction and avoids dividing by zero at
  // rest: (3, 4) becomes (0.6, 0.8).
  if (length > 1.0f) {
    *x /= length;
    *y /= length;
  }
}

void stick_circle_to_square(float* x, float* y) {
  stick_clamp_to_circle(x, y);
  // A point on an axis is already the same on the square, and returning here keeps zero out of the
  // divisions below.
  if (*x == 0.0f || *y == 0.0f) return;
  float r = std::sqrt(*x * *x + *y * *y);
  float ax = std::fabs(*x), ay = std::fabs(*y);
  // The larger component takes the full length and the other keeps its ratio to it, so the
  // direction is unchanged: (0.6, 0.8) has length 1 and becomes (0.75, 1).
  if (ax >= ay) {
    *y = std::copysign(r * ay / ax, *y);
    *x = std::copysign(r, *x);
  } else {
    *x = std::copysign(r * ax / ay, *x);
    *y = std::copysign(r, *y);
  }
}
