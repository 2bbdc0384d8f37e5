/*
 * Gives scripted behaviours hold of a character's base state and hands it back afterwards. The
 * custom-animation mark records that hold: scripted_anim_base_state sets it,
 * scripted_anim_hold_base_state acts only while it is set, and scripted_anim_release clears it.
 * Characters without AI info carry no marks.
 */
#include "ai/behaviours/scripted_steps.h"

#include "ai/npc_ai_info.h"
#include "ai/perception/look_state.h"
#include "characters/anim/anim_controller.h"
#include "characters/anim/anim_names.h"
#include "characters/human_anim.h"
#include "characters/human_base_state.h"
#include "characters/npc.h"

namespace {

constexpr float BASE_STATE_BLEND = 0.3f;

}  // namespace

void scripted_mark(npc* n, uint8_t mark, bool on) {
  if (!n || !n->ai_info) return;
  uint8_t& marks = n->ai_info->custom.marks;
  marks = on ? static_cast<uint8_t>(marks | mark) : static_cast<uint8_t>(marks & ~mark);
}

bool scripted_marked(const npc* n, uint8_t mark) { return n && n->ai_info && (n->ai_info->custom.marks & mark) != 0; }

void scripted_anim_base_state(npc* n, int32_t state) {
  const char* name = anim_state_name(state);
  if (!n || !name) return;
  scripted_mark(n, SCRIPTED_MARK_CUSTOM_ANIM, true);
  human_anim_set_base_state(n, name, BASE_STATE_BLEND);
  // The character's own base-state choice leaves the scripted state in place until released.
  n->human_flags[2] |= HUMAN_F2_NO_BASE_STATE;
}

void scripted_anim_hold_base_state(npc* n, int32_t state) {
  const char* name = anim_state_name(state);
  // Blends only when the base state differs, so calling this on each think does not restart the
  // blend.
  if (n && name && scripted_marked(n, SCRIPTED_MARK_CUSTOM_ANIM) && !human_anim_base_state_is(n, name))
    human_anim_set_base_state(n, name, BASE_STATE_BLEND);
}

void scripted_anim_release(npc* n) {
  // Without the mark the body was not taken over here. Returning early makes a second release
  // harmless and leaves alone a HUMAN_F2_NO_BASE_STATE flag or pose that something else has set.
  if (!scripted_marked(n, SCRIPTED_MARK_CUSTOM_ANIM)) return;
  scripted_mark(n, SCRIPTED_MARK_CUSTOM_ANIM, false);
  n->human_flags[2] &= ~HUMAN_F2_NO_BASE_STATE;
  human_anim_set_base_state(n, "stand", BASE_STATE_BLEND);
}

void scripted_play(npc* n, int32_t anim, int tag, uint32_t flags) {
  if (anim < 0 || !n) return;
  if (anim_controller* c = human_anim_controller(n)) anim_play_action(c, anim, tag, flags, 1.0f, 1.0f);
}

void scripted_stop(npc* n, int32_t anim, int frames) {
  if (anim >= 0 && n && human_anim_action_running(n, anim)) anim_stop_action(anim, human_anim_controller(n), frames);
}

void scripted_look_at(npc* n, object_handle handle, int32_t attention) {
  if (n && n->ai_info) ai_awareness_set_target(&n->ai_info->awareness, handle, -1, attention, AI_AIM_LOOK, -1);
}
