#pragma once
// Operations on effect objects (world objects of type 4) that other modules call.

#include <cstdint>

class object;

constexpr uint8_t OBJECT_TYPE_EFFECT = 4;

// Level 1 stops emitting (an effect without live parts is destroyed).
// MINIMAL: effect objects are not built: stopping one does nothing.
void object_effect_stop(object* effect, int level);
