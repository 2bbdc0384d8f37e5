#pragma once
// The AI's collection of world objects round a point, which the ambient weather uses to find
// shelter.
//
// MINIMAL: the AI planner is not built; the collection finds no object.

#include "base/vector.h"

class object;

// Objects within `radius` of `centre`, at most `capacity`; their count.
int ai_collect_objects_in_sphere(const vector3& centre, float radius, object** out, int capacity);
