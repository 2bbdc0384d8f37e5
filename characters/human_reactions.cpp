#include "characters/human_reactions.h"

#include "characters/human.h"
#include "characters/human_voice.h"
#include "physics/human_proxy_state.h"

void human_stumble(human_record* h, int kind, float strength) {
  ++h->stumbles;
  h->last_stumble_kind = kind;
  h->last_stumble_strength = strength;
}

// The physics layer's request is kept in the proxy record and said by the human's voice.
void human_play_voice_line(human_record* h, int line) {
  h->voice_line = line;
  if (human* speaker = human_of(h)) human_play_voice_line(line, speaker, nullptr, nullptr, -1, false, false);
}
void human_set_crouching(human_record* h) { ++h->crouch_sets; }
void human_character_reaction(human_record* h, object*) { ++h->reactions; }

int human_take_item_hit(human_record* h, const vector3&, const vector3&, float strength) {
  ++h->item_hits;
  h->last_item_hit_strength = strength;
  return h->item_hit_result;
}

void human_take_impact(human_record* h, const vector3&, float strength) {
  ++h->impacts;
  h->last_impact_strength = strength;
}

float human_compute_impact_strength(human_record* h, int, object*) { return h->impact_strength; }
