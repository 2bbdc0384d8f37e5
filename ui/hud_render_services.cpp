#include "ui/hud_render_services.h"

uint8_t hud_fog_switch = 1;
float hud_hdr_level_scale = 1.0f;

hud_screen_tint_values& hud_screen_tint() {
  static hud_screen_tint_values values;
  return values;
}

void hud_overlay_rects_refresh(hud_overlay_rects& out) { out = hud_overlay_rects{}; }  // MINIMAL: no HUD documents

void hud_core_draw() {}          // MINIMAL: no HUD yet
void hud_render() {}             // MINIMAL: no HUD documents yet
void ui_overlay_draw_hooks() {}  // MINIMAL: no letterbox bars or full-screen effects yet
