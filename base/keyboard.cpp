/*
 * Turns posted key messages into key state that changes once a frame. keyboard_post only queues;
 * keyboard_frame_update clears the pressed flags and replays the queue in arrival order, updating
 * the down and pressed flags and feeding the press ring. The query functions read those flags, so
 * a new message shows only after the next update. The guide flag masks key_is_held and
 * key_was_pressed but neither key_get_state nor the ring. Nothing here locks, so calls must not
 * overlap between threads.
 */
#include "base/keyboard.h"

#include <cstdio>
#include <cstring>

#include "base/message.h"

namespace {

// Modifiers travel with the message, so the ring gets them as they were when posted, not when
// replayed.
struct key_message {
  uint8_t code;
  bool down;
  uint32_t modifiers;
};

struct keyboard_state {
  bool down[KEY_COUNT];
  bool pressed[KEY_COUNT];
  key_message queue[KEY_QUEUE_SIZE];
  int queue_count;
  uint32_t ring[KEY_RING_SIZE];
  int ring_head;
  int ring_count;
};

keyboard_state g_keyboard;
bool g_guide_open;

// Names are not unique: 0x2B and 0x56 both show a backslash, so a name cannot be turned back into
// a code.
struct key_name_row {
  uint8_t code;
  const char* name;
};

// Display names by set-1 code; extended keys carry 128 more.
constexpr key_name_row KEY_NAMES[] = {
    {0x01, "Esc"},        {0x02, "1"},
    {0x03, "2"},          {0x04, "3"},
    {0x05, "4"},          {0x06, "5"},
    {0x07, "6"},          {0x08, "7"},
    {0x09, "8"},          {0x0A, "9"},
    {0x0B, "0"},          {0x0C, "-"},
    {0x0D, "="},          {0x0E, "Backspace"},
    {0x0F, "Tab"},        {0x10, "Q"},
    {0x11, "W"},          {0x12, "E"},
    {0x13, "R"},          {0x14, "T"},
    {0x15, "Y"},          {0x16, "U"},
    {0x17, "I"},          {0x18, "O"},
    {0x19, "P"},          {0x1A, "["},
    {0x1B, "]"},          {0x1C, "Enter"},
    {0x1D, "L Ctrl"},     {0x1E, "A"},
    {0x1F, "S"},          {0x20, "D"},
    {0x21, "F"},          {0x22, "G"},
    {0x23, "H"},          {0x24, "J"},
    {0x25, "K"},          {0x26, "L"},
    {0x27, ";"},          {0x28, "'"},
    {0x29, "`"},          {0x2A, "L Shift"},
    {0x2B, "\\"},         {0x2C, "Z"},
    {0x2D, "X"},          {0x2E, "C"},
    {0x2F, "V"},          {0x30, "B"},
    {0x31, "N"},          {0x32, "M"},
    {0x33, ","},          {0x34, "."},
    {0x35, "/"},          {0x36, "R Shift"},
    {0x37, "Num *"},      {0x38, "L Alt"},
    {0x39, "Spacebar"},   {0x3A, "Caps Lock"},
    {0x3B, "F1"},         {0x3C, "F2"},
    {0x3D, "F3"},         {0x3E, "F4"},
    {0x3F, "F5"},         {0x40, "F6"},
    {0x41, "F7"},         {0x42, "F8"},
    {0x43, "F9"},         {0x44, "F10"},
    {0x45, "Num Lock"},   {0x46, "Scroll Lock"},
    {0x47, "Num 7"},      {0x48, "Num 8"},
    {0x49, "Num 9"},      {0x4A, "Num -"},
    {0x4B, "Num 4"},      {0x4C, "Num 5"},
    {0x4D, "Num 6"},      {0x4E, "Num +"},
    {0x4F, "Num 1"},      {0x50, "Num 2"},
    {0x51, "Num 3"},      {0x52, "Num 0"},
    {0x53, "Num ."},      {0x56, "\\"},
    {0x57, "F11"},        {0x58, "F12"},
    {0x59, "Num ="},      {0x64, "F13"},
    {0x65, "F14"},        {0x66, "F15"},
    {0x67, "F16"},        {0x68, "F17"},
    {0x69, "F18"},        {0x6A, "F19"},
    {0x6B, "F20"},        {0x6C, "F21"},
    {0x6D, "F22"},        {0x6E, "F23"},
    {0x70, "Kana"},       {0x73, "Ro"},
    {0x76, "F24"},        {0x79, "Convert"},
    {0x7B, "No Convert"}, {0x7D, "Yen"},
    {0x7E, "Num ,"},      {0x90, "Prev Track"},
    {0x99, "Next Track"}, {0x9C, "Num Enter"},
    {0x9D, "R Ctrl"},     {0xA0, "Mute"},
    {0xA1, "Calculator"}, {0xA2, "Play"},
    {0xA4, "Stop"},       {0xAE, "Volume -"},
    {0xB0, "Volume +"},   {0xB2, "Web Home"},
    {0xB5, "Num /"},      {0xB7, "Print Screen"},
    {0xB8, "R Alt"},      {0xC5, "Pause"},
    {0xC7, "Home"},       {0xC8, "Up"},
    {0xC9, "Page Up"},    {0xCB, "Left"},
    {0xCD, "Right"},      {0xCF, "End"},
    {0xD0, "Down"},       {0xD1, "Page Down"},
    {0xD2, "Insert"},     {0xD3, "Delete"},
    {0xDB, "L Win"},      {0xDC, "R Win"},
    {0xDD, "Menu"},       {0xDE, "Power"},
    {0xDF, "Sleep"},      {0xE5, "Web Search"},
    {0xE6, "Favorites"},  {0xE7, "Refresh"},
    {0xE8, "Web Stop"},   {0xE9, "Forward"},
    {0xEA, "Back"},       {0xEB, "My Computer"},
    {0xEC, "Mail"},       {0xED, "Media"},
};

constexpr const char* MOUSE_BUTTON_NAMES[] = {"MENU_MOUSE_BTN_LEFT", "MENU_MOUSE_BTN_MID", "MENU_MOUSE_BTN_RIGHT",
                                              "MENU_MOUSE_BTN_4",    "MENU_MOUSE_BTN_5",   "MENU_MOUSE_BTN_6",
                                              "MENU_MOUSE_BTN_7"};
constexpr const char* MOUSE_AXIS_NAMES[] = {"MENU_MOUSE_LEFT_RIGHT", "MENU_MOUSE_UP_DOWN", "MENU_MOUSE_WHEEL"};

bool valid_code(int code) { return code >= 0 && code < KEY_COUNT; }

// A full ring keeps its older presses: during play nobody drains it, so this stays quiet.
void ring_push(uint32_t press) {
  if (g_keyboard.ring_count == KEY_RING_SIZE) return;
  // Wraps past the end: with head 30 and 3 entries the press goes to slot 33 % 32 = 1.
  g_keyboard.ring[(g_keyboard.ring_head + g_keyboard.ring_count) % KEY_RING_SIZE] = press;
  ++g_keyboard.ring_count;
}

void replay(const key_message& m) {
  // A release leaves the pressed flag alone, so a key tapped down and up within one frame still
  // reads as pressed.
  if (!m.down) {
    g_keyboard.down[m.code] = false;
    return;
  }
  // A repeated down message for a held key is no new press here, yet it still enters the ring
  // below, so ring readers see key repeat.
  if (!g_keyboard.down[m.code]) g_keyboard.pressed[m.code] = true;
  g_keyboard.down[m.code] = true;
  // Codes stay below 0x100 and the modifier bits start at 0x1000, so they do not collide: Q with
  // shift gives 0x1010.
  ring_push(m.code | m.modifiers);
}

}  // namespace

bool key_get_state(int code, bool* went_down) {
  bool valid = valid_code(code);
  if (went_down) *went_down = valid && g_keyboard.pressed[code];
  return valid && g_keyboard.down[code];
}

// The guide flag masks the answer, not the tracking: a key still down when the guide closes reads
// as held at once.
bool key_is_held(int code) { return !g_guide_open && key_get_state(code, nullptr); }

bool key_was_pressed(int code) {
  bool went_down = false;
  key_get_state(code, &went_down);
  return !g_guide_open && went_down;
}

bool key_name(int code, char* buffer, int size) {
  if (size <= 0) return false;
  buffer[0] = 0;
  for (const key_name_row& row : KEY_NAMES) {
    if (row.code == code) {
      // Cuts long names to fit: size 4 turns "Backspace" into "Bac", still with true.
      snprintf(buffer, static_cast<size_t>(size), "%s", row.name);
      return true;
    }
  }
  return false;
}

// The limit 7 is the length of MOUSE_BUTTON_NAMES and must change with it.
const char* mouse_button_name(int button) { return button >= 0 && button < 7 ? MOUSE_BUTTON_NAMES[button] : ""; }

const char* mouse_axis_name(int axis) { return axis >= 0 && axis < 3 ? MOUSE_AXIS_NAMES[axis] : ""; }

void keyboard_frame_update() {
  // Cleared before the replay, so a press lasts until the next update; a second call in the same
  // frame would wipe it early.
  memset(g_keyboard.pressed, 0, sizeof g_keyboard.pressed);
  for (int i = 0; i < g_keyboard.queue_count; ++i) replay(g_keyboard.queue[i]);
  g_keyboard.queue_count = 0;
}

// The guide flag lives outside this struct and survives. A key held through the reset reads as up
// until its next down message is replayed, which counts as a new press.
void keyboard_reset() { g_keyboard = keyboard_state{}; }

uint32_t key_press_ring_pop() {
  if (g_keyboard.ring_count == 0) return 0;
  uint32_t press = g_keyboard.ring[g_keyboard.ring_head];
  g_keyboard.ring_head = (g_keyboard.ring_head + 1) % KEY_RING_SIZE;
  --g_keyboard.ring_count;
  return press;
}

bool keyboard_post(int code, bool down, uint32_t modifiers) {
  if (!valid_code(code)) {
    msg_set("Key code %d out of range", code);
    return false;
  }
  if (g_keyboard.queue_count == KEY_QUEUE_SIZE) {
    msg_set("Key queue full (%d messages)", KEY_QUEUE_SIZE);
    return false;
  }
  g_keyboard.queue[g_keyboard.queue_count++] = key_message{static_cast<uint8_t>(code), down, modifiers};
  return true;
}

void input_set_guide_open(bool open) { g_guide_open = open; }

bool input_guide_open() { return g_guide_open; }
