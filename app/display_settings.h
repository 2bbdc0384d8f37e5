#pragma once
// The display settings the shell fills at start-up and hands to the renderer's start-up: the
// requested mode, the display adapter, the quality block and the progress hooks. Start-up
// initialises the record, then applies the command-line switches "-nod3d9", "-nod3d10" and
// "-display N"; the window opens with the record's size.

#include "app/rl_display_settings.h"

// 1280 x 720, 16/9, the adapter's default refresh (0/1), windowed, adapter 0, the quality
// defaults, flag bits 0 and 2 cleared, progress hooks that do nothing.
void display_settings_init(rl_display_settings* settings);

// The render back ends' enabled flags as the command line leaves them; the display options step
// hands them to the renderer's device choice. Both start set.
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
