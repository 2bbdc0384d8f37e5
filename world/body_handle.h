#pragma once
// Body handles. A body handle is the physics kit's id of the body (its slot and generation in the
// kit's object table), never a pointer: 0 and BODY_NONE (-1) mean no body, and an id whose body is
// gone (a stale id) reads like none in every body operation (physics/rigid_body.h). The world's
// objects keep them; the physics layer makes and reads the bodies.

#include "platform/physics/kit_types.h"

using body_handle = kit_object_id;
constexpr body_handle BODY_NONE = KIT_NO_OBJECT;

// Body property keys read by the object base class.
constexpr int BODY_PROPERTY_HIT_MATERIAL = 3;
constexpr int BODY_PROPERTY_HIT_MATERIAL_2 = 4;
