#include "render/scene/hud_render_services.h"

#include "base/hook_table.h"

namespace {

void no_rects(hud_overlay_rects& out) { out = hud_overlay_rects{}; }

const hud_render_hooks DEFAULT_HOOKS{no_rects};
hud_render_hooks g_hooks = DEFAULT_HOOKS;

}  // namespace

HOOK_TABLE_DEFINE(hud_render_hooks, g_hooks, DEFAULT_HOOKS);

uint8_t hud_fog_switch = 1;
float hud_hdr_level_scale = 1.0f;

hud_screen_tint_values& hud_screen_tint() {
  static hud_screen_tint_values values;
  return values;
}

hud_render_hooks& hud_render_hooks_get() { return g_hooks; }
void hud_render_hooks_reset() { g_hooks = hud_render_hooks{no_rects}; }
