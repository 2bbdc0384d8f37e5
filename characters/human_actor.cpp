/*
 * Keeps a fixed-size list of registered humans, held as plain pointers without ownership, and
 * writes simple animation and equipment state on a human. Handle lookup scans that list, so a
 * human is found only while registered. Starting an action stores its name, which the running
 * tests read until finishing empties it.
 */
#include "characters/human_actor.h"

#include <strings.h>

#include "base/text.h"

namespace {

struct human_list {
  // Rows at or past the count may hold stale pointers, as removing and clearing only lower the
  // count.
  human* rows[HUMANS_MAX] = {};
  int count = 0;
};

human_list& list() {
  static human_list instance;
  return instance;
}

}  // namespace

bool human_register(human* h) {  // MINIMAL: the owner registers its humans
  human_list& l = list();
  if (!h || l.count == HUMANS_MAX) return false;
  for (int i = 0; i < l.count; ++i)
    if (l.rows[i] == h) return false;
  l.rows[l.count++] = h;
  return true;
}

void human_unregister(human* h) {
  human_list& l = list();
  for (int i = 0; i < l.count; ++i)
    if (l.rows[i] == h) {
      // The last row fills the gap, so order is not kept: removing B from A, B, C, D leaves A, D,
      // C. A loop going upward by index would then skip D.
      l.rows[i] = l.rows[--l.count];
      return;
    }
}

void humans_clear() { list().count = 0; }
int human_count() { return list().count; }
human* human_at(int index) { return index >= 0 && index < list().count ? list().rows[index] : nullptr; }

human* human_actor_from_handle(object_handle handle) {
  for (int i = 0; i < list().count; ++i)
    if (list().rows[i]->handle == handle) return list().rows[i];
  return nullptr;
}

void anim_play_action(human* h, const char* name, int layer) {  // MINIMAL: recorded
  str_ncopy(h->anim.action, name, sizeof h->anim.action);
  h->anim.action_layer = layer;
  h->anim.action_frame = 0;
  ++h->anim.actions_started;
}

void anim_set_base_state(human* h, const char* name, float /*blend_seconds*/) {
  str_ncopy(h->anim.base_state, name, sizeof h->anim.base_state);
}

bool anim_action_running(const human* h, int layer) {
  // A negative layer matches whichever layer the action plays on.
  return h->anim.action[0] && (layer < 0 || h->anim.action_layer == layer);
}

bool anim_action_is(const human* h, const char* name) {
  return h->anim.action[0] && strcasecmp(h->anim.action, name) == 0;
}

void anim_action_finish(human* h) {
  h->anim.action[0] = 0;
  h->anim.action_layer = -1;
}

bool anim_base_state_is(const human* h, const char* name) { return strcasecmp(h->anim.base_state, name) == 0; }

void anim_blend_to(human* h, const vector3& position, const matrix33& orientation, float /*seconds*/) {
  h->anim.blending = true;
  h->anim.blend_position = position;
  h->anim.blend_orientation = orientation;
}

vector3 human_centre(const human* h) { return h->position + h->orientation.up * (h->height * 0.5f); }
vector3 human_eye(const human* h) { return h->position + h->orientation.up * (h->height * 0.93f); }

void human_push_away(human* h, const vector3& /*from*/) { ++h->pushes; }  // MINIMAL: counted

void human_equip_selected(human* h) {
  if (!h->selected) return;
  h->weapon_held = true;
  ++h->weapon_equips;
}
