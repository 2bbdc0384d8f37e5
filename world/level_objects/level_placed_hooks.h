#pragma once
// What bounding boxes, dummies and roadblocks ask of the layers above the world: a mover made from
// a chunk file (the barricades), the dynamic flag of a building mover and the turret spawn flag
// (the roadblocks' clean-up). Defaults: no mover is made, no mover is dynamic, no turret was made
// by a node.

#include "base/matrix.h"
#include "base/vector.h"
#include "world/object_handle.h"

class object;

struct level_placed_hooks {
  // Loads the chunk once (then kept) and creates its mover (a general or a building mover, as the
  // chunk defines) at the transform as a child of `parent`; its handle, or none with a reason.
  object_handle (*mover_create_from_chunk)(const char* chunk_file_name, const vector3& position,
                                           const matrix33& orientation, object_handle parent);
  // The building mover's property block held the boolean "dynamic_object".
  bool (*mover_is_dynamic)(object* mover);
  // The turret (type 6) was created by a turret spawn node.
  bool (*turret_spawned_by_node)(object* turret);
};
level_placed_hooks& level_placed_hooks_get();
void level_placed_hooks_reset();
