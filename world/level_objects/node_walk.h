#pragma once
// Walks over the placed objects of one type and up and down an object's hierarchy, for the
// activity, bomb-tag and start nodes.

#include <cstdint>

class object;

// The live objects of the type in the world's list order (at most capacity); their count.
int level_objects_of_type(uint8_t type, object** out, int capacity);
// The first live object of the type for which the test answers true, else null.
object* level_object_first_of_type(uint8_t type, bool (*test)(object* o, const void* context), const void* context);
// The object's parent, null for none.
object* level_object_parent(const object* o);
