#pragma once
// What the render world takes from the HUD and the interface overlays each frame: the fog switch,
// the HDR level scale, the whole-screen tint, the overlay rectangles of a render view override and
// the drawing steps of the gameplay state's overlays.

#include <cstdint>

// Some HUD modes turn the fog off (on by default).
extern uint8_t hud_fog_switch;
// The HDR level v of the time of day becomes scale x (v - 10) + 10 (1.0 at start).
extern float hud_hdr_level_scale;

struct hud_screen_tint_values {
  float colour[4] = {1.0f, 1.0f, 1.0f, 1.0f};
  float brightness = 1.0f;
};
hud_screen_tint_values& hud_screen_tint();

// The screen rectangles of "dummybox1" and "dummybox2" (left, top, right, bottom each).
struct hud_overlay_rects {
  float rects[2][4] = {};
};
// MINIMAL: the HUD documents are not built; the rectangles stay empty.
void hud_overlay_rects_refresh(hud_overlay_rects& out);

// MINIMAL: the HUD is not built; both draw nothing.
void hud_core_draw();
void hud_render();
// MINIMAL: the interface overlays (letterbox bars, full-screen effects) are not built.
void ui_overlay_draw_hooks();
