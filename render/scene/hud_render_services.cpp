/*
 * Holds the HUD's values as shared state that starts neutral: fog on, scale 1, white tint.
 */
#include "render/scene/hud_render_services.h"

#include "base/hook_table.h"
#include "services/interface_services.h"

namespace {

// Overwrites the whole record, so no rectangle from an earlier refresh stays in it.
void no_rects(hud_overlay_rects& out) { out = hud_overlay_rects{}; }

}  // namespace

uint8_t hud_fog_switch = 1;
float hud_hdr_level_scale = 1.0f;

hud_screen_tint_values& hud_screen_tint() {
  static hud_screen_tint_values values;
  return values;
}

void hud_render_stand_ins(bool reset) { HOOK_STAND_IN(interface_services, overlay_rects_refresh, no_rects, reset); }
