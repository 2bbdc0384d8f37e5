#pragma once
// The flap sounds of items that carry cloth.
//
// missing: the items' own flap sounds; an item's flap sound is whatever was set for the object
// here.

#include "base/vector.h"

class object;

constexpr int CLOTH_OWNER_SOUNDS = 8;
// The flap sound of an item owner (-1 when it has none) and where the item is.
int item_flap_sound(const object* owner, vector3* position);
// Gives an owner a flap sound at a position (-1 takes it away); false when the table is full.
bool cloth_owner_set_flap_sound(const object* owner, int sound_id, const vector3& position);
