/*
 * Turns a hit into at most one created effect. object_play_impact_effect asks the hook table for
 * the material's effect, lets a mover's override replace it, then orients the result and hands it
 * to one of two creation hooks. The hooks sit in one shared table that starts with defaults
 * creating nothing, so an effect appears once real ones are installed.
 */
#include "world/level/impact_effects.h"

#include "base/hook_table.h"
#include "base/matrix.h"
#include "world/materials.h"
#include "world/object.h"

namespace {

// Success with effect -1 lets the caller go on to the mover's override, which may still name an
// effect.
bool material_no_selector(uint8_t material_index, uint8_t, int32_t* effect) {
  *effect = -1;
  return material_from_id(material_index) != nullptr || material_from_id(0) != nullptr;
}
impact_override no_override(object*, int, uint8_t) { return {}; }
int32_t create_nothing(int32_t, const vector3&, const matrix33&, object_handle, float) { return -1; }
int32_t create_on_mover_nothing(int32_t, object_handle, int, const vector3&, const matrix33&) { return -1; }

// The game installs the effects' selector and effect objects over these defaults.
const impact_effect_hooks DEFAULT_HOOKS = {material_no_selector, no_override, create_nothing, create_on_mover_nothing};
impact_effect_hooks g_hooks = DEFAULT_HOOKS;

// The subtype of building movers.
constexpr uint8_t SUBTYPE_BUILDING = 1;

}  // namespace

HOOK_TABLE_DEFINE(impact_effect_hooks, g_hooks, DEFAULT_HOOKS);

impact_effect_hooks& impact_effect_hooks_get() {
  // A null material_effect counts as an unfilled table: all four hooks go back to their defaults,
  // not just this one.
  if (!g_hooks.material_effect) impact_effect_hooks_reset();
  return g_hooks;
}

void impact_effect_hooks_reset() { g_hooks = DEFAULT_HOOKS; }

float impact_effect_strength(float damage) {
  // Tested before the clamp, which would turn -1 into strength 0.
  if (damage == -1.0f) return 1.0f;
  const float s = damage / IMPACT_FULL_STRENGTH_DAMAGE;
  return s < 0.0f ? 0.0f : s > 1.0f ? 1.0f : s;
}

matrix33 impact_effect_orientation(const vector3& direction) {
  matrix33 m;
  matrix33_from_direction(m, direction);
  // The old up is saved because the next line overwrites it. Swapping two axes alone would mirror
  // the matrix; negating one keeps it a rotation.
  const vector3 up = m.up;
  m.up = m.forward;
  m.forward = up * -1.0f;
  return m;
}

int32_t object_play_impact_effect(object* obj, const vector3& point, const vector3& direction, uint8_t material_index,
                                  int shape_key, float damage, uint8_t impact_group) {
  impact_effect_hooks& hooks = impact_effect_hooks_get();
  int32_t effect = -1;
  if (!hooks.material_effect(material_index, impact_group, &effect)) return -1;
  impact_override chosen;
  if (obj && obj->type == OBJECT_TYPE_MOVER) {
    chosen = hooks.mover_override(obj, shape_key, impact_group);
    // A dead plain mover keeps the material's effect unless a script point chose.
    const bool own_table_allowed = chosen.at_script_point || obj->subtype == SUBTYPE_BUILDING || !obj->is_dead();
    // An override of -1 leaves the material's effect standing.
    if (chosen.has_table && own_table_allowed && chosen.effect != -1) effect = chosen.effect;
  }
  // Checked only after the override, since that can supply an effect where the material had none.
  if (effect < 0) return -1;
  const matrix33 orientation = impact_effect_orientation(direction);
  // With a null obj this relies on a default impact_override having at_script_point false. This
  // path passes no strength.
  if (chosen.at_script_point && obj->subtype == SUBTYPE_BUILDING)
    return hooks.create_on_mover(effect, obj->handle, chosen.tag, point, orientation);
  return hooks.create_at(effect, point, orientation, obj ? obj->handle : OBJECT_HANDLE_NONE,
                         impact_effect_strength(damage));
}
