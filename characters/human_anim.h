#pragma once
// A human's animation controller as the ladder, inventory and mover code ask for it (by state and
// action names; a layer is the action group the action plays in), and the character's answers to
// that code (pushes, equipping the selected entry).
//
// The character instance gives a human its controller; human_anim_attach gives one its owner made
// (as the tests do), and human_anim_update runs it each frame.
// missing: the blend to a placement through root motion and alignment (it is recorded on the human)
// and the push away (it is counted).

#include "base/matrix.h"

class human_actor;
struct anim_controller;

// Gives the human its controller (null: none; the owner frees the one it replaces).
bool human_anim_attach(human_actor* h, anim_controller* c);
anim_controller* human_anim_controller(const human_actor* h);
// The owner's frame: the controller update, then the removal of finished slots.
void human_anim_update(human_actor* h);

// Plays the named action (a state name is looked up among the actions only) in the layer's group.
void human_anim_play_action(human_actor* h, const char* name, int layer);
void human_anim_set_base_state(human_actor* h, const char* name, float blend_seconds);
// Whether an action that is not fading out plays in the layer's group (-1: any action).
bool human_anim_action_running(const human_actor* h, int layer);
bool human_anim_action_is(const human_actor* h, const char* name);
// Frames the layer's action has played (-1: none).
int human_anim_action_frames(const human_actor* h, int layer);
// Blends every running action out over 0.1 s.
void human_anim_action_finish(human_actor* h);
bool human_anim_base_state_is(const human_actor* h, const char* name);
// Blends the human to the placement over the time.
void human_anim_blend_to(human_actor* h, const vector3& position, const matrix33& orientation, float seconds);

// Gives the human a push away from `from`.
void human_push_away(human_actor* h, const vector3& from);
