#pragma once
// Test helpers: a headless window on SDL's dummy driver, a settable input clock, and synthetic
// events pushed through SDL's real event queue.

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "base/input_clock.h"
#include "base/keyboard.h"
#include "base/message.h"
#include "base/mouse.h"
#include "base/window.h"

namespace test_events {

inline uint32_t g_now_ms;
inline uint32_t test_clock() { return g_now_ms; }

inline Uint32 window_id() { return SDL_GetWindowID(static_cast<SDL_Window*>(window_get_hwnd())); }

inline void push(SDL_Event& e) { ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError(); }

inline void push_key(SDL_Scancode code, bool down, Uint16 mods = KMOD_NONE, bool repeat = false) {
  SDL_Event e{};
  e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  e.key.windowID = window_id();
  e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
  e.key.repeat = repeat;
  e.key.keysym.scancode = code;
  e.key.keysym.mod = mods;
  push(e);
}

// Button 0 left, 1 middle, 2 right, 3.. extra.
inline void push_button(int button, bool down, int x = 0, int y = 0) {
  SDL_Event e{};
  e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
  e.button.windowID = window_id();
  e.button.button = static_cast<Uint8>(button + 1);
  e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
  e.button.x = x;
  e.button.y = y;
  push(e);
}

inline void push_motion(int x, int y, int dx, int dy) {
  SDL_Event e{};
  e.type = SDL_MOUSEMOTION;
  e.motion.windowID = window_id();
  e.motion.x = x;
  e.motion.y = y;
  e.motion.xrel = dx;
  e.motion.yrel = dy;
  push(e);
}

inline void push_wheel(int steps) {
  SDL_Event e{};
  e.type = SDL_MOUSEWHEEL;
  e.wheel.windowID = window_id();
  e.wheel.y = steps;
  e.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
  push(e);
}

inline void push_window(SDL_WindowEventID id, int data1 = 0, int data2 = 0) {
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.windowID = window_id();
  e.window.event = id;
  e.window.data1 = data1;
  e.window.data2 = data2;
  push(e);
}

// One game frame: pump the window messages, then let the devices take them.
inline void frame(uint32_t now_ms) {
  g_now_ms = now_ms;
  window_pump_messages();
  keyboard_frame_update();
  mouse_frame_update();
}

// A headless window with the test clock; everything is put back afterwards.
class headless_window : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    g_now_ms = 1000;
    input_set_clock(test_clock);
    ASSERT_TRUE(window_create(640, 480, false, nullptr)) << thread_scratch_text();
    window_pump_messages();
    keyboard_reset();
    mouse_reset();
  }
  void TearDown() override {
    window_remove_message_hooks();
    window_shutdown();
    keyboard_reset();
    mouse_reset();
    input_set_guide_open(false);
    input_set_clock(nullptr);
  }
};

}  // namespace test_events

namespace test_events {

// Records every message the window hands to its hooks.
struct recorded_message {
  uint32_t message;
  uintptr_t wparam;
  intptr_t lparam;
};
inline std::vector<recorded_message> g_messages;
inline bool record_hook(uint32_t message, uintptr_t wparam, intptr_t lparam) {
  g_messages.push_back({message, wparam, lparam});
  return false;
}
inline void record_messages() {
  g_messages.clear();
  window_add_message_hook(record_hook);
}
inline const recorded_message* last_message(uint32_t message) {
  for (auto it = g_messages.rbegin(); it != g_messages.rend(); ++it) {
    if (it->message == message) return &*it;
  }
  return nullptr;
}

}  // namespace test_events
