#include "game/world_wiring.h"

#include "characters/human_anim.h"
#include "weapons/weapon_bindings.h"
#include "world/human_actor.h"
#include "world/weapon_records.h"

bool world_wiring_install() {
  human_actor_hooks& h = human_actor_hooks_get();
  h.play_action = anim_play_action;
  h.set_base_state = anim_set_base_state;
  h.action_running = anim_action_running;
  h.action_is = anim_action_is;
  h.action_finish = anim_action_finish;
  h.base_state_is = anim_base_state_is;
  h.blend_to = anim_blend_to;
  h.push_away = human_push_away;
  h.equip_selected = human_equip_selected;
  weapon_info_lookup_install(weapon_from_handle);
  return true;
}
