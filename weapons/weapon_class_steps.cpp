/*
 * Walks the weapon pool once a frame and hands each live weapon of three classes to its own
 * continuous step; other classes cost only the test.
 */
#include "weapons/weapon_class_steps.h"

#include "base/frame_timer.h"
#include "weapons/arc_welder.h"
#include "weapons/utility_weapons.h"
#include "weapons/weapon.h"
#include "weapons/weapon_table.h"

void weapon_class_steps_pass(float) {
  weapon* const* live = weapons_live();
  const float frame_rate = frame_timer_get().frame_rate;
  for (int i = 0; i < WEAPON_POOL_SIZE; ++i) {
    weapon* w = live[i];
    // Pool slots can be null, and the switch below reads `winfo`, so it must be present.
    if (!w || w->handle == OBJECT_HANDLE_NONE || !w->winfo || w->is_being_destroyed()) continue;
    switch (w->winfo->weapon_class) {
      case WEAPON_CLASS_ARC_WELDER: arc_welder_update(w, frame_rate); break;
      case WEAPON_CLASS_REPAIR: weapon_repair_effects(w); break;
      case WEAPON_CLASS_FLAME: weapon_flame_effects(w); break;
      default: break;
    }
  }
}
