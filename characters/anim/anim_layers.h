#pragma once
// Weighted layers of the animation controller: slots whose weight the caller sets every frame,
// and the directional layers that follow a direction vector through the base row's variants.

#include <cstdint>

struct anim_controller;
struct anim_slot;

// The layer slot of the row with its new weight (0 removes it), or null.
anim_slot* anim_controller_set_layer_anim(anim_controller* c, int anim, int action_group, float weight,
                                          uint32_t play_flags);
// The layer slot whose row, action or group is id gets the weight; without one, an id below 983
// with a weight other than 0 starts a layer of its row. The slot or null.
anim_slot* anim_controller_set_layer(anim_controller* c, float weight, uint32_t play_flags, int id, int action_group);
// Weighs the base row's "Forward", "Back", "Left", "Right", "Up" and "Down" variants as layers.
void anim_controller_set_direction(anim_controller* c, float x, float y, float z, float smoothing);
