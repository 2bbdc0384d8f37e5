#pragma once
// The barricades' movers in the level objects' tests: a building mover without a chunk at the
// transform, below its parent, in place of a mover made from the barricade's chunk file.

#include "world/object_type_registry.h"
#include "world/prop_keys.h"
#include "world/world.h"

// Movers made since the count was last set to 0.
inline int g_barricade_movers = 0;

inline object_handle barricade_test_mover(const char*, const vector3& position, const matrix33& orientation,
                                          object_handle parent) {
  prop_block block;
  world& w = world_main();
  object* made = nullptr;
  if (prop_block_make_transform(position, &block, orientation, nullptr))
    made = object_create(&w, object_type_id("zvk_mover"), &block, zone_from_handle(parent, &w), parent);
  prop_block_free(&block);
  g_barricade_movers += made != nullptr;
  return made ? made->handle : OBJECT_HANDLE_NONE;
}
