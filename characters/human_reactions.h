#pragma once
// A human's reactions to what the character controller and the ragdolls meet (stumble, voice line,
// crouching, meeting another human, item hits, impacts); the knock-down is the ragdoll hand-off's
// (characters/human_ragdoll.h).
//
// MINIMAL: humans are not built. Reactions (but the voice line, which the human says) only record in the human's proxy
// record that they happened (counts and the last values); an item hit answers the record's item_hit_result, an impact's
// strength the record's impact_strength.

#include "base/vector.h"

class object;
class human_record;

void human_stumble(human_record* h, int kind, float strength);
void human_play_voice_line(human_record* h, int line);
void human_set_crouching(human_record* h);
// The other human's reaction to meeting this one.
void human_character_reaction(human_record* h, object* other);
// The item hit's result (-1: the hit did not land).
int human_take_item_hit(human_record* h, const vector3& position, const vector3& direction, float strength);
void human_take_impact(human_record* h, const vector3& position, float strength);
// The strength of a hit of the given kind by the object.
float human_compute_impact_strength(human_record* h, int kind, object* by);
