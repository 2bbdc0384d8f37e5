#pragma once
// Asks a top-level window of the current X display to close, as a window manager does when its
// close button is pressed (the WM_DELETE_WINDOW protocol message). Kept apart from the tests so
// that Xlib's macros stay out of them.

// False when no window of that title was found or the display could not be opened.
bool x_window_close(const char* title);
