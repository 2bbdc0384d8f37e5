#pragma once
// The input devices as the controls read them: keys and mouse events posted as the window does,
// and a virtual pad attached through SDL's joystick layer (a controller of the XInput layout, or a
// plain joystick of the second layout). Every case starts from the state after `controls_init`.

#include <SDL.h>
#include <gtest/gtest.h>

#include "base/gamepad.h"
#include "base/input_clock.h"
#include "base/keyboard.h"
#include "base/message.h"
#include "base/mouse.h"
#include "camera/controls/control_actions.h"
#include "camera/controls/control_presets.h"
#include "services/interface_services.h"
#include "services/multiplayer_services.h"

class controls_fixture : public ::testing::Test {
 protected:
  static uint32_t now() { return s_now; }

  void SetUp() override {
    s_now = 1000;
    input_set_clock(now);
    keyboard_reset();
    mouse_reset();
    input_set_guide_open(false);
    multiplayer_services_reset();
    interface_services_reset();
    gamepad_enable_vibration(true);
    control_state_clear(0);
    ASSERT_TRUE(controls_init());
  }
  void TearDown() override {
    gamepad_release_all();
    if (stick_) SDL_JoystickClose(stick_);
    if (device_ >= 0) SDL_JoystickDetachVirtual(device_);
    if (sdl_started_) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    input_set_guide_open(false);
    keyboard_reset();
    mouse_reset();
    input_set_clock(nullptr);
    gamepad_enable_vibration(true);
  }

  // One frame: the controls' step after the events posted since the last.
  void frame(uint32_t step_ms = 33) {
    s_now += step_ms;
    controls_update();
  }
  void key(int code, bool down) { ASSERT_TRUE(keyboard_post(code, down, 0)); }

  // Attaches a virtual pad and enumerates it, with no dead zone on its axes.
  void attach_pad(bool controller) {
    setenv("SDL_JOYSTICK_HIDAPI", "0", 1);
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER), 0) << SDL_GetError();
    sdl_started_ = true;
    SDL_VirtualJoystickDesc desc{};
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = controller ? SDL_JOYSTICK_TYPE_GAMECONTROLLER : SDL_JOYSTICK_TYPE_FLIGHT_STICK;
    desc.naxes = controller ? SDL_CONTROLLER_AXIS_MAX : 6;
    desc.nbuttons = controller ? SDL_CONTROLLER_BUTTON_MAX : 14;
    desc.nhats = controller ? 0 : 1;
    desc.vendor_id = 0x045E;
    desc.product_id = 0x028E;
    desc.name = "test pad";
    desc.Rumble = [](void*, Uint16 low, Uint16 high) {
      s_rumble[0] = low;
      s_rumble[1] = high;
      return 0;
    };
    device_ = SDL_JoystickAttachVirtualEx(&desc);
    ASSERT_GE(device_, 0) << SDL_GetError();
    stick_ = SDL_JoystickOpen(device_);
    ASSERT_NE(stick_, nullptr) << SDL_GetError();
    if (controller) {
      set_axis(SDL_CONTROLLER_AXIS_TRIGGERLEFT, -1.0f);
      set_axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, -1.0f);
    }
    ASSERT_GT(pads_enumerate(), 0) << thread_scratch_text();
    for (int a = 0; a < GAMEPAD_AXIS_MAX; ++a) gamepad_set_axis_dead_zone(0, a, 0.0f);
  }
  // Pulls the pad out; the next poll finds it gone.
  void detach_pad() {
    if (stick_) SDL_JoystickClose(stick_);
    stick_ = nullptr;
    if (device_ >= 0) SDL_JoystickDetachVirtual(device_);
    device_ = -1;
  }
  // Raw -1..1 on the device's axis (SDL's sticks point down for positive y).
  void set_axis(int axis, float value) {
    SDL_JoystickSetVirtualAxis(stick_, axis, static_cast<Sint16>(value < 0 ? value * 32768 : value * 32767));
  }
  void set_button(int button, bool down) { SDL_JoystickSetVirtualButton(stick_, button, down); }

  int device_ = -1;
  SDL_Joystick* stick_ = nullptr;
  bool sdl_started_ = false;
  static inline uint32_t s_now = 1000;
  // The motor speeds the virtual pad was last given.
  static inline Uint16 s_rumble[2] = {};
};
