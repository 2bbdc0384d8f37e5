#pragma once
// Bitmaps drawn at screen points over the world (the corner brackets around highlighted objects):
// queued during the gameplay frame, handed to the HUD's overlay draw at the frame's hand-off, and
// drawn there as rotated, tinted quads.

#include <cstdint>

// MINIMAL: the HUD subsystem: the HUD's in-world bitmap table; a fixed queue of quads per frame
// stands in for it.
constexpr int SCREEN_QUADS_MAX = 1024;

struct screen_quad {
  int32_t bitmap = -1;
  float x = 0.0f, y = 0.0f;  // the quad's centre in pixels, origin top left, y down
  float rotation = 0.0f;     // radians, clockwise on the screen
  float scale_x = 1.0f, scale_y = 1.0f;
  uint8_t colour[4] = {255, 255, 255, 255};  // red, green, blue, alpha
};

// Queues a quad of the bitmap's size times the scales (nothing for bitmap -1 or a full queue).
void ui_quad_draw_bitmap(int32_t bitmap, float x, float y, float rotation, float scale_x, float scale_y,
                         const uint8_t colour[4]);
// The quads queued so far this frame.
const screen_quad* screen_quads_queued(int* count);
// The frame's hand-off (main thread, the drawing thread waiting): the queue becomes the quads the
// next overlay draw shows and starts empty again.
void screen_quads_hand_off();
// The overlay draw: draws the handed quads, then forgets them.
void screen_quads_draw();
// Forgets the queued quads (a new world); those handed over are drawn once still.
void screen_quads_clear();

// The HUD's texture container ("hud_textures" in the data folder, made with the demo textures),
// loaded once a render device and its bitmap manager exist (a start-up step; nothing without a
// device). A missing container is reported and the brackets are not drawn: true either way.
bool hud_textures_load();
// The corner bracket's bitmap ("hud_bracket", a white L on a clear ground with its corner at the
// centre); -1 while the container is not loaded.
int32_t hud_bracket_bitmap();
