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
struct nav_mesh;
struct nav_zone;

struct nav_hooks {
  // The navigation mesh's own.
  void (*mover_detours_rebuild)(object* mover);
  // The mesh of that kind (0 foot, 1 vehicle) at that offset of a terrain's CPU image, with its
  // tree-code block, parsed for the terrain to keep (null: refused, or no navigation).
  nav_mesh* (*mesh_prepare)(const uint8_t* image, size_t image_size, uint32_t mesh_offset, uint32_t code_offset,
                            int kind, const char* terrain);
  // A zone object's meshes handed to navigation (shapes, bodies, stitching) and taken back.
  bool (*zone_meshes_attach)(nav_zone* zone, nav_mesh* foot, nav_mesh* vehicle);
  void (*zone_meshes_detach)(nav_zone* zone);
  void (*ladder_points_fix)(const vector3& ladder_position);
  // A blocker for the box (in its own frame); null when none is made.
  void* (*blocker_create)(const vector3& box_min, const vector3& box_max, const matrix33& orientation,
                          const vector3& position, bool wide);
  void (*blocker_refresh)(void* blocker, const vector3& box_min, const vector3& box_max, bool wide);
  void (*blocker_free)(void* blocker);
};
nav_hooks& nav_hooks_get();
void nav_hooks_reset();
