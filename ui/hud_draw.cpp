#include "ui/hud_draw.h"

#include "base/message.h"
#include "base/wide_text.h"
#include "render/core/rl_context.h"
#include "render/core/rl_draw_state.h"
#include "render/core/text.h"
#include "render/device/rl_device.h"
#include "ui/hud_notices.h"
#include "ui/hud_timer.h"
#include "ui/loc_texts.h"
#include "ui/screen_quads.h"

namespace {

// The upper left's lines, and the secondary messages' first line a third down the screen.
constexpr int32_t HUD_MARGIN = 6;
constexpr int32_t HUD_LINE_STEP = 20;
constexpr int32_t SHADOW_OFFSET = 1;

struct hud_font_state {
  int32_t index = -1;
  bool tried = false;
};
hud_font_state g_font;

// White text over a dark shadow, so it reads over sky and ground.
void shadowed_text(int32_t x, int32_t y, const char16_t* text) {
  rl_draw_set_color(0, 0, 0, 200);
  const int32_t shadow_x = x == RL_TEXT_CENTRE ? x : x + SHADOW_OFFSET;
  rl_draw_text_scaled_wide(shadow_x, y + SHADOW_OFFSET, text, 1.0f, g_font.index);
  rl_draw_set_color(255, 255, 255, 255);
  rl_draw_text_scaled_wide(x, y, text, 1.0f, g_font.index);
}

void shadowed_narrow(int32_t x, int32_t y, const char* text) {
  char16_t wide[HUD_MESSAGE_TEXT_SIZE];
  ansi_to_wide(wide, HUD_MESSAGE_TEXT_SIZE, text);
  shadowed_text(x, y, wide);
}

// The objective line shows the localised text of its id, or the text itself.
void objective_draw(int32_t y) {
  const char* id = hud_objective_text();
  const char16_t* text = loc_text_by_name(id);
  if (text)
    shadowed_text(HUD_MARGIN, y, text);
  else
    shadowed_narrow(HUD_MARGIN, y, id);
}

int32_t screen_height() {
  rl_device* device = nullptr;
  return rl_context_get_device(&device) && device ? static_cast<int32_t>(device->height()) : 0;
}

}  // namespace

// MINIMAL: the HUD subsystem: the HUD documents; the rectangles stay empty.
void hud_overlay_rects_refresh(hud_overlay_rects& out) { out = hud_overlay_rects{}; }

int32_t hud_font_load() {
  if (g_font.tried) return g_font.index;
  g_font.tried = true;
  msg_clear();
  g_font.index = rl_font_load(HUD_FONT_NAME);
  if (g_font.index < 0)
    debug_printf("HUD: no font \"%s\", the HUD draws no text: %s\n", HUD_FONT_NAME, thread_scratch_text());
  return g_font.index;
}

void hud_core_draw() {
  if (g_font.index < 0 || hud_hidden()) return;
  int32_t y = HUD_MARGIN;
  if (*hud_objective_text()) {
    objective_draw(y);
    y += HUD_LINE_STEP;
  }
  if (hud_timer().visible[0] && hud_timer().text[0]) shadowed_narrow(HUD_MARGIN, y, hud_timer().text);
  y = screen_height() / 3;
  for (int i = 0; i < hud_notices_count(true); ++i, y += HUD_LINE_STEP)
    shadowed_text(RL_TEXT_CENTRE, y, hud_notice_text(true, i));
}

void hud_render() { screen_quads_draw(); }
void ui_overlay_draw_hooks() {}
