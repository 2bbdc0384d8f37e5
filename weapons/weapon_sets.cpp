/*
 * Answers questions about the weapon a human uses from that weapon's row and state flags, with
 * bare-handed values when there is no human or no weapon.
 */
#include "weapons/weapon_sets.h"

#include "characters/human.h"
#include "characters/human_equipment.h"
#include "weapons/weapon.h"
#include "weapons/weapon_table.h"

namespace {

const weapon* weapon_in_use(const human* h) { return h ? weapon_from_object(human_get_weapon(h)) : nullptr; }

}  // namespace

int human_weapon_anim_set(const human*) { return WEAPON_SET_BARE_HANDS; }

float human_weapon_move_factor(const human* h) {
  const weapon* w = weapon_in_use(h);
  if (!w || !w->winfo) return 1.0f;
  // Reading the subtype needs no null test: weapon_in_use gives null for a null human.
  return h->subtype == OBJECT_SUBTYPE_PLAYER ? w->winfo->player_move_speed : w->winfo->npc_move_speed;
}

bool human_weapon_busy(const human* h) {
  const weapon* w = weapon_in_use(h);
  return w && (w->state_flags & WEAPON_BUSY) != 0;
}
