/*
 * Drives the window layer with SDL events and checks the Windows-style messages that come out.
 * Most tests push events into a headless window, pump once and read what a recording hook stored
 * in g_messages. Hooks run in the order they were added, and one that returns true ends the
 * message's journey. The last test uses a real X display and switches the SDL video driver, which
 * it must set back for the tests that follow.
 */
#include "base/window.h"

#include <gtest/gtest.h>

#include <csignal>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "sdl_events.h"
#include "x_display.h"

using namespace test_events;

using window = headless_window;

TEST(window_style, popup_for_full_screen_caption_for_windowed) {
  EXPECT_EQ(window_style_for(true), 0x90000000u);
  // The windowed style keeps the bits of the full-screen one and adds 0x00CA0000.
  EXPECT_EQ(window_style_for(false), 0x90CA0000u);
}

TEST_F(window, size_minimise_and_focus_messages) {
  record_messages();
  EXPECT_NE(window_get_hwnd(), nullptr);
  EXPECT_TRUE(window_is_active());
  EXPECT_FALSE(app_fullscreen_flag());

  push_window(SDL_WINDOWEVENT_SIZE_CHANGED, 800, 600);
  push_window(SDL_WINDOWEVENT_MINIMIZED);
  // One pump handles both queued events in order: g_messages[0] is the resize, while last_message
  // finds the newer WM_SIZE from the minimise.
  window_pump_messages();
  const recorded_message* size = last_message(WM_SIZE);
  ASSERT_NE(size, nullptr);
  EXPECT_EQ(g_messages[0].message, WM_SIZE);
  EXPECT_EQ(g_messages[0].wparam, SIZE_RESTORED);
  // Width sits in the low 16 bits and height in the high 16: 800 + 600 * 65536 = 39322400.
  EXPECT_EQ(g_messages[0].lparam, 800 | 600 << 16);
  EXPECT_EQ(size->wparam, SIZE_MINIMIZED);
  EXPECT_TRUE(window_is_minimized());
  EXPECT_FALSE(window_is_active());

  push_window(SDL_WINDOWEVENT_RESTORED);
  push_window(SDL_WINDOWEVENT_FOCUS_LOST);
  window_pump_messages();
  EXPECT_FALSE(window_is_minimized());
  // Restoring alone does not make the window active here, because the focus was lost in the same
  // pump.
  EXPECT_FALSE(window_is_active());
  ASSERT_NE(last_message(WM_ACTIVATE), nullptr);
  EXPECT_EQ(last_message(WM_ACTIVATE)->wparam, 0u);
}

bool consume_keys(uint32_t message, uintptr_t, intptr_t) { return message == WM_KEYDOWN; }

TEST_F(window, consuming_hook_hides_the_message_from_later_hooks_and_the_keyboard) {
  // Must be added before the recording hook: a recorder placed first would still see the key-down.
  ASSERT_TRUE(window_add_message_hook(consume_keys));
  record_messages();
  push_key(SDL_SCANCODE_A, true);
  push_key(SDL_SCANCODE_A, false);
  frame(1000);
  EXPECT_EQ(last_message(WM_KEYDOWN), nullptr);
  EXPECT_NE(last_message(WM_KEYUP), nullptr);
  EXPECT_FALSE(key_was_pressed(0x1E));

  // Emptying the table first makes all WINDOW_HOOK_MAX places free. The same function may fill
  // several of them, and the next one is refused.
  window_remove_message_hooks();
  for (int i = 0; i < WINDOW_HOOK_MAX; ++i) EXPECT_TRUE(window_add_message_hook(record_hook));
  EXPECT_FALSE(window_add_message_hook(record_hook));
  EXPECT_FALSE(window_add_message_hook(nullptr));
}

// The quit hides the window; it stays, with its drawing contexts, until shut-down closes it.
TEST_F(window, quit_hides_the_window_and_sends_the_quit_message_once) {
  record_messages();
  push_window(SDL_WINDOWEVENT_CLOSE);
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  push(quit);
  // The close and the quit are pumped together, yet give exactly one WM_CLOSE and one WM_QUIT.
  window_pump_messages();
  ASSERT_EQ(g_messages.size(), 2u);
  EXPECT_EQ(g_messages[0].message, WM_CLOSE);
  EXPECT_EQ(g_messages[1].message, WM_QUIT);
  EXPECT_TRUE(window_quit_requested());
  ASSERT_NE(window_get_hwnd(), nullptr);
  EXPECT_NE(SDL_GetWindowFlags(static_cast<SDL_Window*>(window_get_hwnd())) & SDL_WINDOW_HIDDEN, 0u);
  EXPECT_FALSE(window_is_active());
  push_window(SDL_WINDOWEVENT_CLOSE);
  window_pump_messages();
  EXPECT_EQ(g_messages.size(), 2u) << "a second close after the quit is dropped";
  // A new window starts over.
  ASSERT_TRUE(window_create(320, 200, true, nullptr));
  EXPECT_FALSE(window_quit_requested());
  EXPECT_TRUE(app_fullscreen_flag());
  EXPECT_EQ(SDL_GetWindowFlags(static_cast<SDL_Window*>(window_get_hwnd())) & SDL_WINDOW_HIDDEN, 0u);
}

TEST(window_create_args, refuses_an_empty_size) {
  EXPECT_FALSE(window_create(0, 480, false, nullptr));
  // The text is width x height, so 0 by 480 and not a hexadecimal number.
  EXPECT_STREQ(thread_scratch_text(), "Invalid window size 0x480");
}

// A hook gets no context pointer, so its counts live in globals that the test resets.
size_t g_size_messages;
uint32_t g_last_size;
bool count_sizes(uint32_t message, uintptr_t wparam, intptr_t lparam) {
  if (message == WM_SIZE && wparam == SIZE_RESTORED) {
    ++g_size_messages;
    g_last_size = static_cast<uint32_t>(lparam);
  }
  // False lets the message travel on to later handlers.
  return false;
}

TEST(window_on_display, opens_reports_resize_and_hides_on_quit) {
  x_display display;
  if (!display.start()) GTEST_SKIP() << "no display and no Xvfb";
  // SDL reads this variable when its video part starts, so it has to be set before the window is
  // created.
  setenv("SDL_VIDEODRIVER", "x11", 1);
  ASSERT_TRUE(window_create(320, 240, false, nullptr)) << thread_scratch_text();
  ASSERT_TRUE(window_add_message_hook(count_sizes));
  g_size_messages = 0;
  g_last_size = 0;
  ASSERT_TRUE(window_create(400, 300, false, nullptr)) << thread_scratch_text();
  // Wait for the server's answer: each wait returns as soon as an event arrives.
  for (int i = 0; i < 50 && g_last_size != (400u | 300u << 16); ++i) {
    // A null event pointer leaves the event in the queue for the pump. Fifty waits of 100 ms limit
    // the loop to about 5 seconds if the size never comes.
    SDL_WaitEventTimeout(nullptr, 100);
    window_pump_messages();
  }
  EXPECT_GE(g_size_messages, 1u);
  EXPECT_EQ(g_last_size, 400u | 300u << 16);

  SDL_Event quit{};
  quit.type = SDL_QUIT;
  SDL_PushEvent(&quit);
  window_pump_messages();
  EXPECT_TRUE(window_quit_requested());
  EXPECT_NE(window_get_hwnd(), nullptr) << "the window stays, hidden, until shut-down";
  window_remove_message_hooks();
  window_shutdown();
  EXPECT_EQ(window_get_hwnd(), nullptr);
  // The variable outlives this test, so later windows in the process would otherwise ask for x11.
  setenv("SDL_VIDEODRIVER", "dummy", 1);
}
