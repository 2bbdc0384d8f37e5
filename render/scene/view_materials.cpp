/*
 * Keeps material ids in a fixed static table; a slot number stays valid until the clear empties
 * all slots together.
 */
#include "render/scene/view_materials.h"

#include "base/message.h"

namespace {

struct view_material {
  uint32_t id = 0;
  // Tells a free slot from a taken one, so id 0 can be stored too.
  bool used = false;
};

view_material g_table[RL_VIEW_MATERIALS_MAX];
rl_xray_values g_xray;

}  // namespace

uint8_t rl_view_material_add(uint32_t material_id) {
  for (int i = 0; i < RL_VIEW_MATERIALS_MAX; ++i) {
    if (g_table[i].used) continue;
    // No search for duplicates: an id added twice takes two slots.
    g_table[i] = {material_id, true};
    return static_cast<uint8_t>(i);
  }
  msg_set("the view-material table holds %d materials", RL_VIEW_MATERIALS_MAX);
  return RL_VIEW_MATERIAL_NONE;
}

bool rl_view_material_get(uint8_t slot, uint32_t* material_id) {
  // On failure the caller's `material_id` is left unwritten.
  if (slot >= RL_VIEW_MATERIALS_MAX || !g_table[slot].used) return false;
  *material_id = g_table[slot].id;
  return true;
}

int rl_view_material_count() {
  int n = 0;
  for (const view_material& m : g_table) n += m.used;
  return n;
}

// The x-ray values keep their state.
void rl_view_materials_clear() {
  for (view_material& m : g_table) m = view_material{};
}

rl_xray_values& rl_xray_values_get() { return g_xray; }
