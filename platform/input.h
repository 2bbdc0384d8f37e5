#pragma once
// Input devices behind SDL2: keyboard codes translated to PC set-1 scan codes (+128 for extended
// keys) with their Win32 virtual-key numbers, and game pads through the game-controller API
// (other joysticks through the plain joystick API).

#include <cstdint>

// One keyboard key as the game sees it: the set-1 scan code (+128 when extended) and the
// Win32 virtual-key number that window messages carry in wparam.
struct os_key {
  int code;
  int vk;
};

// Translates an SDL scan-code number; false for keys the game does not know.
bool os_key_from_scancode(int sdl_scancode, os_key* out);
// The reverse, for tools and tests: the SDL scan-code number of a key code, or -1.
int os_scancode_from_key(int code);

// Game pads. Indexes are the pad slots 0..OS_PAD_MAX-1; a slot holds one opened device.
constexpr int OS_PAD_MAX = 4;
// Buttons of the pad layout: 16 for controllers, 20 for other joysticks; axes: 4 or up to 16.
constexpr int OS_PAD_BUTTONS_MAX = 20;
constexpr int OS_PAD_AXES_MAX = 16;

struct os_pad_info {
  bool controller;  // true: buttons and axes in the XInput order
  int button_count;
  int axis_count;
  uint16_t vendor;
  uint16_t product;
  char name[64];
};

// Brings up SDL's joystick and controller support (once); false on failure (see os_last_error).
bool os_pads_start();
void os_pads_stop();
// Opens every attached device into the slots; returns how many were opened.
int os_pads_open_all();
void os_pads_close_all();
bool os_pad_info_get(int slot, os_pad_info* out);
bool os_pad_attached(int slot);
// Reads the current state: button values 0..1, axis values -1..1 (up and right positive).
// Returns false when the slot is empty or the device is gone.
bool os_pad_read(int slot, float* buttons, int button_capacity, float* axes, int axis_capacity);
// Motor speeds 0..1; zero stops the motors.
bool os_pad_rumble(int slot, float left, float right);

// The scripted pad: a virtual controller attached to SDL's joystick layer, so that the pad slots
// open it as any other device (os_pads_open_all after attaching). Axes and buttons are numbered as
// the pad layout reads them (XInput order, sticks up positive; buttons 6 and 7 are the triggers).
// False with a reason (os_last_error) when SDL cannot attach it.
bool os_pad_virtual_attach();
void os_pad_virtual_detach();
bool os_pad_virtual_attached();
// Values outside -1..1 are clamped; false for a number outside the layout or without the pad.
bool os_pad_virtual_set_axis(int axis, float value);
bool os_pad_virtual_set_button(int button, bool down);
