#include "ai/object_collection.h"

// MINIMAL: the AI planner's collection query stands in with an empty answer.
int ai_collect_objects_in_sphere(const vector3&, float, object**, int) { return 0; }
