/*
 * Drives the gamepad layer through a virtual SDL joystick, with a clock the tests set by hand. A
 * test attaches a device, scans for it, sets raw axes or buttons and polls at a chosen time;
 * button and axis queries then answer from that poll. Rumble goes the other way, from the gamepad
 * calls to a callback that records the motor strengths. The fixture undoes the device, the clock
 * and the vibration switch, which would otherwise carry over into the next test.
 */
#include "base/gamepad.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include "base/input_clock.h"

namespace {

// The time in milliseconds that the input code sees; it moves only when a test sets it, so repeat
// delays can be checked to the millisecond.
uint32_t g_now;
uint32_t clock_now() { return g_now; }

struct rumble_log {
  int calls;
  Uint16 low, high;
};
rumble_log g_rumble;

// SDL calls this in place of real motors; returning 0 reports success.
int record_rumble(void*, Uint16 low, Uint16 high) {
  ++g_rumble.calls;
  g_rumble.low = low;
  g_rumble.high = high;
  return 0;
}

// A virtual device attached through SDL's joystick layer: a controller (XInput layout) or a
// plain joystick (the second layout).
class gamepad : public ::testing::Test {
 protected:
  void SetUp() override {
    // SDL reads this hint from the environment, so it has to be set before the subsystem starts.
    setenv("SDL_JOYSTICK_HIDAPI", "0", 1);
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER), 0) << SDL_GetError();
    g_now = 1000;
    g_rumble = {};
    input_set_clock(clock_now);
  }
  void TearDown() override {
    // Goes from the top layer down: the pads are let go, then the test's own handle is closed and
    // the device detached, and SDL stops last.
    gamepad_release_all();
    if (stick_) SDL_JoystickClose(stick_);
    if (device_ >= 0) SDL_JoystickDetachVirtual(device_);
    // One test switches vibration off for the whole module, so it is put back for the others.
    gamepad_enable_vibration(true);
    input_set_clock(nullptr);
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
  }

  void attach(bool controller) {
    SDL_VirtualJoystickDesc desc{};
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = controller ? SDL_JOYSTICK_TYPE_GAMECONTROLLER : SDL_JOYSTICK_TYPE_FLIGHT_STICK;
    // The plain joystick has 14 buttons and a hat so that the test can see where the hat's
    // directions land among the buttons.
    desc.naxes = controller ? SDL_CONTROLLER_AXIS_MAX : 6;
    desc.nbuttons = controller ? SDL_CONTROLLER_BUTTON_MAX : 14;
    desc.nhats = controller ? 0 : 1;
    desc.vendor_id = 0x045E;
    desc.product_id = 0x028E;
    desc.name = "test pad";
    desc.Rumble = record_rumble;
    device_ = SDL_JoystickAttachVirtualEx(&desc);
    ASSERT_GE(device_, 0) << SDL_GetError();
    stick_ = SDL_JoystickOpen(device_);
    ASSERT_NE(stick_, nullptr) << SDL_GetError();
    if (controller) {
      // A virtual axis starts at raw 0, which reads as a half-pulled trigger; at rest it must be
      // at -1.
      set_axis(SDL_CONTROLLER_AXIS_TRIGGERLEFT, -1.0f);
      set_axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, -1.0f);
    }
  }
  // Raw -1..1 on the device's axis.
  void set_axis(int axis, float value) {
    // A Sint16 runs from -32768 to 32767, so the two halves scale differently; multiplying 1.0 by
    // 32768 would leave the range.
    SDL_JoystickSetVirtualAxis(stick_, axis, static_cast<Sint16>(value < 0 ? value * 32768 : value * 32767));
  }
  // Sets a trigger's reading 0..1 (the controller maps the full raw range onto it).
  void set_trigger(int axis, float value) { set_axis(axis, value * 2.0f - 1.0f); }
  void set_button(int button, bool down) { SDL_JoystickSetVirtualButton(stick_, button, down); }
  // The clock is moved before polling because the poll has to see the new time. Values set on the
  // virtual device show up in the queries after this call.
  void poll(uint32_t now) {
    g_now = now;
    gamepad_poll_all();
  }

  // -1 and null mean that there is no device or handle to clean up. A test that unplugs the device
  // itself puts them back, so TearDown doesn't close it twice.
  int device_ = -1;
  SDL_Joystick* stick_ = nullptr;
};

}  // namespace

TEST_F(gamepad, scan_finds_a_controller_once_and_release_forgets_it) {
  EXPECT_FALSE(gamepad_any());
  EXPECT_FALSE(gamepad_scan());
  attach(true);
  ASSERT_TRUE(gamepad_scan());
  EXPECT_FALSE(gamepad_scan());  // already enumerated
  EXPECT_TRUE(gamepad_any());
  EXPECT_TRUE(pad_attached());
  EXPECT_TRUE(gamepad_is_connected(0));
  EXPECT_FALSE(gamepad_is_connected(1));
  EXPECT_TRUE(gamepad_uses_xinput_layout());
  // The 16 buttons include the triggers, which are read as buttons with a value; that leaves the
  // four stick axes.
  EXPECT_EQ(gamepad_button_count(0), 16);
  EXPECT_EQ(gamepad_axis_count(0), 4);
  EXPECT_EQ(gamepad_vendor_id(0), 0x045E);
  EXPECT_EQ(gamepad_product_id(0), 0x028E);
  EXPECT_STREQ(gamepad_button_name(0, PAD_A), "A");
  EXPECT_STREQ(gamepad_button_name(0, PAD_DP_DOWN), "DP DOWN");
  EXPECT_STREQ(gamepad_button_name(0, PAD_RS), "RS");
  EXPECT_STREQ(gamepad_axis_name(0, PAD_RS_Y), "RS U/D");

  gamepad_release_all();
  EXPECT_EQ(gamepad_count(), 0);
  EXPECT_FALSE(gamepad_any());
  // Release forgets the pads but the device is still plugged in, so enumerating finds it again.
  EXPECT_EQ(pads_enumerate(), 1);
}

TEST_F(gamepad, trigger_crosses_its_threshold_once_per_rise) {
  attach(true);
  ASSERT_TRUE(gamepad_scan());
  struct step {
    float trigger;
    // crossed is true just for the poll in which the value rises past the threshold, held for as
    // long as it stays above. 0.6 crosses, 0.9 merely holds, and 0.7 crosses again because 0.4
    // went below in between.
    bool crossed, held;
  } steps[] = {{0.3f, false, false}, {0.6f, true, true}, {0.9f, false, true}, {0.4f, false, false}, {0.7f, true, true}};
  uint32_t now = 1000;
  for (const step& s : steps) {
    set_trigger(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, s.trigger);
    poll(now += 16);
    EXPECT_NEAR(gamepad_button_value(0, PAD_RT), s.trigger, 0.01f);
    EXPECT_EQ(gamepad_button_crossed(0, PAD_RT), s.crossed) << s.trigger;
    EXPECT_EQ(gamepad_button_pressed(0, PAD_RT), s.crossed) << s.trigger;
    EXPECT_EQ(gamepad_button_held(0, PAD_RT), s.held) << s.trigger;
  }
  // The trigger stays at 0.7, so raising the threshold to 0.8 releases it at the next poll.
  gamepad_set_button_threshold(0, PAD_RT, 0.8f);
  EXPECT_FLOAT_EQ(gamepad_button_threshold(0, PAD_RT), 0.8f);
  poll(now += 16);
  EXPECT_FALSE(gamepad_button_held(0, PAD_RT));

  // Disabling hides the value and the press, but crossings are still tracked: the rise from 0.7 to
  // 1.0 passes 0.8 and is reported.
  gamepad_set_button_enabled(0, PAD_RT, false);
  set_trigger(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 1.0f);
  poll(now += 16);
  EXPECT_EQ(gamepad_button_value(0, PAD_RT), 0.0f);
  EXPECT_FALSE(gamepad_button_pressed(0, PAD_RT));
  EXPECT_TRUE(gamepad_button_crossed(0, PAD_RT));
}

TEST_F(gamepad, held_button_repeats_after_501_then_151_ms) {
  attach(true);
  ASSERT_TRUE(gamepad_scan());
  set_button(SDL_CONTROLLER_BUTTON_A, true);
  struct step {
    uint32_t at;
    bool repeat;
  } steps[] = {{1000, true}, {1500, false}, {1501, true}, {1651, false}, {1652, true}};
  for (const step& s : steps) {
    poll(s.at);
    EXPECT_EQ(gamepad_button_repeat(0, PAD_A), s.repeat) << s.at;
  }
  set_button(SDL_CONTROLLER_BUTTON_A, false);
  poll(1900);
  EXPECT_FALSE(gamepad_button_repeat(0, PAD_A));
  EXPECT_FALSE(gamepad_button_held(0, PAD_A));
}

TEST_F(gamepad, stick_axes_apply_the_dead_zone_and_point_up) {
  attach(true);
  ASSERT_TRUE(gamepad_scan());
  // Small enough to fall in the dead zone: the value reads 0 while the raw reading keeps 0.12.
  set_axis(SDL_CONTROLLER_AXIS_LEFTX, 0.12f);
  set_axis(SDL_CONTROLLER_AXIS_LEFTY, -1.0f);  // SDL: pushed up
  set_axis(SDL_CONTROLLER_AXIS_RIGHTX, -0.62f);
  poll(1000);
  EXPECT_EQ(gamepad_axis_value(0, PAD_LS_X), 0.0f);
  EXPECT_NEAR(gamepad_axis_raw_value(0, PAD_LS_X), 0.12f, 0.001f);
  EXPECT_NEAR(gamepad_axis_value(0, PAD_LS_Y), 1.0f, 0.001f);
  // What lies beyond the dead zone is stretched back to the full range: with a zone of 0.24, (0.62
  // - 0.24) / (1 - 0.24) = 0.5.
  EXPECT_NEAR(gamepad_axis_value(0, PAD_RS_X), -0.5f, 0.001f);
  // Compares the raw reading: 0.62 is past 0.6, while the adjusted 0.5 would not be.
  EXPECT_TRUE(gamepad_axis_moved(0, PAD_RS_X, 0.6f));
  EXPECT_FALSE(gamepad_axis_moved(0, PAD_LS_X, 0.2f));
  // The last argument picks the direction, 1 for positive and 0 for negative. An axis inside its
  // dead zone gives no tick, and a held one waits as long as a button, until 1501.
  EXPECT_TRUE(gamepad_axis_repeat_tick(0, PAD_LS_Y, 1));
  EXPECT_TRUE(gamepad_axis_repeat_tick(0, PAD_RS_X, 0));
  EXPECT_FALSE(gamepad_axis_repeat_tick(0, PAD_LS_X, 1));
  poll(1300);
  EXPECT_FALSE(gamepad_axis_repeat_tick(0, PAD_LS_Y, 1));
  poll(1501);
  EXPECT_TRUE(gamepad_axis_repeat_tick(0, PAD_LS_Y, 1));

  gamepad_set_axis_dead_zone(0, PAD_LS_X, 0.1f);
  // There was no poll since the change, so the dead zone is applied when the value is read: 0.12
  // now lies outside 0.1.
  EXPECT_GT(gamepad_axis_value(0, PAD_LS_X), 0.0f);
}

TEST_F(gamepad, vibration_reaches_the_motors_unless_switched_off) {
  attach(true);
  ASSERT_TRUE(gamepad_scan());
  gamepad_set_vibration(0, 0.5f, 1.0f);
  ASSERT_EQ(g_rumble.calls, 1);
  // 0.5 x 65535 is 32767.5, rounded up; the first strength drives the low-frequency motor.
  EXPECT_EQ(g_rumble.low, 32768);
  EXPECT_EQ(g_rumble.high, 65535);

  gamepad_enable_vibration(false);
  EXPECT_FALSE(gamepad_vibration_enabled());
  // Switching off stops motors that are running; it doesn't wait for the next vibration call.
  EXPECT_EQ(g_rumble.low, 0);
  EXPECT_EQ(g_rumble.high, 0);
  int calls = g_rumble.calls;
  gamepad_set_vibration(0, 1.0f, 1.0f);
  // Checks the number of calls and not the strengths: while switched off, a request doesn't reach
  // the device at all.
  EXPECT_EQ(g_rumble.calls, calls);
}

TEST_F(gamepad, unplugged_pad_reads_as_released) {
  attach(true);
  ASSERT_TRUE(gamepad_scan());
  set_button(SDL_CONTROLLER_BUTTON_B, true);
  poll(1000);
  EXPECT_TRUE(gamepad_button_held(0, PAD_B));
  SDL_JoystickClose(stick_);
  stick_ = nullptr;
  SDL_JoystickDetachVirtual(device_);
  device_ = -1;
  // The button was still down when the device went away. The poll that notices the loss must clear
  // it, or it would stay held for good.
  poll(1016);
  EXPECT_FALSE(gamepad_is_connected(0));
  EXPECT_FALSE(pad_attached());
  EXPECT_FALSE(gamepad_button_held(0, PAD_B));
  EXPECT_EQ(gamepad_button_count(0), 0);
}

TEST_F(gamepad, plain_joystick_uses_the_second_layout) {
  attach(false);
  ASSERT_TRUE(gamepad_scan());
  EXPECT_FALSE(gamepad_uses_xinput_layout());
  // The layout fixes 20 buttons, although the device has 14 and a hat with four directions.
  EXPECT_EQ(gamepad_button_count(0), 20);
  EXPECT_EQ(gamepad_axis_count(0), 6);
  EXPECT_STREQ(gamepad_button_name(0, 0), "1");
  EXPECT_STREQ(gamepad_button_name(0, 10), "Left Thumb");
  EXPECT_STREQ(gamepad_button_name(0, 13), "Dpad up");
  EXPECT_STREQ(gamepad_axis_name(0, 0), "RIGHT STICK U/D");
  SDL_JoystickSetVirtualHat(stick_, 0, SDL_HAT_UP);
  set_button(13, true);  // the device's 14th button lands after the hat's four
  poll(1000);
  // The hat takes indexes 13 to 16, so up is 13 and the device's own button 13 moves to 13 + 4 =
  // 17. Index 12, just before the hat, must stay untouched.
  EXPECT_TRUE(gamepad_button_pressed(0, 13));
  EXPECT_TRUE(gamepad_button_pressed(0, 17));
  EXPECT_FALSE(gamepad_button_held(0, 12));
}
