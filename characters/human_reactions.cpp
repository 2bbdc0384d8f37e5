#include "characters/human_reactions.h"

#include "characters/human.h"
#include "characters/human_impacts.h"
#include "characters/human_queries.h"
#include "characters/human_voice.h"
#include "physics/human_proxy_state.h"
#include "world/object_hierarchy.h"

// A stumble is the hit reaction of its kind: 5 a blow near the head, 6 at the legs from the front,
// 7 at the legs from behind, others at the body from the front.
void human_stumble(human_record* h, int kind, float strength) {
  ++h->stumbles;
  h->last_stumble_kind = kind;
  h->last_stumble_strength = strength;
  human* victim = human_of(h);
  if (!victim) return;
  const int part = kind == 5 ? 5 : (kind == 6 || kind == 7 ? 6 : 1);
  const vector3 from = kind == 7 ? victim->orientation.forward : victim->orientation.forward * -1.0f;
  human_play_hit_reaction(victim, from, static_cast<int>(strength), part);
}

// The physics layer's request is kept in the proxy record and said by the human's voice.
void human_play_voice_line(human_record* h, int line) {
  h->voice_line = line;
  if (human* speaker = human_of(h)) human_play_voice_line(line, speaker, nullptr, nullptr, -1, false, false);
}
// Leaving the lowest posture for standing: the human crouches first, so it does not stand up
// into what it lay under.
void human_set_crouching(human_record* h) {
  ++h->crouch_sets;
  human_set_crouch_request(human_of(h), true);
}
void human_character_reaction(human_record* h, object* other) {
  ++h->reactions;
  human_on_human_contact(human_of(h), human_of(other));
}

bool human_charge_test(human_record* first, human_record* second) {
  return human_pushes_over(human_of(first), human_of(second));
}
bool human_player_push_test(human_record* first, human_record* second) {
  return human_can_push_over(human_of(first), human_of(second));
}

// Lands (a body part) only when the item's path crosses the human's hit shapes.
int human_take_item_hit(human_record* h, const vector3& position, const vector3& direction, float strength) {
  ++h->item_hits;
  h->last_item_hit_strength = strength;
  return human_get_aim_bone_transform(human_of(h), position, direction, nullptr, strength, nullptr);
}

void human_take_impact(human_record* h, const vector3& position, const vector3& normal, float strength, object* other) {
  ++h->impacts;
  h->last_impact_strength = strength;
  human* victim = human_of(h);
  if (!victim || !other) return;
  if (other->type == OBJECT_TYPE_VEHICLE) {
    human_hit_by_vehicle(victim->handle, normal, position, strength, other->handle, -1, false);
  } else {
    human_hit_by_object(normal * strength, victim, other, normal, position);
  }
}

float human_object_impact_strength(human_record* h, object* by, const vector3& point, const vector3& normal,
                                   const vector3& velocity) {
  // What the human stands on carries it and does not strike it.
  if (!h || (by && by->handle == h->standing.object)) return 0.0f;
  return human_hit_by_object(velocity, human_of(h), by, normal, point);
}
