/*
 * Carries quads through two fixed lists: callers append to the queued one, the hand-off copies it
 * into the handed one and empties it, and the overlay draw walks the handed one and empties that.
 * Nothing here locks either list, so the hand-off must not overlap a draw. The bracket bitmap is
 * looked up when the HUD container loads, and its handle is kept until the next load.
 */
#include "ui/screen_quads.h"

#include "base/bitmap.h"
#include "base/message.h"
#include "render/core/draw.h"
#include "render/core/rl_draw_state.h"
#include "render/core/rl_renderer.h"
#include "render/core/rl_state_word.h"

namespace {

constexpr const char* HUD_TEXTURES = "hud_textures";
constexpr const char* BRACKET_BITMAP = "hud_bracket.tga";

// The gameplay frame fills `queued`; the hand-off copies it into `handed`, which the overlay draw
// (on the drawing thread while the next frame runs) reads.
struct quad_list {
  screen_quad quads[SCREEN_QUADS_MAX];
  int count = 0;
};
quad_list g_queued, g_handed;

int32_t g_bracket = -1;

}  // namespace

void ui_quad_draw_bitmap(int32_t bitmap, float x, float y, float rotation, float scale_x, float scale_y,
                         const uint8_t colour[4]) {
  // The count is tested before a slot is taken: with 1023 quads queued, index 1023 is filled and
  // the count becomes 1024, and the next quad is dropped.
  if (bitmap < 0 || g_queued.count >= SCREEN_QUADS_MAX) return;
  screen_quad& q = g_queued.quads[g_queued.count++];
  q = {bitmap, x, y, rotation, scale_x, scale_y, {colour[0], colour[1], colour[2], colour[3]}};
}

const screen_quad* screen_quads_queued(int* count) {
  *count = g_queued.count;
  return g_queued.quads;
}

void screen_quads_hand_off() {
  g_handed.count = g_queued.count;
  for (int i = 0; i < g_queued.count; ++i) g_handed.quads[i] = g_queued.quads[i];
  g_queued.count = 0;
}

void screen_quads_draw() {
  const rl_state_word word = rl_render_state_pack(RL_STATE_DESCS[RL_STATE_DESC_2D_DEFAULT]);
  for (int i = 0; i < g_handed.count; ++i) {
    const screen_quad& q = g_handed.quads[i];
    int width = 0, height = 0;
    // A quad with no bitmap size or a refused colour is skipped; the rest still draw.
    if (!bitmap_get_size(q.bitmap, &width, &height) || !rl_draw_set_color_rgba(q.colour)) continue;
    rl_draw_set_texture(q.bitmap);
    rl_draw_quad_rotated(q.x, q.y, float(width) * q.scale_x, float(height) * q.scale_y, q.rotation, &word);
  }
  rl_draw_set_texture(-1);
  g_handed.count = 0;
}

void screen_quads_clear() { g_queued.count = 0; }

bool hud_textures_load() {
  g_bracket = -1;
  const rl_renderer* renderer = rl_renderer::instance();
  if (!renderer || !renderer->main_device || bitmap_default_handle() < 0) return true;
  if (!peg_is_registered(HUD_TEXTURES) && !peg_load(HUD_TEXTURES, nullptr, 0)) {
    debug_printf("*** Warning: no HUD textures: %s ***\n", thread_scratch_text());
    return true;
  }
  const int32_t found = bitmap_find_or_create(BRACKET_BITMAP);
  if (bitmap_is_loaded(found)) g_bracket = found;
  return true;
}

// Asks again on each call, so a bitmap no longer loaded gives -1.
int32_t hud_bracket_bitmap() { return g_bracket >= 0 && bitmap_is_loaded(g_bracket) ? g_bracket : -1; }
