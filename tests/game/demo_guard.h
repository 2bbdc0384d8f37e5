#pragma once
// The demo guard a game test places beside the player start, ahead and to the left of the player as
// the follow camera sees it: a non-player character of the demo type made from its creation
// properties, as a zone file would make it.
#include "characters/npc.h"
#include "world/object_type_registry.h"
#include "world/prop_block.h"
#include "world/prop_keys.h"
#include "world/world.h"

inline const vector3 DEMO_GUARD_PLACE{27.0f, 11.0f, -25.0f};

inline npc* demo_guard_place() {
  prop_block block;
  float xyz[3] = {DEMO_GUARD_PLACE.x, DEMO_GUARD_PLACE.y, DEMO_GUARD_PLACE.z};
  prop_block_set_value(&block, pk_just_pos.hash, xyz, sizeof xyz);
  prop_block_add_string("zvk_demo_guard", &block, pk_npc_type);
  object* made = object_create(&world_main(), object_type_id("npc"), &block, nullptr, OBJECT_HANDLE_NONE);
  prop_block_free(&block);
  return static_cast<npc*>(made);
}
