#pragma once
// Game pads: up to four pads polled once a frame. Pads with the XInput layout (game
// controllers) have 16 buttons and 4 axes; other joysticks use the second layout (20 buttons,
// up to 16 axes). Button values are 0..1, axis values -1..1 (right and up positive).

#include <cstdint>

constexpr int GAMEPAD_MAX = 4;
constexpr int GAMEPAD_BUTTON_MAX = 20;
constexpr int GAMEPAD_AXIS_MAX = 16;
constexpr float GAMEPAD_DEFAULT_THRESHOLD = 0.5f;
constexpr float GAMEPAD_DEFAULT_DEAD_ZONE = 0.24f;
// An axis this far from rest counts as a direction for its repeat ticks.
constexpr float GAMEPAD_AXIS_REPEAT_THRESHOLD = 0.5f;

// XInput-layout button and axis numbers.
enum gamepad_button : int {
  PAD_A,
  PAD_B,
  PAD_X,
  PAD_Y,
  PAD_LB,
  PAD_RB,
  PAD_LT,
  PAD_RT,
  PAD_DP_RIGHT,
  PAD_DP_UP,
  PAD_DP_LEFT,
  PAD_DP_DOWN,
  PAD_START,
  PAD_BACK,
  PAD_LS,
  PAD_RS,
};
enum gamepad_axis : int { PAD_LS_X, PAD_LS_Y, PAD_RS_X, PAD_RS_Y };

// Polls every pad: values, held and pressed flags, repeat ticks.
void gamepad_poll_all();
float gamepad_button_value(int pad, int button);
bool gamepad_button_held(int pad, int button);
// Crossed its press threshold this frame (and enabled).
bool gamepad_button_pressed(int pad, int button);
bool gamepad_button_crossed(int pad, int button);
// The press frame and each auto-repeat tick while held (501 ms, then every 151 ms).
bool gamepad_button_repeat(int pad, int button);
float gamepad_button_threshold(int pad, int button);
void gamepad_set_button_threshold(int pad, int button, float threshold);
void gamepad_set_button_enabled(int pad, int button, bool enabled);
// With the dead zone applied; 0 when not connected or disabled.
float gamepad_axis_value(int pad, int axis);
float gamepad_axis_raw_value(int pad, int axis);
bool gamepad_axis_moved(int pad, int axis, float threshold);
// Direction 0 negative, 1 positive.
bool gamepad_axis_repeat_tick(int pad, int axis, int direction);
void gamepad_set_axis_dead_zone(int pad, int axis, float dead_zone);
int gamepad_button_count(int pad);
int gamepad_axis_count(int pad);
const char* gamepad_button_name(int pad, int button);
const char* gamepad_axis_name(int pad, int axis);
uint16_t gamepad_vendor_id(int pad);
uint16_t gamepad_product_id(int pad);

// Motor speeds 0..1; nothing while vibration is switched off.
void gamepad_set_vibration(int pad, float left, float right);
// Switching off stops the motors.
void gamepad_enable_vibration(bool on);
bool gamepad_vibration_enabled();

// The first pad uses the XInput button layout.
bool gamepad_uses_xinput_layout();
// At least one pad enumerated.
bool gamepad_any();
bool gamepad_is_connected(int pad);
// A pad is attached and connected.
bool pad_attached();
// Enumerates the pads when none are yet; true when it found any.
bool gamepad_scan();
// Releases every pad and enumerates again; returns the count.
int pads_enumerate();
// Releases every pad; the count becomes 0.
void gamepad_release_all();
int gamepad_count();
