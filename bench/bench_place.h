#pragma once
// An object of a registered class placed in the running game's world at a point, its type named by
// the given property (the demo car's "vehicle type", an npc's character type).

#include "world/object_type_registry.h"
#include "world/prop_block.h"
#include "world/prop_keys.h"
#include "world/world.h"

// The new object's handle, none when it could not be made.
inline object_handle bench_place(const char* class_name, const char* key_text, const prop_key& key, const vector3& at) {
  prop_block block;
  float xyz[3] = {at.x, at.y, at.z};
  prop_block_set_value(&block, pk_just_pos.hash, xyz, sizeof xyz);
  prop_block_add_string(key_text, &block, key);
  object* made = object_create(&world_main(), object_type_id(class_name), &block, nullptr, OBJECT_HANDLE_NONE);
  prop_block_free(&block);
  return made ? made->handle : OBJECT_HANDLE_NONE;
}
