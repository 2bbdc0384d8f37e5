#pragma once
// The HUD's and the interface overlays' parts of the frame: the overlay rectangles the render world
// reads and the drawing steps run after the scene.

#include <cstdint>

#include "render/scene/hud_render_services.h"

// The HUD's font, built from DejaVu Sans with the demo content.
constexpr const char* HUD_FONT_NAME = "hud_font";

// MINIMAL: the HUD subsystem: the HUD documents; the rectangles stay empty.
void hud_overlay_rects_refresh(hud_overlay_rects& out);

// Loads the HUD's font once (the interface's start-up, after the renderer); a missing font leaves
// one message and the HUD draws no text. The font index, or -1.
int32_t hud_font_load();

// MINIMAL: the HUD subsystem: the HUD; hud_core_draw draws the current objective's text and the
// mission timer in the upper left and the secondary messages centred, as plain white text with a
// dark shadow, while the HUD is not hidden; hud_render draws the queued in-world bitmaps.
void hud_core_draw();
// The HUD's in-world bitmaps that the gameplay frame queued (ui/screen_quads.h).
void hud_render();
// MINIMAL: the user-interface subsystem: the interface overlays (letterbox bars, full-screen
// effects).
void ui_overlay_draw_hooks();
