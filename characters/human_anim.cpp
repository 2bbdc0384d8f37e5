#include "characters/human_anim.h"

#include <strings.h>

#include "base/text.h"
#include "world/human_actor.h"

void anim_play_action(human_actor* h, const char* name, int layer) {  // MINIMAL: recorded
  str_ncopy(h->anim.action, name, sizeof h->anim.action);
  h->anim.action_layer = layer;
  h->anim.action_frame = 0;
  ++h->anim.actions_started;
}

void anim_set_base_state(human_actor* h, const char* name, float /*blend_seconds*/) {
  str_ncopy(h->anim.base_state, name, sizeof h->anim.base_state);
}

bool anim_action_running(const human_actor* h, int layer) {
  return h->anim.action[0] && (layer < 0 || h->anim.action_layer == layer);
}

bool anim_action_is(const human_actor* h, const char* name) {
  return h->anim.action[0] && strcasecmp(h->anim.action, name) == 0;
}

void anim_action_finish(human_actor* h) {
  h->anim.action[0] = 0;
  h->anim.action_layer = -1;
}

bool anim_base_state_is(const human_actor* h, const char* name) { return strcasecmp(h->anim.base_state, name) == 0; }

void anim_blend_to(human_actor* h, const vector3& position, const matrix33& orientation, float /*seconds*/) {
  h->anim.blending = true;
  h->anim.blend_position = position;
  h->anim.blend_orientation = orientation;
}

void human_push_away(human_actor* h, const vector3& /*from*/) { ++h->pushes; }  // MINIMAL: counted

void human_equip_selected(human_actor* h) {
  if (!h->selected) return;
  h->weapon_held = true;
  ++h->weapon_equips;
}
