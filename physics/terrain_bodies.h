#pragma once
// The fixed bodies of a level's terrain: the ground and collision bodies of a zone's terrain and
// the bodies of its static objects, made from registry shapes on layer 2, group 1 and owned by the
// zone object. The level makes them through its hooks (world/level/level_physics_hooks.h).

#include <cstdint>

#include "base/matrix.h"
#include "base/vector.h"
#include "world/body_handle.h"

class object;

// A fixed, unturned body of the registry shape at the position. BODY_NONE for a negative shape
// or when the kit refuses it.
body_handle physics_terrain_body_create(int shape, const vector3& position, object* owner);
// The fixed body of a static object: mass 1 with an explicit zero inertia, friction 1, no bounce,
// the given material and effect material. BODY_NONE for a negative shape or when the kit refuses
// it.
body_handle physics_static_object_body_create(int shape, const vector3& position, const matrix33& orientation,
                                              object* owner, uint8_t material, uint8_t effect_material);
// Marks the body as ground (PHYSICS_PROPERTY_GROUND) with the value unless it carries the mark.
void physics_body_mark_ground(body_handle body, uintptr_t value);
