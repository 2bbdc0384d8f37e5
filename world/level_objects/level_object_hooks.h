#pragma once
// What navigation points and patrols ask of the layers above the world: a ray through the physics
// world and a building mover's damage. Defaults: no hit and an intact mover.

#include "base/vector.h"
#include "world/object_handle.h"

class object;

struct level_object_hooks {
  // The closest hit of the ray from `from` to `to`; false when it hits nothing.
  bool (*ray_hit)(const vector3& from, const vector3& to, vector3* out);
  // 1 minus the mover's remaining share of its strength, in [0, 1] (0 intact).
  float (*mover_damaged_fraction)(object* mover);
};
level_object_hooks& level_object_hooks_get();
void level_object_hooks_reset();
