#pragma once
// A human's animation controller (its action layer and base state) and the character's answers to
// the ladder, inventory and mover code (pushes, equipping the selected entry).
//
// MINIMAL: characters and their animation controller are not built. Animation calls are recorded
// in the human's record, and an action runs until its owner finishes it (anim_action_finish);
// pushes are counted.

#include "base/matrix.h"

class human_actor;

void anim_play_action(human_actor* h, const char* name, int layer);
void anim_set_base_state(human_actor* h, const char* name, float blend_seconds);
// Whether an action runs on the layer (-1: any layer).
bool anim_action_running(const human_actor* h, int layer);
bool anim_action_is(const human_actor* h, const char* name);
// Ends the running action (the blend out, or its end condition reached).
void anim_action_finish(human_actor* h);
bool anim_base_state_is(const human_actor* h, const char* name);
// Blends the human to the placement over the time.
void anim_blend_to(human_actor* h, const vector3& position, const matrix33& orientation, float seconds);

// Gives the human a push away from `from`.
void human_push_away(human_actor* h, const vector3& from);
// Equips the selected inventory entry again.
void human_equip_selected(human_actor* h);
