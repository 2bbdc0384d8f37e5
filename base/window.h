#pragma once
// The application window: creation and restyling, active and minimised states, the message
// pump, and the hooks that receive every message with Win32 numbering.

#include <cstdint>

// Window messages and their parameters as the game's handlers expect them.
constexpr uint32_t WM_SIZE = 0x0005;      // wparam SIZE_*, lparam width | height << 16
constexpr uint32_t WM_ACTIVATE = 0x0006;  // wparam 1 active, 0 inactive
constexpr uint32_t WM_CLOSE = 0x0010;
constexpr uint32_t WM_QUIT = 0x0012;
constexpr uint32_t WM_KEYDOWN = 0x0100;  // wparam virtual key, lparam Win32 key bits
constexpr uint32_t WM_KEYUP = 0x0101;
constexpr uint32_t WM_SYSKEYDOWN = 0x0104;  // with Alt held (or F10)
constexpr uint32_t WM_SYSKEYUP = 0x0105;
constexpr uint32_t WM_DEVICECHANGE = 0x0219;
constexpr uint32_t WM_MOUSEMOVE = 0x0200;  // lparam x | y << 16
constexpr uint32_t WM_LBUTTONDOWN = 0x0201;
constexpr uint32_t WM_LBUTTONUP = 0x0202;
constexpr uint32_t WM_RBUTTONDOWN = 0x0204;
constexpr uint32_t WM_RBUTTONUP = 0x0205;
constexpr uint32_t WM_MBUTTONDOWN = 0x0207;
constexpr uint32_t WM_MBUTTONUP = 0x0208;
constexpr uint32_t WM_MOUSEWHEEL = 0x020A;   // wparam high word: steps x 120, above 0 up
constexpr uint32_t WM_XBUTTONDOWN = 0x020B;  // wparam high word: extra button 1..
constexpr uint32_t WM_XBUTTONUP = 0x020C;

constexpr uint32_t SIZE_RESTORED = 0;
constexpr uint32_t SIZE_MINIMIZED = 1;
constexpr uint32_t WHEEL_DELTA = 120;
// Key message lparam bits.
constexpr uint32_t KEY_LPARAM_EXTENDED = 1u << 24;
constexpr uint32_t KEY_LPARAM_ALT = 1u << 29;
constexpr uint32_t KEY_LPARAM_PREVIOUS = 1u << 30;
constexpr uint32_t KEY_LPARAM_RELEASED = 1u << 31;

constexpr uint32_t WINDOW_STYLE_FULLSCREEN = 0x90000000;  // WS_POPUP | WS_VISIBLE
constexpr uint32_t WINDOW_STYLE_WINDOWED = 0x90CA0000;    // ... | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX

// A hook sees every message on the pumping thread; true consumes it (later hooks and the
// default handling do not see it).
using window_message_hook = bool (*)(uint32_t message, uintptr_t wparam, intptr_t lparam);
constexpr int WINDOW_HOOK_MAX = 16;

// Creates the window, or resizes and restyles the existing one. `param` (an instance handle
// some callers pass) is ignored.
bool window_create(int width, int height, bool fullscreen, void* param);
uint32_t window_style_for(bool fullscreen);
void* window_get_hwnd();
bool window_is_minimized();
// Has the focus and is not minimised.
bool window_is_active();
// Dispatches every waiting message to the hooks and the default handling.
void window_pump_messages();
// Appends a hook; false when the list is full.
bool window_add_message_hook(window_message_hook hook);
void window_remove_message_hooks();
// True once the quit message went out (the window was asked to close and closed).
bool window_quit_requested();
// Closes the window and stops the video layer (end of the program, tests).
void window_shutdown();

void app_set_fullscreen_flag(bool fullscreen);
bool app_fullscreen_flag();
