#pragma once
// Display-mode choice and the window of a device's init: the mode closest to the requested one
// among the adapter's modes, the desktop's mode when the player saved none, and the window made
// (or resized) to the chosen size.

#include <cstdint>

#include "render/device/rl_device.h"

// Chooses among `modes` by area distance, then aspect distance, then refresh distance, then a
// matching mode flag first (a stable order: the first listed wins a tie). Writes width, height,
// refresh, aspect = width / height, adapter 0, `windowed` and the winner's flag bit into `out`'s
// mode fields. False, changing nothing, when there are no modes.
bool rl_choose_display_mode(rl_display_settings* out, const rl_display_mode* modes, uint32_t count, uint32_t width,
                            uint32_t height, uint32_t refresh, uint8_t mode_flag, bool windowed);
// The desktop mode of the adapter, chosen among `modes`, full-screen.
bool rl_default_display_mode(rl_display_settings* out, rl_device* device, uint32_t adapter,
                             const rl_display_mode* modes, uint32_t count);

// Makes or resizes the window; false when it cannot be made.
using rl_window_create_fn = bool (*)(int width, int height, bool fullscreen, void* param);
// None by default (tests and tools make no window); the game installs the window layer's.
void rl_set_window_create(rl_window_create_fn create);

// The mode a device's init brings up: the record's saved mode (flag bit 0) or the desktop's, a
// kept width or height in a window with the aspect following, and the window. Writes the mode
// fields of `out` and reports the size. False with "Failed to create window.".
bool rl_device_setup_window(rl_device* device, rl_display_settings* out, const rl_display_settings& settings,
                            const rl_display_mode* modes, uint32_t count, uint32_t* width, uint32_t* height,
                            void* param);
