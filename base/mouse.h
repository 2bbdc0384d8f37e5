#pragma once
// The mouse: eight buttons (0 left, 1 middle, 2 right, 3.. extra), three axes (0 left/right,
// 1 up/down, 2 wheel), per-frame deltas, auto-repeat, double clicks and the cursor clip.

#include <cstdint>

constexpr int MOUSE_BUTTON_COUNT = 8;
constexpr int MOUSE_AXIS_COUNT = 3;
constexpr uint32_t MOUSE_DOUBLE_CLICK_MS = 400;
// Movement in one frame beyond this many counts starts an axis direction's repeat.
constexpr float MOUSE_AXIS_REPEAT_COUNTS = 0.5f;

// Once a frame: publishes what arrived since the last frame and advances the repeat ticks.
void mouse_frame_update();
// This frame's movement and wheel steps (wheel above 0 up). Any pointer may be null.
void mouse_get_deltas(int* x, int* y, int* wheel);
// Cursor position in the window's client pixels and the wheel's running total.
void mouse_get_position(int* x, int* y, int* wheel);
bool mouse_button_held(int button);
bool mouse_button_pressed(int button);
bool mouse_button_released(int button);
// True on the frame of the press and on each auto-repeat tick while held.
bool mouse_button_repeat(int button);
// True when this frame's press came within 400 ms of the previous press of that button.
bool mouse_button_double_clicked(int button);
// Axis 0..2, direction 0 negative, 1 positive.
bool mouse_axis_repeat_tick(int axis, int direction);
bool mouse_has_moved();
bool mouse_wheel_moved();

// The capture wish: the cursor is clipped to the client area while the window is active and
// either the wish is set with the cursor hidden, or this frame's confine flag is set.
void mouse_set_clip(bool wish);
void mouse_set_frame_confine(bool confine);
// The cursor starts hidden (the game draws its own).
void mouse_set_cursor_hidden(bool hidden);
bool mouse_is_confined();
// Re-applies the clip and the cursor (the window calls this when it opens, gains or loses the focus).
void mouse_apply_clip();
void mouse_reset();

// Window procedure side.
void mouse_post_move(int x, int y, int dx, int dy);
void mouse_post_button(int button, bool down);
void mouse_post_wheel(int steps);
