/*
 * Keeps a table of pad state and answers the per-pad queries from it. Enumeration fills the
 * records and sets the pad count; each poll then reads the devices and derives crossings and
 * repeat ticks from the change since the poll before. Button and axis queries pass through a
 * lookup that checks range and connection, and give a neutral answer when it fails. Vibration and
 * the attachment tests call the platform layer directly.
 */
#include "base/gamepad.h"

#include <cmath>

#include "base/input_clock.h"
#include "base/message.h"
#include "platform/input.h"
#include "platform/window.h"

namespace {

struct pad_button {
  float value;
  float threshold;
  bool enabled;
  bool above;  // value above the threshold at the last poll
  // Set only for the poll at which the value rose over the threshold, whether or not the button is
  // enabled.
  bool crossed;
  bool repeat_tick;
  input_repeat repeat;
};

struct pad_axis {
  float value;
  float rest;
  float dead_zone;
  bool tick[2];
  input_repeat repeat[2];
};

// The info survives a lost connection, so poll_pad still knows how many controls to release.
struct pad_record {
  bool connected;
  os_pad_info info;
  pad_button buttons[GAMEPAD_BUTTON_MAX];
  pad_axis axes[GAMEPAD_AXIS_MAX];
};

pad_record g_pads[GAMEPAD_MAX];
int g_pad_count;
bool g_vibration_on = true;

constexpr const char* XINPUT_BUTTON_NAMES[16] = {
    "A", "B", "X", "Y", "LB", "RB", "LT", "RT", "DP RIGHT", "DP UP", "DP LEFT", "DP DOWN", "START", "BACK", "LS", "RS"};
constexpr const char* XINPUT_AXIS_NAMES[4] = {"LS L/R", "LS U/D", "RS L/R", "RS U/D"};
constexpr const char* OTHER_BUTTON_NAMES[GAMEPAD_BUTTON_MAX] = {
    "1",          "2",           "3",          "4",       "5",         "6",         "7",  "8",  "9",  "10",
    "Left Thumb", "Right Thumb", "Dpad right", "Dpad up", "Dpad left", "Dpad down", "13", "14", "15", "16"};
constexpr const char* OTHER_AXIS_NAMES[4] = {"RIGHT STICK U/D", "RIGHT STICK L/R", "LEFT STICK U/D", "LEFT STICK L/R"};

pad_record* connected_pad(int pad) {
  if (pad < 0 || pad >= g_pad_count || !g_pads[pad].connected) return nullptr;
  return &g_pads[pad];
}

// The limit is the device's own button count, which can be lower than the array size.
pad_button* button_of(int pad, int button) {
  pad_record* p = connected_pad(pad);
  return p && button >= 0 && button < p->info.button_count ? &p->buttons[button] : nullptr;
}

pad_axis* axis_of(int pad, int axis) {
  pad_record* p = connected_pad(pad);
  return p && axis >= 0 && axis < p->info.axis_count ? &p->axes[axis] : nullptr;
}

// Thresholds, dead zones and enabled flags set by callers are lost here, so they must be set again
// after an enumeration.
void reset_record(pad_record* p) {
  for (pad_button& b : p->buttons) b = pad_button{0.0f, GAMEPAD_DEFAULT_THRESHOLD, true, false, false, false, {}};
  for (pad_axis& a : p->axes) a = pad_axis{0.0f, 0.0f, GAMEPAD_DEFAULT_DEAD_ZONE, {}, {}};
}

void update_button(pad_button* b, float value, uint32_t now) {
  b->value = value;
  bool above = value > b->threshold;
  // Must run before `above` is overwritten. With a threshold of 0.5, the values 0.4, 0.6, 0.7 give
  // false, true, false.
  b->crossed = above && !b->above;
  b->above = above;
  // A disabled button counts as released for the repeat, while its value and crossing are still
  // tracked.
  b->repeat_tick = input_repeat_step(&b->repeat, above && b->enabled, now);
}

void update_axis(pad_axis* a, float value, uint32_t now) {
  a->value = value;
  float offset = value - a->rest;
  // Repeats use their own fixed threshold, not the dead zone, so a wide dead zone does not silence
  // them.
  a->tick[0] = input_repeat_step(&a->repeat[0], offset < -GAMEPAD_AXIS_REPEAT_THRESHOLD, now);
  a->tick[1] = input_repeat_step(&a->repeat[1], offset > GAMEPAD_AXIS_REPEAT_THRESHOLD, now);
}

void poll_pad(int index, uint32_t now) {
  pad_record& p = g_pads[index];
  float buttons[GAMEPAD_BUTTON_MAX] = {};
  float axes[GAMEPAD_AXIS_MAX] = {};
  // Rewritten at each poll, so a pad that can be read again returns in its old slot without a new
  // enumeration.
  p.connected = os_pad_read(index, buttons, GAMEPAD_BUTTON_MAX, axes, GAMEPAD_AXIS_MAX);
  // A pad that went away reads as all released, so nothing stays held.
  for (int b = 0; b < p.info.button_count; ++b) update_button(&p.buttons[b], buttons[b], now);
  for (int a = 0; a < p.info.axis_count; ++a) update_axis(&p.axes[a], axes[a], now);
}

}  // namespace

void gamepad_poll_all() {
  // One time for all pads keeps their repeats in step.
  uint32_t now = input_time_ms();
  for (int i = 0; i < g_pad_count; ++i) poll_pad(i, now);
}

float gamepad_button_value(int pad, int button) {
  pad_button* b = button_of(pad, button);
  return b && b->enabled ? b->value : 0.0f;
}

bool gamepad_button_held(int pad, int button) {
  pad_button* b = button_of(pad, button);
  // Compares the value afresh, so a new threshold acts at once; the crossing flag waits for the
  // next poll.
  return b && b->enabled && b->value > b->threshold;
}

bool gamepad_button_pressed(int pad, int button) {
  pad_button* b = button_of(pad, button);
  return b && b->enabled && b->crossed;
}

bool gamepad_button_crossed(int pad, int button) {
  pad_button* b = button_of(pad, button);
  return b && b->crossed;
}

bool gamepad_button_repeat(int pad, int button) {
  pad_button* b = button_of(pad, button);
  return b && b->enabled && b->repeat_tick;
}

float gamepad_button_threshold(int pad, int button) {
  pad_button* b = button_of(pad, button);
  return b ? b->threshold : GAMEPAD_DEFAULT_THRESHOLD;
}

void gamepad_set_button_threshold(int pad, int button, float threshold) {
  pad_button* b = button_of(pad, button);
  // Values out of range, NaN included, leave the threshold as it was.
  if (b && threshold >= 0.0f && threshold <= 1.0f) b->threshold = threshold;
}

void gamepad_set_button_enabled(int pad, int button, bool enabled) {
  pad_button* b = button_of(pad, button);
  if (b) b->enabled = enabled;
}

float gamepad_axis_value(int pad, int axis) {
  pad_axis* a = axis_of(pad, axis);
  if (!a) return 0.0f;
  float offset = a->value - a->rest;
  float size = std::fabs(offset);
  if (size <= a->dead_zone) return 0.0f;
  // Stretches the travel beyond the dead zone back to 0..1, so the output starts from 0 instead of
  // jumping. With a dead zone of 0.24 and a rest of 0, a value of 0.62 gives 0.38 / 0.76 = 0.5.
  float scaled = (size - a->dead_zone) / (1.0f - a->dead_zone);
  if (scaled > 1.0f) scaled = 1.0f;
  return offset < 0.0f ? -scaled : scaled;
}

float gamepad_axis_raw_value(int pad, int axis) {
  pad_axis* a = axis_of(pad, axis);
  return a ? a->value : 0.0f;
}

bool gamepad_axis_moved(int pad, int axis, float threshold) {
  pad_axis* a = axis_of(pad, axis);
  // Raw travel from rest; the dead zone plays no part.
  return a && std::fabs(a->value - a->rest) >= threshold;
}

bool gamepad_axis_repeat_tick(int pad, int axis, int direction) {
  pad_axis* a = axis_of(pad, axis);
  return a && (direction == 0 || direction == 1) && a->tick[direction];
}

void gamepad_set_axis_dead_zone(int pad, int axis, float dead_zone) {
  pad_axis* a = axis_of(pad, axis);
  // A dead zone of 1 is refused because gamepad_axis_value divides by one minus it.
  if (a && dead_zone >= 0.0f && dead_zone < 1.0f) a->dead_zone = dead_zone;
}

int gamepad_button_count(int pad) {
  pad_record* p = connected_pad(pad);
  return p ? p->info.button_count : 0;
}

int gamepad_axis_count(int pad) {
  pad_record* p = connected_pad(pad);
  return p ? p->info.axis_count : 0;
}

const char* gamepad_button_name(int pad, int button) {
  // An enumerated pad uses its own layout even while disconnected; for other numbers the first
  // pad's layout decides.
  bool xinput = pad >= 0 && pad < g_pad_count ? g_pads[pad].info.controller : gamepad_uses_xinput_layout();
  if (xinput) return button >= 0 && button < 16 ? XINPUT_BUTTON_NAMES[button] : "";
  return button >= 0 && button < GAMEPAD_BUTTON_MAX ? OTHER_BUTTON_NAMES[button] : "";
}

const char* gamepad_axis_name(int pad, int axis) {
  bool xinput = pad >= 0 && pad < g_pad_count ? g_pads[pad].info.controller : gamepad_uses_xinput_layout();
  if (axis < 0 || axis >= 4) return "";
  return xinput ? XINPUT_AXIS_NAMES[axis] : OTHER_AXIS_NAMES[axis];
}

uint16_t gamepad_vendor_id(int pad) { return pad >= 0 && pad < g_pad_count ? g_pads[pad].info.vendor : 0; }

uint16_t gamepad_product_id(int pad) { return pad >= 0 && pad < g_pad_count ? g_pads[pad].info.product : 0; }

void gamepad_set_vibration(int pad, float left, float right) {
  if (!g_vibration_on || !connected_pad(pad)) return;
  os_pad_rumble(pad, left, right);
}

void gamepad_enable_vibration(bool on) {
  if (!on) {
    // Goes to the platform directly and covers disconnected pads too. Switching on again does not
    // bring earlier motor speeds back.
    for (int i = 0; i < g_pad_count; ++i) os_pad_rumble(i, 0.0f, 0.0f);
  }
  g_vibration_on = on;
}

bool gamepad_vibration_enabled() { return g_vibration_on; }

bool gamepad_uses_xinput_layout() { return g_pad_count > 0 && g_pads[0].info.controller; }

bool gamepad_any() { return g_pad_count > 0; }

// Asks the platform now instead of using the result of the last poll.
bool gamepad_is_connected(int pad) { return pad >= 0 && pad < g_pad_count && os_pad_attached(pad); }

bool pad_attached() {
  for (int i = 0; i < g_pad_count; ++i) {
    if (g_pads[i].connected && os_pad_attached(i)) return true;
  }
  return false;
}

bool gamepad_scan() {
  // With pads already enumerated this returns false without looking for new ones, so true means
  // pads were just found.
  if (g_pad_count > 0) return false;
  return pads_enumerate() > 0;
}

int pads_enumerate() {
  gamepad_release_all();
  if (!os_pads_start()) {
    msg_set("Game pads unavailable: %s", os_last_error());
    return 0;
  }
  int count = os_pads_open_all();
  // Pads beyond the table's size get no record.
  if (count > GAMEPAD_MAX) count = GAMEPAD_MAX;
  for (int i = 0; i < count; ++i) {
    pad_record& p = g_pads[i];
    reset_record(&p);
    // A pad whose info cannot be read keeps its slot and number but starts as disconnected.
    p.connected = os_pad_info_get(i, &p.info);
  }
  g_pad_count = count;
  return count;
}

void gamepad_release_all() {
  os_pads_close_all();
  // Clears the whole table, not just the counted slots. The vibration switch is kept.
  for (pad_record& p : g_pads) p = pad_record{};
  g_pad_count = 0;
}

int gamepad_count() { return g_pad_count; }
