#pragma once
// Blend-tree slots of the animation controller: one action row standing for up to five state
// animations weighted by a control input, and up to ten actions that start when the input moves
// quickly from one range into another.

#include "base/vector.h"

struct anim_controller;
struct anim_slot;
struct anim_weight_sums;

// Immediate input: set value, target and current become x (clamped), the state weights jump.
void anim_controller_tree_set_input_now(int id, anim_controller* c, float x);
// Target input: only the target moves (an uninitialised tree takes the immediate form).
void anim_controller_tree_set_input(int id, anim_controller* c, float x);
// The target form for every blend-tree slot of the run that matches id.
void anim_controller_tree_set_input_all(anim_controller* c, int id, float x);
// The current input of a blend-tree slot, 0 otherwise.
float anim_controller_tree_input(int id, const anim_controller* c);

// The controller update's step for a blend-tree slot: the input ramp, the actions, the states.
void anim_blend_tree_evaluate(anim_controller* c, anim_slot& s, anim_weight_sums& sums);
// The tree's weighted queries: length, the dominant state's row (-1 when every state weighs 0),
// root translation and root speed.
float anim_blend_tree_length(const anim_slot& s);
int anim_blend_tree_dominant(const anim_slot& s);
vector3 anim_blend_tree_root_translation(const anim_slot& s);
float anim_blend_tree_root_speed(const anim_controller* c, const anim_slot& s);
// A state's control-point curve at x (0 outside every segment).
struct blend_tree_state;
float anim_blend_tree_curve(const blend_tree_state& state, float x);
