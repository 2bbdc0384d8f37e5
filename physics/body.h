#pragma once
// Body handles. A body handle is the physics kit's id of the body (its slot and generation in the
// kit's object table), never a pointer: 0 and BODY_NONE (-1) mean no body, and an id whose body is
// gone (a stale id) reads like none in every body operation (physics/rigid_body.h).

#include <cstdint>

using body_handle = uint32_t;
constexpr body_handle BODY_NONE = 0xffffffffu;

// Body property keys read by the object base class.
constexpr int BODY_PROPERTY_HIT_MATERIAL = 3;
constexpr int BODY_PROPERTY_HIT_MATERIAL_2 = 4;

// The material byte of bodies that carry none of their own.
extern uint8_t physics_default_hit_material;
