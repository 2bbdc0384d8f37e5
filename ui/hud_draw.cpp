#include "ui/hud_draw.h"

void hud_overlay_rects_refresh(hud_overlay_rects& out) { out = hud_overlay_rects{}; }  // MINIMAL: no HUD documents

void hud_core_draw() {}          // MINIMAL: no HUD yet
void hud_render() {}             // MINIMAL: no HUD documents yet
void ui_overlay_draw_hooks() {}  // MINIMAL: no letterbox bars or full-screen effects yet
