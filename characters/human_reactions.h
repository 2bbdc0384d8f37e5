#pragma once
// A human's reactions to what the character controller and the ragdolls meet (stumble, voice line,
// crouching, meeting another human, item hits, impacts); the knock-down is the ragdoll hand-off's
// (characters/human_ragdoll.h).
//
// Meeting another human, object impacts and vehicle or impact-damage hits are the impacts'
// operations (characters/human_impacts.h); each is also counted in the proxy record.
// A stumble plays the hit reaction of its kind. An item hit lands on the body part its path
// crosses (human_get_aim_bone_transform), -1 when it passes; it is counted in the proxy record.
// Setting a human back to crouching sets its crouch request (and counts in the proxy record).

#include "base/vector.h"

class object;
class human_record;

void human_stumble(human_record* h, int kind, float strength);
void human_play_voice_line(human_record* h, int line);
void human_set_crouching(human_record* h);
// The other human's reaction to meeting this one.
void human_character_reaction(human_record* h, object* other);
// Whether the first human knocks the second over on meeting it (human_pushes_over), and whether it
// pushes the second into a stumble (human_can_push_over).
bool human_charge_test(human_record* first, human_record* second);
bool human_player_push_test(human_record* first, human_record* second);
// The item hit's result (-1: the hit did not land).
int human_take_item_hit(human_record* h, const vector3& position, const vector3& direction, float strength);
// A vehicle's impact (`strength` its speed) or an impact-damage object's (its approach speed).
void human_take_impact(human_record* h, const vector3& position, const vector3& normal, float strength, object* other);
// The damage of an object's impact (human_hit_by_object), 0 for no effect.
float human_object_impact_strength(human_record* h, object* by, const vector3& point, const vector3& normal,
                                   const vector3& velocity);
