#pragma once
// The impact effect at a hit point: chosen from the hit material's selector for the source's
// impact group, overridden by a mover's own bullet-override table (or the table of the script
// point on the hit piece), oriented along the hit direction and scaled by the damage.

#include <cstdint>

#include "base/geometry.h"
#include "world/impact_override.h"
#include "world/object_handle.h"

class object;

constexpr float IMPACT_FULL_STRENGTH_DAMAGE = 10.0f;

struct impact_effect_hooks {
  // The material's selector answer for the impact group (-1 none); false when there is no
  // material at all (nothing is played). The default answers -1 for every known material; the game
  // installs the materials' selector.
  bool (*material_effect)(uint8_t material_index, uint8_t impact_group, int32_t* effect);
  // The mover's override for the hit (world/impact_override.h); default: no table. Destruction's
  // (the bullet overrides of the script point on the hit piece, else those of the mover's
  // level-object record) is installed by game/.
  impact_override (*mover_override)(object* mover, int shape_key, uint8_t impact_group);
  // Effect creation (the effects'): the default records nothing and answers -1.
  int32_t (*create_at)(int32_t effect, const vector3& point, const matrix33& orientation, object_handle owner,
                       float strength);
  int32_t (*create_on_mover)(int32_t effect, object_handle mover, int tag, const vector3& point,
                             const matrix33& orientation);
};
impact_effect_hooks& impact_effect_hooks_get();
void impact_effect_hooks_reset();

// 1 for damage -1, else damage / 10 clamped to 0..1.
float impact_effect_strength(float damage);
// The orientation of an impact effect: the direction's matrix with up := forward, forward := -up.
matrix33 impact_effect_orientation(const vector3& direction);
// Plays at most one effect; its id, or -1 when none was played.
int32_t object_play_impact_effect(object* obj, const vector3& point, const vector3& direction, uint8_t material_index,
                                  int shape_key, float damage, uint8_t impact_group);
