#pragma once
// What the render world takes from the HUD and the interface overlays each frame: the fog switch,
// the HDR level scale, the whole-screen tint and the overlay rectangles of a render view override.
// The HUD writes the values; the rectangles come from the HUD's installed source.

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

// Makes the empty overlay rectangles the default of interface_services.overlay_rects_refresh until
// the HUD lands (called from the folder's registration).
void hud_render_stand_ins(bool reset);
