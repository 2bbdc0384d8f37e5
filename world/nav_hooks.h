#pragma once
// What the world and destruction ask of navigation: rebuilding the detours around a mover,
// preparing a terrain's navigation mesh, fixing an enabled ladder's navigation points (its ladder
// point and the linked one become a top and a bottom point) and the blockers, boxes the path
// finder avoids (rubble of crumbled buildings). Each entry has a default that does nothing (no
// blocker is made).

#include <cstddef>
#include <cstdint>

#include "base/matrix.h"
#include "base/vector.h"

class object;

struct nav_hooks {
  // The navigation mesh's own.
  void (*mover_detours_rebuild)(object* mover);
  // The mesh at that offset of a terrain's CPU image.
  void (*mesh_prepare)(const uint8_t* image, size_t image_size, uint32_t offset);
  void (*ladder_points_fix)(const vector3& ladder_position);
  // A blocker for the box (in its own frame); null when none is made.
  void* (*blocker_create)(const vector3& box_min, const vector3& box_max, const matrix33& orientation,
                          const vector3& position, bool wide);
  void (*blocker_refresh)(void* blocker, const vector3& box_min, const vector3& box_max, bool wide);
  void (*blocker_free)(void* blocker);
};
nav_hooks& nav_hooks_get();
void nav_hooks_reset();
