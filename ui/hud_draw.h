#pragma once
// The HUD's and the interface overlays' parts of the frame: the overlay rectangles the render world
// reads and the drawing steps run after the scene.

#include "render/scene/hud_render_services.h"

// MINIMAL: the HUD subsystem: the HUD documents; the rectangles stay empty.
void hud_overlay_rects_refresh(hud_overlay_rects& out);

// MINIMAL: the HUD subsystem: the HUD; it draws nothing.
void hud_core_draw();
// The HUD's in-world bitmaps that the gameplay frame queued (ui/screen_quads.h).
void hud_render();
// MINIMAL: the user-interface subsystem: the interface overlays (letterbox bars, full-screen
// effects).
void ui_overlay_draw_hooks();
