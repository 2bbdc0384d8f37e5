#pragma once
// The display settings the shell fills at start-up and hands to the renderer's start-up: the
// requested mode, the display adapter, the quality block and the progress hooks. Start-up
// initialises the record, then applies the command-line switches "-nod3d9", "-nod3d10" and
// "-display N"; the window opens with the record's size.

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
  uint32_t flags;
  uint32_t keep_height;  // non-zero: keep the requested height in a window
  uint32_t width;
  uint32_t height;
  uint32_t refresh_numerator;  // 0: the adapter's default
  uint32_t refresh_denominator;
  float aspect;
  uint32_t adapter;  // 0-based
  bool windowed;
  uint8_t mode_flag;  // the display-mode flag the chosen mode's bit 0 should match
  rl_quality_settings quality;
  display_progress_fn begin_section;
  display_progress_fn end_section;
};

// 1280 x 720, 16/9, the adapter's default refresh (0/1), windowed, adapter 0, the quality
// defaults, flag bits 0 and 2 cleared, progress hooks that do nothing.
void display_settings_init(rl_display_settings* settings);

// MINIMAL: the render back ends are not built; until they own their enabled flags, the shell
// keeps them here. Both start set.
struct render_backend_flags {
  bool d3d10_enabled = true;
  bool d3d9_enabled = true;
};

// Registers "-nod3d9", "-nod3d10" and "-display" (once; later calls find them registered).
bool display_switches_register();

// Applies the parsed switches: "-nod3d9" and "-nod3d10" clear the back end's enabled flag,
// "-display N" selects adapter N - 1 (0 when that is negative). False, with a reason, when the
// "-display" value is not a whole number; nothing is changed then.
bool display_settings_apply_switches(rl_display_settings* settings, render_backend_flags* backends);

// The program's record and back-end flags.
rl_display_settings& app_display_settings();
render_backend_flags& app_render_backends();
