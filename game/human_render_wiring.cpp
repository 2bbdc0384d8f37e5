#include "game/human_render_wiring.h"

#include "characters/human_render.h"
#include "effects/material_effects.h"
#include "effects/matfx_table.h"
#include "render/resources/skin_instance.h"

namespace {

// The dissolve effect on a human's skin, already `passed_ms` into its run; its effect map is
// registered at once so the new skin shows it this frame.
int32_t dissolve_add(void* skin, bool dead, int32_t length_ms, int32_t passed_ms) {
  matfx_params params;
  matfx_params_init(&params, 0, length_ms > 0 ? length_ms : -1);
  params.start_offset = passed_ms;
  const int32_t handle =
      material_effect_add(static_cast<rl_skin_instance*>(skin), material_effect_weapon_hit(dead), params);
  if (handle >= 0) material_effect_register_pending();
  return handle;
}

}  // namespace

bool human_render_wiring_install() {
  human_render_hooks& hooks = human_render_hooks_get();
  hooks.dissolve_add = dissolve_add;
  hooks.dissolve_remove = material_effect_remove;
  return true;
}
