#pragma once
// The altitude slots of attacking flyers: a program-wide sorted array of at most eight flyers, each
// cruising at its slot's height with its slot's speed bound.

#include "world/object_handle.h"

constexpr int FLYER_SLOTS = 8;
constexpr float FLYER_NO_SLOT_SPEED = 1000.0f;

// The cruise height of the flyer's slot (taken when free); a flyer left out keeps `wanted`.
float flyer_slot_take(object_handle flyer, float wanted);
// The speed bound of the flyer's slot, 1000 without one.
float flyer_slot_speed_bound(object_handle flyer);
void flyer_slots_reset();
int flyer_slot_count();
// Whether a slotted flyer still qualifies (live flyer, living driver, engine running, not
// disabled); tests may replace the check.
using flyer_slot_check = bool (*)(object_handle flyer);
void flyer_slots_set_check(flyer_slot_check check);
