/*
 * Drives the keyboard code with synthetic SDL events and checks the three places a key shows up:
 * state queries, recorded window messages and the press ring. A pushed event passes through
 * window_pump_messages into a queue, and keyboard_frame_update then applies that queue to the key
 * state, so a query made between the two still sees the old state. The frame helper covers both
 * steps at once.
 */
#include "base/keyboard.h"

#include <gtest/gtest.h>

#include "sdl_events.h"

using namespace test_events;

using keyboard = headless_window;

TEST_F(keyboard, key_changes_state_at_the_frame_update_and_pressed_lasts_one_frame) {
  push_key(SDL_SCANCODE_A, true);
  window_pump_messages();
  EXPECT_FALSE(key_get_state(0x1E, nullptr));  // queued until the frame update

  keyboard_frame_update();
  bool went_down = false;
  EXPECT_TRUE(key_get_state(0x1E, &went_down));
  EXPECT_TRUE(went_down);
  EXPECT_TRUE(key_is_held(0x1E));
  EXPECT_TRUE(key_was_pressed(0x1E));

  // No event arrives for this frame: the hold carries over, while the press flag is cleared.
  frame(1016);
  EXPECT_TRUE(key_is_held(0x1E));
  EXPECT_FALSE(key_was_pressed(0x1E));

  push_key(SDL_SCANCODE_A, false);
  frame(1033);
  EXPECT_FALSE(key_is_held(0x1E));
}

TEST_F(keyboard, press_and_release_in_one_frame_still_reports_the_press) {
  push_key(SDL_SCANCODE_SPACE, true);
  // The key is up both before and after this frame, so comparing the two states would miss the
  // press; it has to be noted as each queued event is applied.
  push_key(SDL_SCANCODE_SPACE, false);
  frame(1000);
  EXPECT_TRUE(key_was_pressed(KEY_SPACE));
  EXPECT_FALSE(key_is_held(KEY_SPACE));
}

TEST_F(keyboard, window_messages_carry_virtual_key_and_win32_key_bits) {
  record_messages();
  // F10 is sent as a system key even without Alt. Both Enter keys share virtual key 13 and scan
  // code 0x1C, so only the extended bit tells them apart.
  struct row {
    SDL_Scancode key;
    Uint16 mods;
    uint32_t message;
    uintptr_t vk;
    // The low bits hold a repeat count of 1 and the scan code starts at bit 16, so A gives
    // 0x001E0001.
    uint32_t lparam;
  } rows[] = {
      {SDL_SCANCODE_A, KMOD_NONE, WM_KEYDOWN, 'A', 1 | 0x1E << 16},
      {SDL_SCANCODE_RETURN, KMOD_LALT, WM_SYSKEYDOWN, 13, 1 | 0x1C << 16 | KEY_LPARAM_ALT},
      {SDL_SCANCODE_KP_ENTER, KMOD_NONE, WM_KEYDOWN, 13, 1 | 0x1C << 16 | KEY_LPARAM_EXTENDED},
      {SDL_SCANCODE_F10, KMOD_NONE, WM_SYSKEYDOWN, 0x79, 1 | 0x44 << 16},
      {SDL_SCANCODE_UP, KMOD_NONE, WM_KEYDOWN, 0x26, 1 | 0x48 << 16 | KEY_LPARAM_EXTENDED},
  };
  for (const row& r : rows) {
    // Messages accumulate, so without this the fixed indexes 0 and 1 would keep reading the first
    // row.
    g_messages.clear();
    push_key(r.key, true, r.mods);
    push_key(r.key, false, r.mods);
    window_pump_messages();
    ASSERT_EQ(g_messages.size(), 2u) << r.key;
    EXPECT_EQ(g_messages[0].message, r.message) << r.key;
    EXPECT_EQ(g_messages[0].wparam, r.vk) << r.key;
    EXPECT_EQ(static_cast<uint32_t>(g_messages[0].lparam), r.lparam) << r.key;
    // In Win32 each key-up message number is its key-down number plus one, for the plain and the
    // system pair alike.
    EXPECT_EQ(g_messages[1].message, r.message + 1) << r.key;
    EXPECT_EQ(static_cast<uint32_t>(g_messages[1].lparam), r.lparam | KEY_LPARAM_PREVIOUS | KEY_LPARAM_RELEASED);
  }
}

TEST_F(keyboard, queue_and_press_ring_refuse_beyond_32) {
  // 40 presses in one frame: the queue takes 32.
  for (int i = 0; i < 20; ++i) {
    push_key(SDL_SCANCODE_Q, true, KMOD_LSHIFT);
    push_key(SDL_SCANCODE_Q, false, KMOD_LSHIFT);
  }
  for (int i = 0; i < 20; ++i) push_key(SDL_SCANCODE_W, true, KMOD_LCTRL, i > 0);
  frame(1000);
  // The queue held 16 Q press/release pairs: 16 presses reach the ring.
  // Next frame adds 20 more presses; the ring keeps 32, oldest first.
  for (int i = 0; i < 20; ++i) push_key(SDL_SCANCODE_E, true, KMOD_LALT, i > 0);
  frame(1016);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(key_press_ring_pop(), 0x10u | KEY_SHIFTED) << i;
  // 16 Q and 20 E presses make 36, so the last four E presses are refused.
  for (int i = 0; i < 16; ++i) EXPECT_EQ(key_press_ring_pop(), 0x12u | KEY_ALTED) << i;
  EXPECT_EQ(key_press_ring_pop(), 0u);
  EXPECT_TRUE(key_is_held(0x12));
  EXPECT_FALSE(key_is_held(0x11));  // W never got into the full queue
}

TEST_F(keyboard, guide_overlay_suppresses_and_focus_change_resets) {
  push_key(SDL_SCANCODE_W, true);
  frame(1000);
  input_set_guide_open(true);
  EXPECT_FALSE(key_is_held(0x11));
  EXPECT_FALSE(key_was_pressed(0x11));
  // The overlay masks only the held and pressed queries; the stored state survives, so closing it
  // brings the hold back without a new event.
  EXPECT_TRUE(key_get_state(0x11, nullptr));
  input_set_guide_open(false);
  EXPECT_TRUE(key_is_held(0x11));

  push_window(SDL_WINDOWEVENT_FOCUS_LOST);
  frame(1016);
  EXPECT_FALSE(key_get_state(0x11, nullptr));
  // The W press was not popped earlier, so an empty ring shows that losing focus discards pending
  // presses too.
  EXPECT_EQ(key_press_ring_pop(), 0u);
}

TEST(key_names, keys_and_mouse_ids_come_from_one_table) {
  char name[32];
  // Extended keys carry 0x80 on top of the scan code: keypad Enter is 0x1C + 0x80 = 0x9C, and Up
  // is 0x48 + 0x80 = 0xC8.
  struct row {
    int code;
    const char* name;
  } rows[] = {{0x01, "Esc"}, {0x1E, "A"}, {0x39, "Spacebar"}, {0x2A, "L Shift"}, {0x9C, "Num Enter"}, {0xC8, "Up"}};
  for (const row& r : rows) {
    ASSERT_TRUE(key_name(r.code, name, sizeof name)) << r.code;
    EXPECT_STREQ(name, r.name);
  }
  EXPECT_FALSE(key_name(0x54, name, sizeof name));
  // A failed lookup still writes an empty string, replacing the name left by the loop.
  EXPECT_STREQ(name, "");
  EXPECT_FALSE(key_name(300, name, sizeof name));
  char small[4];
  // Four bytes hold three characters and the terminator; a cut name still counts as success.
  EXPECT_TRUE(key_name(0x39, small, sizeof small));
  EXPECT_STREQ(small, "Spa");
  EXPECT_STREQ(mouse_button_name(0), "MENU_MOUSE_BTN_LEFT");
  EXPECT_STREQ(mouse_button_name(6), "MENU_MOUSE_BTN_7");
  EXPECT_STREQ(mouse_button_name(7), "");
  EXPECT_STREQ(mouse_axis_name(2), "MENU_MOUSE_WHEEL");
}
