#pragma once
// The keyboard: 256 keys by PC set-1 scan code (+128 for extended keys), the queue of key
// messages the window procedure posts, and the ring of key presses that menus read.

#include <cstdint>

constexpr int KEY_COUNT = 256;
constexpr int KEY_QUEUE_SIZE = 32;
constexpr int KEY_RING_SIZE = 32;

// Modifier bits of a key press taken from the ring.
constexpr uint32_t KEY_SHIFTED = 0x1000;
constexpr uint32_t KEY_CTRLED = 0x2000;
constexpr uint32_t KEY_ALTED = 0x4000;

// A few codes the game names directly.
constexpr int KEY_ESC = 0x01;
constexpr int KEY_ENTER = 0x1C;
constexpr int KEY_LSHIFT = 0x2A;
constexpr int KEY_SPACE = 0x39;
constexpr int KEY_PAD_ENTER = 0x9C;
constexpr int KEY_UP = 0xC8;
constexpr int KEY_DOWN = 0xD0;

// Whether the key is down; `went_down` (optional) tells whether it went down this frame.
bool key_get_state(int code, bool* went_down);
// Down, and keyboard input not suppressed (the platform overlay is showing).
bool key_is_held(int code);
// Went down this frame, and keyboard input not suppressed.
bool key_was_pressed(int code);
// Copies the display name of a key code; false (empty text) for codes without a name.
bool key_name(int code, char* buffer, int size);
// The string ids of mouse buttons 0..6 and mouse axes 0..2 held in the same name table.
const char* mouse_button_name(int button);
const char* mouse_axis_name(int axis);

// Once a frame: clears the pressed flags and replays the queued key messages.
void keyboard_frame_update();
// Clears all keys and both queues (focus changes).
void keyboard_reset();
// Next key press (code with KEY_SHIFTED/KEY_CTRLED/KEY_ALTED), 0 when the ring is empty.
uint32_t key_press_ring_pop();

// Window procedure side: queues a key message; modifier bits are KEY_SHIFTED etc. A full queue
// refuses the message (false).
bool keyboard_post(int code, bool down, uint32_t modifiers);

// The platform overlay is showing: keyboard input is suppressed while it is.
void input_set_guide_open(bool open);
bool input_guide_open();
