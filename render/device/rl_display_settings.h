#pragma once
// The display settings the application shell fills and hands to the renderer's start-up; the
// device keeps a copy. Initial values are those of a fresh record.

#include <cstdint>

struct rl_quality_settings {
  uint32_t quality_level = 2;
  uint32_t multisample_level = 1;  // index into the device's table of seven multisample modes
  uint32_t particle_quality = 0;
  // Seven switches; the sixth and seventh count only on a device with the Direct3D 10 features.
  uint8_t switches[7] = {1, 1, 1, 1, 1, 1, 1};
};

constexpr uint32_t RL_SETTINGS_SAVED = 1;       // the record carries the player's saved options
constexpr uint32_t RL_SETTINGS_KEEP_WIDTH = 2;  // keep the requested width in a window
constexpr uint32_t RL_SETTINGS_VSYNC = 4;

using rl_progress_hook = void (*)(const char* section);

struct rl_display_settings {
  uint32_t flags = 0;        // RL_SETTINGS_*
  uint32_t keep_height = 0;  // nonzero: keep the requested height in a window
  uint32_t width = 1280;
  uint32_t height = 720;
  uint32_t refresh_numerator = 0;  // 0: the adapter's default
  uint32_t refresh_denominator = 1;
  float aspect = 16.0f / 9.0f;
  uint32_t adapter = 0;
  uint8_t windowed = 1;
  uint8_t mode_flag = 0;  // the display-mode flag the chosen mode should match
  rl_quality_settings quality;
  rl_progress_hook section_begin = [](const char*) {};
  rl_progress_hook section_end = [](const char*) {};
};
