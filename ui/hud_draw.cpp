#include "ui/hud_draw.h"

#include "ui/screen_quads.h"

// MINIMAL: the HUD subsystem: the HUD, its documents and the interface overlays (letterbox bars,
// full-screen effects); the rectangles stay empty and of the HUD only its in-world bitmaps are drawn.
void hud_overlay_rects_refresh(hud_overlay_rects& out) { out = hud_overlay_rects{}; }

void hud_core_draw() {}
void hud_render() { screen_quads_draw(); }
void ui_overlay_draw_hooks() {}
