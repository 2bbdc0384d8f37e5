/*
 * Owns one SDL window and turns SDL's event queue into os_window_event records. Video must be
 * started before events flow: os_window_open starts it by itself, and os_video_stop closes the
 * window before it shuts SDL's subsystems down. os_poll_event pulls SDL events through translate,
 * which hands each kind to its own helper and rejects what has no counterpart. Window, video and
 * GL choice are kept in plain globals without a lock, and the functions that need a window check
 * the pointer first.
 */
#include "platform/window.h"

#include <SDL.h>

#include <chrono>

#include "platform/input.h"

namespace {

SDL_Window* g_window;
bool g_video_started;
bool g_use_gl;
int g_execution_state_requests;

uint32_t mods_of(Uint16 sdl_mods) {
  uint32_t mods = 0;
  if (sdl_mods & KMOD_SHIFT) mods |= OS_MOD_SHIFT;
  if (sdl_mods & KMOD_CTRL) mods |= OS_MOD_CTRL;
  if (sdl_mods & KMOD_ALT) mods |= OS_MOD_ALT;
  return mods;
}

// SDL buttons 1 left, 2 middle, 3 right, 4.. extra -> 0 left, 1 middle, 2 right, 3.. extra.
int button_of(Uint8 sdl_button) { return sdl_button - 1; }

bool translate_window_event(const SDL_WindowEvent& w, os_window_event* out) {
  // Events still queued for a window that is gone, or for one not opened here, are dropped.
  if (!g_window || w.windowID != SDL_GetWindowID(g_window)) return false;
  switch (w.event) {
    // SDL sends this one for resizes made by the program as well as by the user.
    case SDL_WINDOWEVENT_SIZE_CHANGED:
      out->type = OS_WINDOW_EVENT_RESIZED;
      out->x = w.data1;
      out->y = w.data2;
      return true;
    case SDL_WINDOWEVENT_MINIMIZED: out->type = OS_WINDOW_EVENT_MINIMIZED; return true;
    case SDL_WINDOWEVENT_RESTORED: out->type = OS_WINDOW_EVENT_RESTORED; return true;
    case SDL_WINDOWEVENT_FOCUS_GAINED: out->type = OS_WINDOW_EVENT_FOCUS_GAINED; return true;
    case SDL_WINDOWEVENT_FOCUS_LOST: out->type = OS_WINDOW_EVENT_FOCUS_LOST; return true;
    // A close request only reports the quit; the window stays until os_window_close.
    case SDL_WINDOWEVENT_CLOSE: out->type = OS_WINDOW_EVENT_QUIT; return true;
    default: return false;
  }
}

bool translate_key_event(const SDL_KeyboardEvent& k, os_window_event* out) {
  os_key key;
  // A key without a mapping produces no event, neither down nor up.
  if (!os_key_from_scancode(k.keysym.scancode, &key)) return false;
  out->type = k.type == SDL_KEYDOWN ? OS_WINDOW_EVENT_KEY_DOWN : OS_WINDOW_EVENT_KEY_UP;
  out->key = key.code;
  out->vk = key.vk;
  out->mods = mods_of(k.keysym.mod);
  out->repeat = k.repeat != 0;
  return true;
}

// The record is cleared first, so fields an event kind does not fill read as 0. It is overwritten
// even when the result is false.
bool translate(const SDL_Event& e, os_window_event* out) {
  *out = os_window_event{};
  switch (e.type) {
    case SDL_QUIT: out->type = OS_WINDOW_EVENT_QUIT; return true;
    case SDL_WINDOWEVENT: return translate_window_event(e.window, out);
    case SDL_KEYDOWN:
    case SDL_KEYUP: return translate_key_event(e.key, out);
    case SDL_MOUSEMOTION:
      out->type = OS_WINDOW_EVENT_MOUSE_MOVE;
      out->x = e.motion.x;
      out->y = e.motion.y;
      out->dx = e.motion.xrel;
      out->dy = e.motion.yrel;
      return true;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      out->type = e.type == SDL_MOUSEBUTTONDOWN ? OS_WINDOW_EVENT_MOUSE_DOWN : OS_WINDOW_EVENT_MOUSE_UP;
      out->button = button_of(e.button.button);
      out->x = e.button.x;
      out->y = e.button.y;
      // SDL's left button 1 becomes 0; a button number of 0 would become -1 and is refused here.
      return out->button >= 0;
    case SDL_MOUSEWHEEL:
      out->type = OS_WINDOW_EVENT_MOUSE_WHEEL;
      // With flipped (natural) scrolling SDL reports the opposite sign, so a y of -1 is turned
      // back to 1 and above 0 stays up.
      out->dy = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y : e.wheel.y;
      return true;
    // SDL can announce one game controller both as a controller and as a joystick, so a single pad
    // may yield two of these events.
    case SDL_CONTROLLERDEVICEADDED:
    case SDL_JOYDEVICEADDED: out->type = OS_WINDOW_EVENT_PAD_ADDED; return true;
    case SDL_CONTROLLERDEVICEREMOVED:
    case SDL_JOYDEVICEREMOVED: out->type = OS_WINDOW_EVENT_PAD_REMOVED; return true;
    default: return false;
  }
}

Uint32 style_flags(bool fullscreen) { return fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP | SDL_WINDOW_BORDERLESS : 0; }

}  // namespace

bool os_video_start() {
  if (g_video_started) return true;
  // Unless a driver was chosen, the one of the display variable is used, so that a display
  // that cannot be reached fails here instead of SDL falling back to its off-screen driver.
  const char* chosen = SDL_GetHint(SDL_HINT_VIDEODRIVER);
  if (!chosen || !chosen[0]) {
    const char* x11 = SDL_getenv("DISPLAY");
    const char* wayland = SDL_getenv("WAYLAND_DISPLAY");
    // X11 wins when both variables are set. With neither set no hint is given and SDL picks the
    // driver itself.
    if (x11 && x11[0])
      SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "x11", SDL_HINT_DEFAULT);
    else if (wayland && wayland[0])
      SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "wayland", SDL_HINT_DEFAULT);
  }
  if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    return false;
  }
  g_video_started = true;
  return true;
}

void os_video_stop() {
  if (!g_video_started) return;
  // The window has to go while the video subsystem still runs; the flush then discards events that
  // would otherwise greet a later start.
  os_window_close();
  SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
  SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
  g_video_started = false;
}

const char* os_last_error() { return SDL_GetError(); }

// The override priority beats the environment variable, which outranks hints of normal and default
// priority.
void os_video_use_dummy_driver() { SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "dummy", SDL_HINT_OVERRIDE); }

const char* os_video_driver() {
  const char* name = g_video_started ? SDL_GetCurrentVideoDriver() : nullptr;
  return name ? name : "";
}

bool os_message_box(const char* caption, const char* text) {
  return SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, caption, text, g_window) == 0;
}

bool os_window_open(int width, int height, bool fullscreen) {
  // An open window is reused, not recreated: it keeps the GL ability it was made with, so a
  // changed os_window_use_gl takes effect only after os_window_close.
  if (g_window) {
    SDL_ShowWindow(g_window);
    return os_window_reshape(width, height, fullscreen);
  }
  if (!os_video_start()) return false;
  Uint32 gl = 0;
  if (g_use_gl) {
    // The GL device draws into its own framebuffer objects: the window needs colour only.
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
    gl = SDL_WINDOW_OPENGL;
  }
  g_window = SDL_CreateWindow("zvk", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                              SDL_WINDOW_SHOWN | gl | style_flags(fullscreen));
  if (!g_window) {
    return false;
  }
  return true;
}

bool os_window_exists() { return g_window != nullptr; }

void os_window_use_gl(bool on) { g_use_gl = on; }

// Asks the window itself, since g_use_gl may have changed after it was opened.
bool os_window_is_gl() { return g_window && (SDL_GetWindowFlags(g_window) & SDL_WINDOW_OPENGL) != 0; }

bool os_window_reshape(int width, int height, bool fullscreen) {
  if (!g_window) return false;
  // Fullscreen is switched first because SDL does not change the border of a fullscreen window:
  // going back to windowed, the caption can return only once fullscreen has ended.
  if (SDL_SetWindowFullscreen(g_window, fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
    return false;
  }
  SDL_SetWindowBordered(g_window, fullscreen ? SDL_FALSE : SDL_TRUE);
  SDL_SetWindowSize(g_window, width, height);
  return true;
}

void os_window_close() {
  if (!g_window) return;
  SDL_DestroyWindow(g_window);
  g_window = nullptr;
  // The focus change the destruction queued belongs to the closed window.
  SDL_FlushEvent(SDL_WINDOWEVENT);
}

void os_window_hide() {
  if (g_window) SDL_HideWindow(g_window);
}

void* os_window_handle() { return g_window; }

bool os_window_size(int* width, int* height) {
  if (!g_window) return false;
  SDL_GetWindowSize(g_window, width, height);
  return true;
}

void os_window_set_grab(bool grab) {
  if (g_window) SDL_SetWindowGrab(g_window, grab ? SDL_TRUE : SDL_FALSE);
}

void os_window_set_relative_mouse(bool on) {
  if (g_window) SDL_SetRelativeMouseMode(on ? SDL_TRUE : SDL_FALSE);
}

void os_set_execution_state(uint32_t flags) {
  constexpr auto MIN_GAP = std::chrono::seconds(1);
  static std::chrono::steady_clock::time_point last;
  static bool made = false;
  if ((flags & (OS_ES_SYSTEM_REQUIRED | OS_ES_DISPLAY_REQUIRED)) == 0) return;
  auto now = std::chrono::steady_clock::now();
  // A dropped request does not move the time stamp: of requests at 0, 400 and 1200 ms the first
  // and third count. The made flag lets the first one through whatever the clock reads.
  if (made && now - last < MIN_GAP) return;
  made = true;
  last = now;
  // Counted even when video is not started and there is no screen saver call to make.
  ++g_execution_state_requests;
  if (g_video_started) SDL_DisableScreenSaver();
}

int os_execution_state_requests() { return g_execution_state_requests; }

void os_cursor_show(bool show) {
  if (g_video_started) SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE);
}

bool os_poll_event(os_window_event* out) {
  if (!g_video_started) return false;
  SDL_Event e;
  // Keeps pulling past untranslatable events, so false means the queue was drained.
  while (SDL_PollEvent(&e)) {
    if (translate(e, out)) return true;
  }
  return false;
}

bool os_wait_event(int timeout_ms) {
  if (!g_video_started) return false;
  // The null pointer leaves the event in the queue for os_poll_event. That event may be one
  // translate rejects, so a true here can still be followed by a false there.
  return SDL_WaitEventTimeout(nullptr, timeout_ms) == 1;
}
