#pragma once
// The application window and its event queue behind SDL2. Events come out as our own neutral
// records; the base library turns them into the window messages the game expects.

#include <cstdint>

// Starts SDL's video and event support (once). SDL_VIDEODRIVER picks the driver ("dummy" when
// headless); otherwise the display variable does (DISPLAY: "x11", else WAYLAND_DISPLAY:
// "wayland"). False on failure; os_last_error() tells why.
bool os_video_start();
void os_video_stop();
// The last failure text of the platform layer on this thread.
const char* os_last_error();
// Picks SDL's dummy video driver (no display needed; it wins over SDL_VIDEODRIVER); call
// before os_video_start.
void os_video_use_dummy_driver();
// The name of the video driver in use ("x11", "wayland", "dummy"...); "" before os_video_start.
const char* os_video_driver();
// A modal box with an OK button; false when no box could be shown (no display).
bool os_message_box(const char* caption, const char* text);

// The one application window. Windowed windows have a caption and can be minimised.
bool os_window_open(int width, int height, bool fullscreen);
// Windows opened from now on can carry an OpenGL context (the GL render device needs this
// before the window opens).
void os_window_use_gl(bool on);
// Whether the open window can carry an OpenGL context.
bool os_window_is_gl();
bool os_window_exists();
// Resizes and restyles the open window.
bool os_window_reshape(int width, int height, bool fullscreen);
void os_window_close();
// Hides the window and keeps it (and its drawing contexts) until it is closed; shown again by
// os_window_open.
void os_window_hide();
// Opaque handle of the window (null when none).
void* os_window_handle();
bool os_window_size(int* width, int* height);
// Confines the cursor to the window (grab) and shows or hides it.
void os_window_set_grab(bool grab);
void os_cursor_show(bool show);
// Relative mouse mode: the cursor stays put and the movement keeps coming at the window's edge.
void os_window_set_relative_mouse(bool on);

// The keep-awake request: the display and the system do not idle while the game is played
// (SDL's screen saver switch). Requests closer than a second to the last one made are dropped.
constexpr uint32_t OS_ES_SYSTEM_REQUIRED = 0x00000001u;
constexpr uint32_t OS_ES_DISPLAY_REQUIRED = 0x00000002u;
void os_set_execution_state(uint32_t flags);
// Keep-awake requests made so far (tests).
int os_execution_state_requests();

enum os_window_event_type : uint8_t {
  OS_WINDOW_EVENT_NONE,
  OS_WINDOW_EVENT_QUIT,
  OS_WINDOW_EVENT_RESIZED,  // x, y: new client size
  OS_WINDOW_EVENT_MINIMIZED,
  OS_WINDOW_EVENT_RESTORED,
  OS_WINDOW_EVENT_FOCUS_GAINED,
  OS_WINDOW_EVENT_FOCUS_LOST,
  OS_WINDOW_EVENT_KEY_DOWN,  // key, vk, mods, repeat
  OS_WINDOW_EVENT_KEY_UP,
  OS_WINDOW_EVENT_MOUSE_MOVE,  // x, y position; dx, dy relative movement
  OS_WINDOW_EVENT_MOUSE_DOWN,  // button 0 left, 1 middle, 2 right, 3.. extra; x, y
  OS_WINDOW_EVENT_MOUSE_UP,
  OS_WINDOW_EVENT_MOUSE_WHEEL,  // dy: steps, above 0 up
  OS_WINDOW_EVENT_PAD_ADDED,
  OS_WINDOW_EVENT_PAD_REMOVED,
};

constexpr uint32_t OS_MOD_SHIFT = 1;
constexpr uint32_t OS_MOD_CTRL = 2;
constexpr uint32_t OS_MOD_ALT = 4;

struct os_window_event {
  os_window_event_type type;
  bool repeat;
  int32_t x, y;
  int32_t dx, dy;
  int32_t button;
  int32_t key;  // set-1 scan code, +128 for extended keys
  int32_t vk;   // Win32 virtual-key number
  uint32_t mods;
};

// Takes the next event for the game; false when the queue is empty. Events the game has no
// use for (unknown keys, other windows) are skipped.
bool os_poll_event(os_window_event* out);
// Blocks until an event is waiting or the time runs out; true when one is waiting.
bool os_wait_event(int timeout_ms);
