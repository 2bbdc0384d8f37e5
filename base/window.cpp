/*
 * Polls the platform layer's events, rewrites them as Win32-numbered messages and offers these to
 * the registered hooks in order. What no hook consumes goes to the default handling, which works
 * from the original event: it updates the focus, minimized and quit flags and forwards input to
 * the keyboard and mouse modules. The state queries combine those flags with whether the window
 * exists. One static record holds the flags and the hook list, and hooks stay registered across
 * window_create and window_shutdown.
 */
#include "base/window.h"

#include "base/keyboard.h"
#include "base/message.h"
#include "base/mouse.h"
#include "platform/window.h"

namespace {

struct window_state {
  window_message_hook hooks[WINDOW_HOOK_MAX];
  int hook_count;
  bool focused;
  bool minimized;
  bool quit;
  bool fullscreen_flag;
};

// Static storage starts zeroed: no hooks, no focus, no quit. Hooks may therefore be added before
// the first window_create.
window_state g_window;

struct window_message {
  uint32_t message;
  uintptr_t wparam;
  intptr_t lparam;
};

// Runs the hooks; true when one consumed the message.
bool run_hooks(const window_message& m) {
  // The count is read again on each pass, so a hook added by a running hook still gets this
  // message, and clearing the list from inside a hook ends the loop.
  for (int i = 0; i < g_window.hook_count; ++i) {
    if (g_window.hooks[i](m.message, m.wparam, m.lparam)) return true;
  }
  return false;
}

// Each half keeps its low 16 bits, so a negative coordinate must be sign-extended by the reader:
// (-1, 2) packs to 0x0002FFFF.
intptr_t pack_words(int low, int high) {
  return static_cast<intptr_t>((static_cast<uint32_t>(low) & 0xFFFF) | ((static_cast<uint32_t>(high) & 0xFFFF) << 16));
}

uint32_t key_modifiers(uint32_t mods) {
  return (mods & OS_MOD_SHIFT ? KEY_SHIFTED : 0) | (mods & OS_MOD_CTRL ? KEY_CTRLED : 0) |
         (mods & OS_MOD_ALT ? KEY_ALTED : 0);
}

window_message key_message(const os_window_event& e) {
  constexpr int VK_F10 = 0x79;
  bool down = e.type == OS_WINDOW_EVENT_KEY_DOWN;
  bool alt = e.mods & OS_MOD_ALT;
  bool sys = alt || e.vk == VK_F10;
  // Bit 0 is a repeat count of 1 and the low seven bits of the key code go to bits 16 to 22; its
  // 0x80 bit becomes the extended flag. Releasing key 0xC8 without Alt gives 0xC1480001.
  uint32_t lparam = 1 | (static_cast<uint32_t>(e.key & 0x7F) << 16);
  if (e.key & 0x80) lparam |= KEY_LPARAM_EXTENDED;
  if (alt) lparam |= KEY_LPARAM_ALT;
  if (!down || e.repeat) lparam |= KEY_LPARAM_PREVIOUS;
  if (!down) lparam |= KEY_LPARAM_RELEASED;
  uint32_t message = down ? (sys ? WM_SYSKEYDOWN : WM_KEYDOWN) : (sys ? WM_SYSKEYUP : WM_KEYUP);
  return window_message{message, static_cast<uintptr_t>(e.vk), static_cast<intptr_t>(lparam)};
}

window_message button_message(const os_window_event& e) {
  bool down = e.type == OS_WINDOW_EVENT_MOUSE_DOWN;
  intptr_t at = pack_words(e.x, e.y);
  switch (e.button) {
    case 0: return {down ? WM_LBUTTONDOWN : WM_LBUTTONUP, 0, at};
    case 1: return {down ? WM_MBUTTONDOWN : WM_MBUTTONUP, 0, at};
    case 2: return {down ? WM_RBUTTONDOWN : WM_RBUTTONUP, 0, at};
    // Extra buttons count from 1 in the high word: button 4 gives 0x20000.
    default: return {down ? WM_XBUTTONDOWN : WM_XBUTTONUP, static_cast<uintptr_t>(e.button - 2) << 16, at};
  }
}

window_message size_message(uint32_t kind) {
  int width = 0, height = 0;
  // A minimized window reports 0 x 0; a restore asks the platform for the current size.
  if (kind == SIZE_RESTORED) os_window_size(&width, &height);
  return window_message{WM_SIZE, kind, pack_words(width, height)};
}

window_message message_for(const os_window_event& e) {
  switch (e.type) {
    case OS_WINDOW_EVENT_QUIT: return {WM_CLOSE, 0, 0};
    case OS_WINDOW_EVENT_RESIZED: return {WM_SIZE, SIZE_RESTORED, pack_words(e.x, e.y)};
    case OS_WINDOW_EVENT_MINIMIZED: return size_message(SIZE_MINIMIZED);
    case OS_WINDOW_EVENT_RESTORED: return size_message(SIZE_RESTORED);
    case OS_WINDOW_EVENT_FOCUS_GAINED: return {WM_ACTIVATE, 1, 0};
    case OS_WINDOW_EVENT_FOCUS_LOST: return {WM_ACTIVATE, 0, 0};
    case OS_WINDOW_EVENT_KEY_DOWN:
    case OS_WINDOW_EVENT_KEY_UP: return key_message(e);
    case OS_WINDOW_EVENT_MOUSE_MOVE: return {WM_MOUSEMOVE, 0, pack_words(e.x, e.y)};
    case OS_WINDOW_EVENT_MOUSE_DOWN:
    case OS_WINDOW_EVENT_MOUSE_UP: return button_message(e);
    case OS_WINDOW_EVENT_MOUSE_WHEEL:
      // The cast to 16 bits keeps the sign pattern: an integer dy of -1 gives 0xFF88 in the high
      // word.
      return {WM_MOUSEWHEEL, static_cast<uintptr_t>(static_cast<uint16_t>(e.dy * WHEEL_DELTA)) << 16, 0};
    case OS_WINDOW_EVENT_PAD_ADDED:
    case OS_WINDOW_EVENT_PAD_REMOVED:
    case OS_WINDOW_EVENT_NONE: break;
  }
  return {WM_DEVICECHANGE, 0, 0};
}

void set_focus(bool focused) {
  g_window.focused = focused;
  keyboard_reset();
  mouse_apply_clip();
}

// A quit hides the window at once; the window and its drawing contexts stay until shut-down has
// stopped the render thread and released the device (window_shutdown), so that nothing draws into
// or checks a window that is gone.
void close_window() {
  os_window_hide();
  // Set before the hooks run, so a hook handling WM_QUIT already sees window_quit_requested return
  // true. The result of the hooks is ignored: none can cancel the quit here.
  g_window.quit = true;
  run_hooks(window_message{WM_QUIT, 0, 0});
}

// What the window procedure does with a message no hook consumed.
void default_handling(const os_window_event& e) {
  switch (e.type) {
    case OS_WINDOW_EVENT_QUIT: close_window(); break;
    case OS_WINDOW_EVENT_MINIMIZED:
      g_window.minimized = true;
      mouse_apply_clip();
      break;
    case OS_WINDOW_EVENT_RESTORED:
      g_window.minimized = false;
      mouse_apply_clip();
      break;
    case OS_WINDOW_EVENT_FOCUS_GAINED: set_focus(true); break;
    case OS_WINDOW_EVENT_FOCUS_LOST: set_focus(false); break;
    case OS_WINDOW_EVENT_KEY_DOWN:
    case OS_WINDOW_EVENT_KEY_UP:
      if (!keyboard_post(e.key, e.type == OS_WINDOW_EVENT_KEY_DOWN, key_modifiers(e.mods))) {
        debug_printf("%s\n", thread_scratch_text());
      }
      break;
    case OS_WINDOW_EVENT_MOUSE_MOVE: mouse_post_move(e.x, e.y, e.dx, e.dy); break;
    case OS_WINDOW_EVENT_MOUSE_DOWN:
    case OS_WINDOW_EVENT_MOUSE_UP: mouse_post_button(e.button, e.type == OS_WINDOW_EVENT_MOUSE_DOWN); break;
    case OS_WINDOW_EVENT_MOUSE_WHEEL: mouse_post_wheel(e.dy); break;
    default: break;
  }
}

}  // namespace

bool window_create(int width, int height, bool fullscreen, void* param) {
  // Must be read before os_window_open, after which the window exists either way.
  bool existed = os_window_exists();
  if (width <= 0 || height <= 0) {
    msg_set("Invalid window size %dx%d", width, height);
    return false;
  }
  if (!os_window_open(width, height, fullscreen)) {
    msg_set("Window creation failed: %s", os_last_error());
    return false;
  }
  app_set_fullscreen_flag(fullscreen);
  // Resizing or restyling a live window keeps its focus and minimized state; only a new window, or
  // one reopened after a quit, starts afresh.
  if (!existed || g_window.quit) {
    g_window.focused = true;
    g_window.minimized = false;
    g_window.quit = false;
  }
  mouse_apply_clip();
  return true;
}

uint32_t window_style_for(bool fullscreen) { return fullscreen ? WINDOW_STYLE_FULLSCREEN : WINDOW_STYLE_WINDOWED; }

void* window_get_hwnd() { return os_window_handle(); }

bool window_is_minimized() { return os_window_exists() && g_window.minimized; }

// The quit test matters because a closed window is only hidden and still exists until shut-down.
bool window_is_active() { return os_window_exists() && !g_window.quit && g_window.focused && !g_window.minimized; }

void window_pump_messages() {
  os_window_event e;
  while (os_poll_event(&e)) {
    // Closing the window by its frame also ends the session: one close is enough.
    if (e.type == OS_WINDOW_EVENT_QUIT && g_window.quit) continue;
    // Consuming a message also skips its state change: a hook that returns true for WM_CLOSE keeps
    // the window open.
    if (!run_hooks(message_for(e))) default_handling(e);
  }
}

bool window_add_message_hook(window_message_hook hook) {
  if (!hook) {
    msg_set("No window hook given");
    return false;
  }
  if (g_window.hook_count == WINDOW_HOOK_MAX) {
    msg_set("Window hook list full (%d)", WINDOW_HOOK_MAX);
    return false;
  }
  // Duplicates are not filtered, so a hook added twice takes two slots and can run twice per
  // message.
  g_window.hooks[g_window.hook_count++] = hook;
  return true;
}

void window_remove_message_hooks() { g_window.hook_count = 0; }

bool window_quit_requested() { return g_window.quit; }

void window_shutdown() {
  os_video_stop();
  // The quit flag is left as it is, so window_quit_requested keeps its answer until a later
  // window_create.
  g_window.focused = false;
  g_window.minimized = false;
}

void app_set_fullscreen_flag(bool fullscreen) { g_window.fullscreen_flag = fullscreen; }

bool app_fullscreen_flag() { return g_window.fullscreen_flag; }
