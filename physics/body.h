#pragma once
// Body handles and the body operations world objects call. A body handle names a rigid body of
// the physics world; BODY_NONE means none and every operation ignores it.

#include <cstdint>

#include "base/matrix.h"

using body_handle = uint32_t;
constexpr body_handle BODY_NONE = 0xffffffffu;

// Body property keys read by the object base class.
constexpr int BODY_PROPERTY_HIT_MATERIAL = 3;
constexpr int BODY_PROPERTY_HIT_MATERIAL_2 = 4;

// The material byte of bodies that carry none of their own.
extern uint8_t physics_default_hit_material;

// MINIMAL: no physics world is built yet; bodies hold nothing. Moving does nothing, the mass is 0
// and no property is found.
void body_set_transform(body_handle body, const vector3& position, const matrix33& orientation);
float body_get_mass(body_handle body);
// False (value untouched) when the body is none or has no such property.
bool body_get_property(body_handle body, int key, uint32_t* value);
