/*
 * Translates keys between SDL scan codes and the game's key codes, and presents game controllers
 * and plain joysticks as numbered pad slots with float buttons and axes. Key lookups search one
 * table in both directions. Pads must be started and then opened before a slot can be read;
 * opening again closes all slots and numbers them afresh. Reads pass through the slot to either
 * the controller or the joystick layout. A scripted virtual pad can be attached as a further SDL
 * device; its setters undo the reading side's conversions, so a scripted value comes back as it
 * was set, apart from rounding.
 */
#include "platform/input.h"

#include <SDL.h>

#include <cmath>
#include <cstdio>

namespace {

// SDL scan code -> set-1 scan code (extended keys +128, the DirectInput numbering) and virtual key.
struct key_row {
  SDL_Scancode sdl;
  int code;
  int vk;
};

// Lookups return the first match, so row order matters where a value repeats. Code 0x2B stands in
// two rows, and the way back from it gives SDL_SCANCODE_BACKSLASH. Left and right modifiers differ
// in code but share a virtual key, as both Shift keys do with 0x10. A virtual key of 0 marks a key
// that has none.
constexpr key_row KEY_ROWS[] = {
    {SDL_SCANCODE_ESCAPE, 0x01, 0x1B},
    {SDL_SCANCODE_1, 0x02, '1'},
    {SDL_SCANCODE_2, 0x03, '2'},
    {SDL_SCANCODE_3, 0x04, '3'},
    {SDL_SCANCODE_4, 0x05, '4'},
    {SDL_SCANCODE_5, 0x06, '5'},
    {SDL_SCANCODE_6, 0x07, '6'},
    {SDL_SCANCODE_7, 0x08, '7'},
    {SDL_SCANCODE_8, 0x09, '8'},
    {SDL_SCANCODE_9, 0x0A, '9'},
    {SDL_SCANCODE_0, 0x0B, '0'},
    {SDL_SCANCODE_MINUS, 0x0C, 0xBD},
    {SDL_SCANCODE_EQUALS, 0x0D, 0xBB},
    {SDL_SCANCODE_BACKSPACE, 0x0E, 0x08},
    {SDL_SCANCODE_TAB, 0x0F, 0x09},
    {SDL_SCANCODE_Q, 0x10, 'Q'},
    {SDL_SCANCODE_W, 0x11, 'W'},
    {SDL_SCANCODE_E, 0x12, 'E'},
    {SDL_SCANCODE_R, 0x13, 'R'},
    {SDL_SCANCODE_T, 0x14, 'T'},
    {SDL_SCANCODE_Y, 0x15, 'Y'},
    {SDL_SCANCODE_U, 0x16, 'U'},
    {SDL_SCANCODE_I, 0x17, 'I'},
    {SDL_SCANCODE_O, 0x18, 'O'},
    {SDL_SCANCODE_P, 0x19, 'P'},
    {SDL_SCANCODE_LEFTBRACKET, 0x1A, 0xDB},
    {SDL_SCANCODE_RIGHTBRACKET, 0x1B, 0xDD},
    {SDL_SCANCODE_RETURN, 0x1C, 0x0D},
    {SDL_SCANCODE_LCTRL, 0x1D, 0x11},
    {SDL_SCANCODE_A, 0x1E, 'A'},
    {SDL_SCANCODE_S, 0x1F, 'S'},
    {SDL_SCANCODE_D, 0x20, 'D'},
    {SDL_SCANCODE_F, 0x21, 'F'},
    {SDL_SCANCODE_G, 0x22, 'G'},
    {SDL_SCANCODE_H, 0x23, 'H'},
    {SDL_SCANCODE_J, 0x24, 'J'},
    {SDL_SCANCODE_K, 0x25, 'K'},
    {SDL_SCANCODE_L, 0x26, 'L'},
    {SDL_SCANCODE_SEMICOLON, 0x27, 0xBA},
    {SDL_SCANCODE_APOSTROPHE, 0x28, 0xDE},
    {SDL_SCANCODE_GRAVE, 0x29, 0xC0},
    {SDL_SCANCODE_LSHIFT, 0x2A, 0x10},
    {SDL_SCANCODE_BACKSLASH, 0x2B, 0xDC},
    {SDL_SCANCODE_NONUSHASH, 0x2B, 0xDC},
    {SDL_SCANCODE_Z, 0x2C, 'Z'},
    {SDL_SCANCODE_X, 0x2D, 'X'},
    {SDL_SCANCODE_C, 0x2E, 'C'},
    {SDL_SCANCODE_V, 0x2F, 'V'},
    {SDL_SCANCODE_B, 0x30, 'B'},
    {SDL_SCANCODE_N, 0x31, 'N'},
    {SDL_SCANCODE_M, 0x32, 'M'},
    {SDL_SCANCODE_COMMA, 0x33, 0xBC},
    {SDL_SCANCODE_PERIOD, 0x34, 0xBE},
    {SDL_SCANCODE_SLASH, 0x35, 0xBF},
    {SDL_SCANCODE_RSHIFT, 0x36, 0x10},
    {SDL_SCANCODE_KP_MULTIPLY, 0x37, 0x6A},
    {SDL_SCANCODE_LALT, 0x38, 0x12},
    {SDL_SCANCODE_SPACE, 0x39, 0x20},
    {SDL_SCANCODE_CAPSLOCK, 0x3A, 0x14},
    {SDL_SCANCODE_F1, 0x3B, 0x70},
    {SDL_SCANCODE_F2, 0x3C, 0x71},
    {SDL_SCANCODE_F3, 0x3D, 0x72},
    {SDL_SCANCODE_F4, 0x3E, 0x73},
    {SDL_SCANCODE_F5, 0x3F, 0x74},
    {SDL_SCANCODE_F6, 0x40, 0x75},
    {SDL_SCANCODE_F7, 0x41, 0x76},
    {SDL_SCANCODE_F8, 0x42, 0x77},
    {SDL_SCANCODE_F9, 0x43, 0x78},
    {SDL_SCANCODE_F10, 0x44, 0x79},
    {SDL_SCANCODE_NUMLOCKCLEAR, 0x45, 0x90},
    {SDL_SCANCODE_SCROLLLOCK, 0x46, 0x91},
    {SDL_SCANCODE_KP_7, 0x47, 0x67},
    {SDL_SCANCODE_KP_8, 0x48, 0x68},
    {SDL_SCANCODE_KP_9, 0x49, 0x69},
    {SDL_SCANCODE_KP_MINUS, 0x4A, 0x6D},
    {SDL_SCANCODE_KP_4, 0x4B, 0x64},
    {SDL_SCANCODE_KP_5, 0x4C, 0x65},
    {SDL_SCANCODE_KP_6, 0x4D, 0x66},
    {SDL_SCANCODE_KP_PLUS, 0x4E, 0x6B},
    {SDL_SCANCODE_KP_1, 0x4F, 0x61},
    {SDL_SCANCODE_KP_2, 0x50, 0x62},
    {SDL_SCANCODE_KP_3, 0x51, 0x63},
    {SDL_SCANCODE_KP_0, 0x52, 0x60},
    {SDL_SCANCODE_KP_PERIOD, 0x53, 0x6E},
    {SDL_SCANCODE_NONUSBACKSLASH, 0x56, 0xE2},
    {SDL_SCANCODE_F11, 0x57, 0x7A},
    {SDL_SCANCODE_F12, 0x58, 0x7B},
    {SDL_SCANCODE_KP_EQUALS, 0x59, 0x92},
    {SDL_SCANCODE_F13, 0x64, 0x7C},
    {SDL_SCANCODE_F14, 0x65, 0x7D},
    {SDL_SCANCODE_F15, 0x66, 0x7E},
    {SDL_SCANCODE_F16, 0x67, 0x7F},
    {SDL_SCANCODE_F17, 0x68, 0x80},
    {SDL_SCANCODE_F18, 0x69, 0x81},
    {SDL_SCANCODE_F19, 0x6A, 0x82},
    {SDL_SCANCODE_F20, 0x6B, 0x83},
    {SDL_SCANCODE_F21, 0x6C, 0x84},
    {SDL_SCANCODE_F22, 0x6D, 0x85},
    {SDL_SCANCODE_F23, 0x6E, 0x86},
    {SDL_SCANCODE_INTERNATIONAL2, 0x70, 0x15},
    {SDL_SCANCODE_INTERNATIONAL1, 0x73, 0xC1},
    {SDL_SCANCODE_F24, 0x76, 0x87},
    {SDL_SCANCODE_INTERNATIONAL4, 0x79, 0x1C},
    {SDL_SCANCODE_INTERNATIONAL5, 0x7B, 0x1D},
    {SDL_SCANCODE_INTERNATIONAL3, 0x7D, 0xDC},
    {SDL_SCANCODE_KP_COMMA, 0x7E, 0xC2},
    // Extended keys (E0 prefix): the set-1 code + 128.
    {SDL_SCANCODE_AUDIOPREV, 0x90, 0xB1},
    {SDL_SCANCODE_AUDIONEXT, 0x99, 0xB0},
    {SDL_SCANCODE_KP_ENTER, 0x9C, 0x0D},
    {SDL_SCANCODE_RCTRL, 0x9D, 0x11},
    {SDL_SCANCODE_MUTE, 0xA0, 0xAD},
    {SDL_SCANCODE_CALCULATOR, 0xA1, 0xB7},
    {SDL_SCANCODE_AUDIOPLAY, 0xA2, 0xB3},
    {SDL_SCANCODE_AUDIOSTOP, 0xA4, 0xB2},
    {SDL_SCANCODE_VOLUMEDOWN, 0xAE, 0xAE},
    {SDL_SCANCODE_VOLUMEUP, 0xB0, 0xAF},
    {SDL_SCANCODE_AC_HOME, 0xB2, 0xAC},
    {SDL_SCANCODE_KP_DIVIDE, 0xB5, 0x6F},
    {SDL_SCANCODE_PRINTSCREEN, 0xB7, 0x2C},
    {SDL_SCANCODE_RALT, 0xB8, 0x12},
    {SDL_SCANCODE_PAUSE, 0xC5, 0x13},
    {SDL_SCANCODE_HOME, 0xC7, 0x24},
    {SDL_SCANCODE_UP, 0xC8, 0x26},
    {SDL_SCANCODE_PAGEUP, 0xC9, 0x21},
    {SDL_SCANCODE_LEFT, 0xCB, 0x25},
    {SDL_SCANCODE_RIGHT, 0xCD, 0x27},
    {SDL_SCANCODE_END, 0xCF, 0x23},
    {SDL_SCANCODE_DOWN, 0xD0, 0x28},
    {SDL_SCANCODE_PAGEDOWN, 0xD1, 0x22},
    {SDL_SCANCODE_INSERT, 0xD2, 0x2D},
    {SDL_SCANCODE_DELETE, 0xD3, 0x2E},
    {SDL_SCANCODE_LGUI, 0xDB, 0x5B},
    {SDL_SCANCODE_RGUI, 0xDC, 0x5C},
    {SDL_SCANCODE_APPLICATION, 0xDD, 0x5D},
    {SDL_SCANCODE_POWER, 0xDE, 0},
    {SDL_SCANCODE_SLEEP, 0xDF, 0x5F},
    {SDL_SCANCODE_AC_SEARCH, 0xE5, 0xAA},
    {SDL_SCANCODE_AC_BOOKMARKS, 0xE6, 0xAB},
    {SDL_SCANCODE_AC_REFRESH, 0xE7, 0xA8},
    {SDL_SCANCODE_AC_STOP, 0xE8, 0xA9},
    {SDL_SCANCODE_AC_FORWARD, 0xE9, 0xA7},
    {SDL_SCANCODE_AC_BACK, 0xEA, 0xA6},
    {SDL_SCANCODE_COMPUTER, 0xEB, 0},
    {SDL_SCANCODE_MAIL, 0xEC, 0xB4},
    {SDL_SCANCODE_MEDIASELECT, 0xED, 0xB5},
};

// Walks the table from the start; null means that the key has no row.
const key_row* key_row_for_scancode(int sdl_scancode) {
  for (const key_row& row : KEY_ROWS) {
    if (row.sdl == sdl_scancode) return &row;
  }
  return nullptr;
}

// Pad slots: a controller (XInput order) or a plain joystick (the second layout).
struct pad_slot {
  // At most one of the two handles is set, and the slot owns it; both null means an empty slot.
  SDL_GameController* controller;
  SDL_Joystick* joystick;
};

// Filled from slot 0 upwards without gaps by os_pads_open_all.
pad_slot g_pads[OS_PAD_MAX];
bool g_pads_started;

// Controller buttons in the XInput order; the triggers (slots 6 and 7) are read from their axes.
constexpr SDL_GameControllerButton CONTROLLER_BUTTONS[16] = {
    SDL_CONTROLLER_BUTTON_A,
    SDL_CONTROLLER_BUTTON_B,
    SDL_CONTROLLER_BUTTON_X,
    SDL_CONTROLLER_BUTTON_Y,
    SDL_CONTROLLER_BUTTON_LEFTSHOULDER,
    SDL_CONTROLLER_BUTTON_RIGHTSHOULDER,
    SDL_CONTROLLER_BUTTON_INVALID,
    SDL_CONTROLLER_BUTTON_INVALID,
    SDL_CONTROLLER_BUTTON_DPAD_RIGHT,
    SDL_CONTROLLER_BUTTON_DPAD_UP,
    SDL_CONTROLLER_BUTTON_DPAD_LEFT,
    SDL_CONTROLLER_BUTTON_DPAD_DOWN,
    SDL_CONTROLLER_BUTTON_START,
    SDL_CONTROLLER_BUTTON_BACK,
    SDL_CONTROLLER_BUTTON_LEFTSTICK,
    SDL_CONTROLLER_BUTTON_RIGHTSTICK,
};
constexpr int CONTROLLER_BUTTON_COUNT = 16;
// The sticks only; the triggers are reported as buttons 6 and 7.
constexpr int CONTROLLER_AXIS_COUNT = 4;
// Joystick layout: buttons 0..11, then the first hat as four buttons, then buttons 12..15.
constexpr int JOYSTICK_HAT_FIRST = 12;

// The raw range is uneven, so each side has its own divisor: -32768 gives -1, 0 gives 0 and 32767
// gives exactly 1.
float axis_unit(Sint16 value) { return value < 0 ? value / 32768.0f : value / 32767.0f; }

bool slot_valid(int slot) {
  // The range test has to come first, as it guards the array access.
  return slot >= 0 && slot < OS_PAD_MAX && (g_pads[slot].controller || g_pads[slot].joystick);
}

SDL_Joystick* slot_joystick(int slot) {
  // The slot must have passed slot_valid. A controller's joystick is only borrowed from the
  // controller and must not be closed by itself.
  const pad_slot& pad = g_pads[slot];
  return pad.controller ? SDL_GameControllerGetJoystick(pad.controller) : pad.joystick;
}

// The smaller of the two. A capacity of zero or less makes the loops that use it write nothing.
int clamp_count(int count, int limit) { return count < limit ? count : limit; }

// Writes no further than each capacity; array entries beyond the layout's counts keep their old
// values.
void read_controller(SDL_GameController* c, float* buttons, int button_capacity, float* axes, int axis_capacity) {
  for (int b = 0; b < clamp_count(CONTROLLER_BUTTON_COUNT, button_capacity); ++b) {
    // These two entries are SDL_CONTROLLER_BUTTON_INVALID in the table, so they must branch off
    // before the button query.
    if (b == 6 || b == 7) {
      SDL_GameControllerAxis trigger = b == 6 ? SDL_CONTROLLER_AXIS_TRIGGERLEFT : SDL_CONTROLLER_AXIS_TRIGGERRIGHT;
      float v = axis_unit(SDL_GameControllerGetAxis(c, trigger));
      // A trigger is a button with a pressure from 0 to 1; a negative reading counts as released.
      buttons[b] = v < 0.0f ? 0.0f : v;
    } else {
      buttons[b] = SDL_GameControllerGetButton(c, CONTROLLER_BUTTONS[b]) ? 1.0f : 0.0f;
    }
  }
  // Sticks: x right positive, y up positive (SDL reports y down positive).
  constexpr SDL_GameControllerAxis STICKS[4] = {SDL_CONTROLLER_AXIS_LEFTX, SDL_CONTROLLER_AXIS_LEFTY,
                                                SDL_CONTROLLER_AXIS_RIGHTX, SDL_CONTROLLER_AXIS_RIGHTY};
  for (int a = 0; a < clamp_count(CONTROLLER_AXIS_COUNT, axis_capacity); ++a) {
    float v = axis_unit(SDL_GameControllerGetAxis(c, STICKS[a]));
    // Odd axes are the y axes. A stick pushed fully up reads -32768, becomes -1 and is stored as
    // 1.
    axes[a] = (a & 1) ? -v : v;
  }
}

void read_joystick(SDL_Joystick* j, float* buttons, int button_capacity, float* axes, int axis_capacity) {
  int count = clamp_count(OS_PAD_BUTTONS_MAX, button_capacity);
  int sdl_buttons = SDL_JoystickNumButtons(j);
  // A joystick without a hat reads as a centred one, so its four hat buttons stay at 0.
  Uint8 hat = SDL_JoystickNumHats(j) > 0 ? SDL_JoystickGetHat(j, 0) : 0;
  constexpr Uint8 HAT_BITS[4] = {SDL_HAT_RIGHT, SDL_HAT_UP, SDL_HAT_LEFT, SDL_HAT_DOWN};
  for (int b = 0; b < count; ++b) {
    if (b >= JOYSTICK_HAT_FIRST && b < JOYSTICK_HAT_FIRST + 4) {
      // The hat is a bit mask, so a diagonal presses two buttons: right and up together set 12 and
      // 13.
      buttons[b] = (hat & HAT_BITS[b - JOYSTICK_HAT_FIRST]) ? 1.0f : 0.0f;
      continue;
    }
    // Buttons after the hat move down by four to fill the gap: button 16 reads SDL button 12.
    int source = b < JOYSTICK_HAT_FIRST ? b : b - 4;
    // Buttons the device does not have read as released, so the whole range up to the count gets a
    // value.
    buttons[b] = source < sdl_buttons && SDL_JoystickGetButton(j, source) ? 1.0f : 0.0f;
  }
  int axis_count = clamp_count(clamp_count(SDL_JoystickNumAxes(j), OS_PAD_AXES_MAX), axis_capacity);
  // Axes keep SDL's order and sign here; only the controller layout turns y round.
  for (int a = 0; a < axis_count; ++a) axes[a] = axis_unit(SDL_JoystickGetAxis(j, a));
}

}  // namespace

bool os_key_from_scancode(int sdl_scancode, os_key* out) {
  const key_row* row = key_row_for_scancode(sdl_scancode);
  // On an unknown key the output is left untouched.
  if (!row) return false;
  out->code = row->code;
  out->vk = row->vk;
  return true;
}

int os_scancode_from_key(int code) {
  for (const key_row& row : KEY_ROWS) {
    // Where two keys share a code, the earlier row wins. -1 tells the caller that no key has the
    // code.
    if (row.code == code) return row.sdl;
  }
  return -1;
}

bool os_pads_start() {
  // Repeated starts are not counted, so a single os_pads_stop ends them all.
  if (g_pads_started) return true;
  if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER | SDL_INIT_JOYSTICK) != 0) return false;
  g_pads_started = true;
  return true;
}

void os_pads_stop() {
  if (!g_pads_started) return;
  // The handles must be closed while the subsystem still runs; after the quit they would be stale.
  os_pads_close_all();
  SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER | SDL_INIT_JOYSTICK);
  g_pads_started = false;
}

int os_pads_open_all() {
  if (!g_pads_started) return 0;
  // Closing first keeps old handles from leaking, but a slot number may mean another device
  // afterwards.
  os_pads_close_all();
  // Lets SDL notice devices that came or went before they are counted.
  SDL_JoystickUpdate();
  int opened = 0;
  int devices = SDL_NumJoysticks();
  for (int i = 0; i < devices && opened < OS_PAD_MAX; ++i) {
    // The slot advances only when a device opens, so a failed one leaves no gap: if the second of
    // three devices fails, slots 0 and 1 hold the first and the third.
    pad_slot& pad = g_pads[opened];
    if (SDL_IsGameController(i)) {
      pad.controller = SDL_GameControllerOpen(i);
    } else {
      pad.joystick = SDL_JoystickOpen(i);
    }
    if (pad.controller || pad.joystick) ++opened;
  }
  return opened;
}

void os_pads_close_all() {
  for (pad_slot& pad : g_pads) {
    if (pad.controller) SDL_GameControllerClose(pad.controller);
    if (pad.joystick) SDL_JoystickClose(pad.joystick);
    // Clearing the slot makes a second close harmless and lets slot_valid report it as empty.
    pad = pad_slot{};
  }
}

bool os_pad_info_get(int slot, os_pad_info* out) {
  if (!slot_valid(slot)) return false;
  SDL_Joystick* j = slot_joystick(slot);
  out->controller = g_pads[slot].controller != nullptr;
  // A joystick reports the full layout, not its physical button count, because the hat buttons sit
  // at fixed places within it.
  out->button_count = out->controller ? CONTROLLER_BUTTON_COUNT : OS_PAD_BUTTONS_MAX;
  out->axis_count = out->controller ? CONTROLLER_AXIS_COUNT : clamp_count(SDL_JoystickNumAxes(j), OS_PAD_AXES_MAX);
  out->vendor = SDL_JoystickGetVendor(j);
  out->product = SDL_JoystickGetProduct(j);
  const char* name = SDL_JoystickName(j);
  // Cuts a long name to fit and always ends it with a zero; a device without a name gets an empty
  // string.
  snprintf(out->name, sizeof out->name, "%s", name ? name : "");
  return true;
}

// An open slot outlives the unplugging of its device, so the handle alone does not prove that the
// pad is still there.
bool os_pad_attached(int slot) { return slot_valid(slot) && SDL_JoystickGetAttached(slot_joystick(slot)); }

bool os_pad_read(int slot, float* buttons, int button_capacity, float* axes, int axis_capacity) {
  // On failure the arrays are not written, so the caller must not take their content for a
  // reading.
  if (!os_pad_attached(slot)) return false;
  // Refreshes SDL's state here, so the values do not depend on an event loop having run since the
  // last read.
  SDL_JoystickUpdate();
  if (g_pads[slot].controller) {
    read_controller(g_pads[slot].controller, buttons, button_capacity, axes, axis_capacity);
  } else {
    read_joystick(g_pads[slot].joystick, buttons, button_capacity, axes, axis_capacity);
  }
  return true;
}

bool os_pad_rumble(int slot, float left, float right) {
  if (!os_pad_attached(slot)) return false;
  // Clamps to 0..1 and spreads that over 16 bits: 0.5 gives 32767.5, rounded to 32768, and
  // anything above 1 gives 65535.
  auto speed = [](float v) { return static_cast<Uint16>(std::lround((v < 0 ? 0 : v > 1 ? 1 : v) * 65535.0f)); };
  // Runs until changed: the game sets the speeds every frame and zero to stop.
  return SDL_JoystickRumble(slot_joystick(slot), speed(left), speed(right), SDL_HAPTIC_INFINITY) == 0;
}

namespace {

// The scripted pad's device index and the handle its values are set through.
int g_virtual_device = -1;
// Opened apart from the pad slots. SDL counts the opens of a joystick, so closing the slots leaves
// this handle valid.
SDL_Joystick* g_virtual_stick = nullptr;

Sint16 axis_raw(float value) {
  // The inverse of axis_unit. Clamping comes before the cast, since a value outside Sint16 could
  // not be converted. The cast cuts towards zero: 0.5 gives 16383 and -0.5 gives -16384.
  const float v = value < -1.0f ? -1.0f : value > 1.0f ? 1.0f : value;
  return static_cast<Sint16>(v < 0.0f ? v * 32768.0f : v * 32767.0f);
}

}  // namespace

bool os_pad_virtual_attach() {
  if (g_virtual_stick) return true;
  // The script's values count whether or not a window of the game has the focus.
  SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
  // Attaching starts the pad subsystem if needed but fills no slot; os_pads_open_all must run
  // afterwards for the pad to be readable through one.
  if (!os_pads_start()) return false;
  SDL_VirtualJoystickDesc desc{};
  desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
  desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
  // The device has every axis and button SDL defines for controllers, so SDL's controller enum
  // values serve directly as its axis and button numbers.
  desc.naxes = SDL_CONTROLLER_AXIS_MAX;
  desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
  desc.name = "scripted pad";
  g_virtual_device = SDL_JoystickAttachVirtualEx(&desc);
  if (g_virtual_device < 0) return false;
  g_virtual_stick = SDL_JoystickOpen(g_virtual_device);
  if (!g_virtual_stick) {
    // Takes the device away again, so a failed attach leaves no pad that nothing can drive and a
    // later call can try afresh.
    SDL_JoystickDetachVirtual(g_virtual_device);
    g_virtual_device = -1;
    return false;
  }
  // The triggers rest at the bottom of their range.
  SDL_JoystickSetVirtualAxis(g_virtual_stick, SDL_CONTROLLER_AXIS_TRIGGERLEFT, axis_raw(-1.0f));
  // A virtual axis starts at 0, the middle of its range, which would read as a half-pulled
  // trigger.
  SDL_JoystickSetVirtualAxis(g_virtual_stick, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, axis_raw(-1.0f));
  return true;
}

void os_pad_virtual_detach() {
  if (!g_virtual_stick) return;
  // The slots let go of the device first; it is gone once detached.
  os_pads_close_all();
  // The handle is closed before its device is detached, and both variables are reset so that a new
  // attach can follow. The slots of real pads were closed too and need os_pads_open_all to come
  // back.
  SDL_JoystickClose(g_virtual_stick);
  SDL_JoystickDetachVirtual(g_virtual_device);
  g_virtual_stick = nullptr;
  g_virtual_device = -1;
}

bool os_pad_virtual_attached() { return g_virtual_stick != nullptr; }

bool os_pad_virtual_set_axis(int axis, float value) {
  // Only the four stick axes can be set this way; the triggers go through
  // os_pad_virtual_set_button.
  if (!g_virtual_stick || axis < 0 || axis >= CONTROLLER_AXIS_COUNT) return false;
  constexpr SDL_GameControllerAxis STICKS[CONTROLLER_AXIS_COUNT] = {
      SDL_CONTROLLER_AXIS_LEFTX, SDL_CONTROLLER_AXIS_LEFTY, SDL_CONTROLLER_AXIS_RIGHTX, SDL_CONTROLLER_AXIS_RIGHTY};
  // The layout reads y up positive; SDL's y is down positive.
  return SDL_JoystickSetVirtualAxis(g_virtual_stick, STICKS[axis], axis_raw((axis & 1) ? -value : value)) == 0;
}

bool os_pad_virtual_set_button(int button, bool down) {
  if (!g_virtual_stick || button < 0 || button >= CONTROLLER_BUTTON_COUNT) return false;
  if (button == 6 || button == 7) {
    const SDL_GameControllerAxis trigger =
        button == 6 ? SDL_CONTROLLER_AXIS_TRIGGERLEFT : SDL_CONTROLLER_AXIS_TRIGGERRIGHT;
    // The trigger axis spans its full range, so released is -1 and not 0. A scripted trigger is
    // either fully pulled or at rest.
    return SDL_JoystickSetVirtualAxis(g_virtual_stick, trigger, axis_raw(down ? 1.0f : -1.0f)) == 0;
  }
  // Uses the same table as read_controller, so button 9 presses the d-pad's up and is read back as
  // button 9.
  return SDL_JoystickSetVirtualButton(g_virtual_stick, CONTROLLER_BUTTONS[button], down ? 1 : 0) == 0;
}
