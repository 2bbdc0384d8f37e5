#pragma once
// The display settings the application shell fills at start-up and hands to the renderer's
// start-up: the requested mode, the display adapter, the quality block and the progress hooks.
// The device keeps a copy. A fresh record holds the initial values: 1280 x 720, 16/9, the
// adapter's default refresh (0/1), windowed, adapter 0, the quality defaults, flag bits 0 and 2
// cleared, progress hooks that do nothing.

#include <cstdint>

constexpr int RL_QUALITY_SWITCH_COUNT = 7;

struct rl_quality_settings {
  uint32_t level = 2;
  uint32_t multisample = 1;       // index into the device's seven multisample modes
  uint32_t particle_quality = 0;  // handed to the particle renderer
  // The sixth and seventh are honoured only on a device with Direct3D 10 features.
  uint8_t switches[RL_QUALITY_SWITCH_COUNT] = {1, 1, 1, 1, 1, 1, 1};
};

constexpr uint32_t DISPLAY_FLAG_SAVED_OPTIONS = 1u << 0;  // the player's saved options chose the mode
constexpr uint32_t DISPLAY_FLAG_KEEP_WIDTH = 1u << 1;     // keep the requested width in a window
constexpr uint32_t DISPLAY_FLAG_VSYNC = 1u << 2;

// A start-up progress hook: a section name on begin, null on end.
using display_progress_fn = void (*)(const char* section);

struct rl_display_settings {
  uint32_t flags = 0;
  uint32_t keep_height = 0;  // non-zero: keep the requested height in a window
  uint32_t width = 1280;
  uint32_t height = 720;
  uint32_t refresh_numerator = 0;  // 0: the adapter's default
  uint32_t refresh_denominator = 1;
  float aspect = 16.0f / 9.0f;
  uint32_t adapter = 0;  // 0-based
  bool windowed = true;
  uint8_t mode_flag = 0;  // the display-mode flag the chosen mode's bit 0 should match
  rl_quality_settings quality;
  display_progress_fn begin_section = [](const char*) {};
  display_progress_fn end_section = [](const char*) {};
};
