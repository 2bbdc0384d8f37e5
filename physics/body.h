#pragma once
// The material of bodies that carry none of their own (body handles and the property keys the
// object base class reads are the world model's: world/body_handle.h).

#include <cstdint>

#include "world/body_handle.h"

// The material byte of bodies that carry none of their own.
extern uint8_t physics_default_hit_material;
