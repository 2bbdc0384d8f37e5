#pragma once
// Movers made from a chunk by file name (a barricade that a level object asks for): the chunk is
// loaded once and kept, and its first object becomes a building mover (a destroyable) or a
// general mover, as the chunk defines.

#include "base/matrix.h"
#include "base/vector.h"
#include "world/object_handle.h"

// The chunk by its file name (any extension), loaded now when it is not yet; null with a reason
// when it cannot be.
struct chunk_record;
chunk_record* chunk_load_by_file_name(const char* chunk_file_name);
// The mover of the chunk's first object at the transform, a child of `parent` in its zone; its
// handle, or none with a reason (no chunk, no object in it, or the mover refused).
object_handle mover_create_from_chunk(const char* chunk_file_name, const vector3& position, const matrix33& orientation,
                                      object_handle parent);
