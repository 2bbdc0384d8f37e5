#pragma once
// The character controller's posture shapes, shared by every controller: one set for the player,
// one for everyone else (a capsule or a ball per posture, floating CHARACTER_SHAPE_FLOAT above the
// position) and a ground box for bodies lying down; and the end points of a controller's posture.

#include "base/vector.h"

struct kit_shape;
struct character_controller;

// Both posture sets and the shared ground box (world set-up); false with a reason when the kit
// refuses a shape.
bool character_shapes_init();
void character_shapes_release();
inline void character_shapes_shutdown() { character_shapes_release(); }
// The shape of a posture of the player's (true) or the others' set; null for none.
kit_shape* character_posture_shape(bool player, int posture);
// A ground box of the fit (its centre and half extents in the phantom's frame) holding one
// reference, the caller's; null when the kit refuses it.
kit_shape* character_ground_box_create(const vector3& centre, const vector3& half);
// The current posture's end points and radius in the phantom's frame.
void character_get_shape_segment(const character_controller* controller, vector3* a, vector3* b, float* radius);
