/*
 * Puts a human into its cower animation and takes it out of the cowering state. Being armed
 * decides the path: an armed human plays a fixed action into a fixed base state, while an unarmed
 * one gets a base state by random draw.
 */
#include "characters/human_cowering.h"

#include "base/random.h"
#include "characters/human.h"
#include "characters/human_anim.h"
#include "characters/human_equipment.h"

namespace {

// The crouched cowers must stay first: a draw is taken modulo 2 for a crouched cower and modulo 4
// otherwise, so a draw of 7 gives entry 1 or entry 3.
const char* const COWER_STATES[] = {"crouch cower 1", "crouch cower 2", "cower stand", "cower crouch"};
constexpr unsigned COWER_STATE_COUNT = 4;
constexpr unsigned CROUCHED_COWER_COUNT = 2;

}  // namespace

const char* human_cower_base_state(bool crouched, unsigned draw) {
  return COWER_STATES[draw % (crouched ? CROUCHED_COWER_COUNT : COWER_STATE_COUNT)];
}

void human_start_cowering(human* h, bool crouched) {
  if (!h) return;
  h->cowering = true;
  h->cower_release = false;
  if (human_get_weapon(h)) {
    human_anim_play_action(h, "stand to cower", HUMAN_GROUP_HELD_ACTION);
    human_anim_set_base_state(h, "cower stand", HUMAN_COWER_BLEND);
    return;
  }
  human_anim_set_base_state(h, human_cower_base_state(crouched, random_uint()), HUMAN_COWER_BLEND);
}

void human_clear_cowering(human* h) {
  if (!h) return;
  h->cowering = false;
  h->cower_release = false;
  h->cower_reference = OBJECT_HANDLE_NONE;
}
