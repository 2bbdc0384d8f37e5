/*
 * Feeds made-up mouse events into a headless window, steps frames at chosen millisecond times and
 * checks what the mouse queries and the recorded window messages report. The alias below lets the
 * shared window fixture serve as the test suite. Events must be pushed before the frame that is to
 * see them, and the pressed, released and delta results hold for that one frame only.
 */
#include "base/mouse.h"

#include <gtest/gtest.h>

#include "sdl_events.h"

using namespace test_events;

using mouse = headless_window;

TEST_F(mouse, button_repeats_after_501_ms_then_every_151_ms) {
  push_button(0, true);
  // The press counts as the first repeat. The next is due at 1000 + 501 = 1501, so 1500 is still
  // too early; after that come 1501 + 151 = 1652 and 1803.
  struct step {
    uint32_t at;
    bool repeat;
  } steps[] = {{1000, true},  {1016, false}, {1500, false}, {1501, true},
               {1600, false}, {1652, true},  {1700, false}, {1803, true}};
  for (const step& s : steps) {
    frame(s.at);
    EXPECT_EQ(mouse_button_repeat(0), s.repeat) << s.at;
    EXPECT_TRUE(mouse_button_held(0));
    EXPECT_EQ(mouse_button_pressed(0), s.at == 1000) << s.at;
  }
  push_button(0, false);
  // 1954 is 1803 + 151, just when another repeat would be due, but the release in the same frame
  // suppresses it.
  frame(1954);
  EXPECT_FALSE(mouse_button_repeat(0));
  EXPECT_TRUE(mouse_button_released(0));
  EXPECT_FALSE(mouse_button_held(0));
  frame(1970);
  EXPECT_FALSE(mouse_button_released(0));
}

TEST_F(mouse, double_click_needs_a_second_press_within_400_ms) {
  struct click {
    uint32_t at;
    // 1400 is exactly 400 ms after the first press and still counts. 1500 is close to 1400 but
    // does not, because a double click uses up its pair; 1901 comes 401 ms after 1500, one too
    // many.
    bool double_click;
  } clicks[] = {{1000, false}, {1400, true}, {1500, false}, {1901, false}, {2000, true}};
  for (const click& c : clicks) {
    g_now_ms = c.at;
    push_button(2, true);
    push_button(2, false);
    frame(c.at);
    // Press and release arrive in the same frame, and the press must still be seen.
    EXPECT_TRUE(mouse_button_pressed(2)) << c.at;
    EXPECT_EQ(mouse_button_double_clicked(2), c.double_click) << c.at;
  }
  frame(2016);
  EXPECT_FALSE(mouse_button_double_clicked(2));
}

TEST_F(mouse, deltas_position_wheel_and_axis_repeat) {
  record_messages();
  // Deltas add up over the frame, 3 + 4 = 7 and -2 - 2 = -4, while the position is that of the
  // last event.
  push_motion(100, 50, 3, -2);
  push_motion(104, 48, 4, -2);
  push_wheel(1);
  frame(1000);
  int x, y, wheel;
  mouse_get_deltas(&x, &y, &wheel);
  EXPECT_EQ(x, 7);
  EXPECT_EQ(y, -4);
  EXPECT_EQ(wheel, 1);
  mouse_get_position(&x, &y, &wheel);
  EXPECT_EQ(x, 104);
  EXPECT_EQ(y, 48);
  EXPECT_TRUE(mouse_has_moved());
  EXPECT_TRUE(mouse_wheel_moved());
  // The second argument picks the direction: 1 for the positive moves of x and wheel, 0 for the
  // negative move of y.
  EXPECT_TRUE(mouse_axis_repeat_tick(0, 1));
  EXPECT_TRUE(mouse_axis_repeat_tick(1, 0));
  EXPECT_TRUE(mouse_axis_repeat_tick(2, 1));
  EXPECT_FALSE(mouse_axis_repeat_tick(0, 0));
  ASSERT_NE(last_message(WM_MOUSEMOVE), nullptr);
  EXPECT_EQ(last_message(WM_MOUSEMOVE)->lparam, 104 | 48 << 16);
  ASSERT_NE(last_message(WM_MOUSEWHEEL), nullptr);
  EXPECT_EQ(last_message(WM_MOUSEWHEEL)->wparam >> 16, WHEEL_DELTA);

  // Keeps moving right: the next tick comes 501 ms after the first.
  push_motion(110, 48, 6, 0);
  frame(1300);
  EXPECT_FALSE(mouse_axis_repeat_tick(0, 1));
  push_motion(116, 48, 6, 0);
  frame(1501);
  EXPECT_TRUE(mouse_axis_repeat_tick(0, 1));
  EXPECT_FALSE(mouse_wheel_moved());

  frame(1520);  // no movement: everything rests
  mouse_get_deltas(&x, &y, &wheel);
  EXPECT_EQ(x, 0);
  EXPECT_FALSE(mouse_has_moved());
  EXPECT_FALSE(mouse_axis_repeat_tick(0, 1));
  mouse_get_position(&x, &y, &wheel);
  EXPECT_EQ(x, 116);
  // The wheel position is a running total, so it stays at 1 in a frame without wheel movement.
  EXPECT_EQ(wheel, 1);
}

TEST_F(mouse, extra_buttons_use_x_button_messages) {
  record_messages();
  push_button(1, true, 5, 6);
  push_button(4, true, 5, 6);
  frame(1000);
  ASSERT_NE(last_message(WM_MBUTTONDOWN), nullptr);
  EXPECT_EQ(last_message(WM_MBUTTONDOWN)->lparam, 5 | 6 << 16);
  ASSERT_NE(last_message(WM_XBUTTONDOWN), nullptr);
  // Button 4 is told apart by the high word of wparam, which holds 2 for the second extra button.
  EXPECT_EQ(last_message(WM_XBUTTONDOWN)->wparam >> 16, 2u);
  EXPECT_TRUE(mouse_button_held(1));
  EXPECT_TRUE(mouse_button_held(4));
  EXPECT_FALSE(mouse_button_held(8));
}

TEST_F(mouse, clip_follows_wish_confine_flag_and_activity) {
  mouse_set_cursor_hidden(true);
  // The clip wish confines only together with a hidden cursor or the frame flag, so showing the
  // cursor lifts it and the flag brings it back.
  mouse_set_clip(true);
  EXPECT_TRUE(mouse_is_confined());
  mouse_set_cursor_hidden(false);
  EXPECT_FALSE(mouse_is_confined());
  mouse_set_frame_confine(true);
  EXPECT_TRUE(mouse_is_confined());

  // Losing focus suspends the confinement but keeps the wishes, so it returns with the focus
  // without another call.
  push_window(SDL_WINDOWEVENT_FOCUS_LOST);
  window_pump_messages();
  EXPECT_FALSE(mouse_is_confined());
  push_window(SDL_WINDOWEVENT_FOCUS_GAINED);
  window_pump_messages();
  EXPECT_TRUE(mouse_is_confined());

  mouse_set_frame_confine(false);
  mouse_set_clip(false);
  EXPECT_FALSE(mouse_is_confined());
  mouse_set_cursor_hidden(true);
}
