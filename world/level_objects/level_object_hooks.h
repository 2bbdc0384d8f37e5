#pragma once
// What navigation points and patrols ask of the layers above the world: a ray through the physics
// world, a building mover's damage and the squads' orders. Defaults: no hit, an intact mover and
// no orders to release.

#include "base/vector.h"
#include "world/object_handle.h"

class object;

struct level_object_hooks {
  // The closest hit of the ray from `from` to `to`; false when it hits nothing.
  bool (*ray_hit)(const vector3& from, const vector3& to, vector3* out);
  // 1 minus the mover's remaining share of its strength, in [0, 1] (0 intact).
  float (*mover_damaged_fraction)(object* mover);
  // Releases every squad order that refers to the object.
  void (*squad_orders_release)(object_handle referred);
};
level_object_hooks& level_object_hooks_get();
void level_object_hooks_reset();
