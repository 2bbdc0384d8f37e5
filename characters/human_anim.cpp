/*
 * Answers questions and carries out orders about a human's animation, resolving state and action
 * names to numbers and passing them to the controller whose pointer the human holds. A name that
 * resolves to no usable number starts nothing, and the queries then answer false. The action
 * queries and the finish walk the same slot array with one shared test of what runs, so an action
 * that fades out is already gone for them.
 */
#include "characters/human_anim.h"

#include "characters/anim/anim_controller.h"
#include "characters/anim/anim_names.h"
#include "characters/anim/anim_playback.h"
#include "characters/human.h"
#include "world/human_actor.h"

namespace {

constexpr int FINISH_FRAMES = 3;  // 0.1 s

// An action slot (neither base layer nor layer) whose play goes on.
bool action_plays(const anim_controller* c, const anim_slot& s) {
  // Base states and layers share the slot array with actions; without this test a walk cycle would
  // count as a running action.
  if (!(s.flags & ANIM_SLOT_IN_USE) || (s.flags & (ANIM_SLOT_BASE_LAYER | ANIM_SLOT_LAYER))) return false;
  return !anim_player_is_anim_done(c->player, s.play) && !anim_player_is_fading_out(c->player, s.play);
}

const anim_slot* running_action(const anim_controller* c, int id) {
  // The walk stops at the first free slot, so it relies on the slots in use standing together at
  // the front.
  for (int i = 0; c && i < c->slot_count && (c->slots[i].flags & ANIM_SLOT_IN_USE); ++i) {
    const anim_slot& s = c->slots[i];
    // The id may be an action or a layer group, as the callers pass both; -1 takes the first
    // running action.
    if (action_plays(c, s) && (id == -1 || anim_controller_slot_matches(i, id, c))) return &s;
  }
  return nullptr;
}

}  // namespace

bool human_anim_attach(human_actor* h, anim_controller* c) {
  if (!h) return false;
  h->anim.controller = c;
  return true;
}

anim_controller* human_anim_controller(const human_actor* h) { return h ? h->anim.controller : nullptr; }

void human_anim_update(human_actor* h) {
  anim_controller* c = human_anim_controller(h);
  anim_controller_update(c);
  anim_controller_remove_finished(c);
}

void human_anim_play_action(human_actor* h, const char* name, int layer) {
  anim_controller* c = human_anim_controller(h);
  int action = anim_action_from_name(name);
  if (c && action >= 0) anim_play_action(c, action, layer, 0, 1.0f, 1.0f);
}

void human_anim_set_base_state(human_actor* h, const char* name, float blend_seconds) {
  anim_controller* c = human_anim_controller(h);
  int state = anim_state_from_name(name);
  // State 0 is refused along with failed lookups, whereas action 0 can be played.
  if (c && state > 0) anim_controller_set_base_state(c, blend_seconds, state, -1, -1, -1);
}

bool human_anim_action_running(const human_actor* h, int layer) {
  return running_action(human_anim_controller(h), layer) != nullptr;
}

bool human_anim_action_is(const human_actor* h, const char* name) {
  int action = anim_action_from_name(name);
  return action >= 0 && running_action(human_anim_controller(h), action) != nullptr;
}

int human_anim_action_frames(const human_actor* h, int layer) {
  const anim_controller* c = human_anim_controller(h);
  const anim_slot* s = running_action(c, layer);
  return s ? anim_player_get_frames_played(c->player, s->play) : -1;
}

void human_anim_action_finish(human_actor* h) {
  anim_controller* c = human_anim_controller(h);
  // Plays already fading out fail the test, so a second call does not restart their fade.
  for (int i = 0; c && i < c->slot_count && (c->slots[i].flags & ANIM_SLOT_IN_USE); ++i)
    if (action_plays(c, c->slots[i])) anim_player_stop_anim(c->player, c->slots[i].play, FINISH_FRAMES / 30.0f);
}

bool human_anim_base_state_is(const human_actor* h, const char* name) {
  int state = anim_state_from_name(name);
  return state > 0 && anim_controller_base_is(human_anim_controller(h), state);
}

void human_anim_blend_to(human_actor* h, const vector3& position, const matrix33& orientation, float /*seconds*/) {
  h->anim.blending = true;  // missing: the blend itself (root motion and alignment); it is recorded
  h->anim.blend_position = position;
  h->anim.blend_orientation = orientation;
}

// missing: the push itself; it is counted.
void human_push_away(human_actor* h, const vector3& /*from*/) { ++h->pushes; }
