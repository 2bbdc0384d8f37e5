#pragma once
// Cover nodes for the cover tests and the bench: a node placed on the loaded navigation cells,
// facing `yaw` radians from +z, with its state and firing flags, reached over the mesh (not
// through building navpoints) and standing exactly where it was put.

#include <cstdint>

#include "ai/navigation/nav_mesh.h"
#include "ai/navigation/nav_point_queries.h"
#include "base/matrix.h"
#include "world/level_objects/cover_node.h"
#include "world/object_type_registry.h"
#include "world/prop_block.h"
#include "world/prop_keys.h"
#include "world/world.h"

inline cover_node* cover_scene_place(world* w, world_zone* zone, const vector3& at, float yaw, uint8_t state,
                                     uint8_t firing) {
  prop_block block;
  matrix33 m;
  matrix33_rotation_y(m, yaw);
  prop_block_set_transform(&block, pk_op, at, m);
  const uint16_t flags = static_cast<uint16_t>(state | firing << 8);
  prop_block_set_value(&block, pk_binary_flags.hash, &flags, 2);
  cover_node* n =
      cover_node_from_object(object_create(w, object_type_id("cover_node"), &block, zone, OBJECT_HANDLE_NONE));
  prop_block_free(&block);
  if (!n) return nullptr;
  n->firing_flags &= static_cast<uint8_t>(~(COVER_OFF_MESH | COVER_BY_NAVPOINTS));
  n->position = at;  // the reader moves a node 0.17 m forward
  vector3 on_mesh;
  nav_handle cell = NAV_HANDLE_NONE;
  if (!nav_find_nearest_cell(n->position, NAV_MESH_FOOT, &cell, false, NAV_AVOID_BLOCKED, &on_mesh))
    cell = NAV_HANDLE_NONE;
  n->nav_cell = static_cast<int64_t>(cell);
  n->nav_position = n->position;
  return n;
}
