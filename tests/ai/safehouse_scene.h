#pragma once
// A safehouse for the AI's tests: the house at a point with its trigger region, a box 20 m wide and
// 10 m high round it, as a child.

#include <gtest/gtest.h>

#include "base/message.h"
#include "world/level_objects/safehouse.h"
#include "world/object_type_registry.h"
#include "world/prop_block.h"
#include "world/world.h"

// The house, null with a failure when it or its region cannot be made.
inline object* safehouse_with_region(world* w, world_zone* zone, const vector3& at) {
  prop_block block;
  object* house = nullptr;
  if (prop_block_make_transform(at, &block, matrix33{}, nullptr))
    house = object_create(w, object_type_id("object_safehouse"), &block, zone, OBJECT_HANDLE_NONE);
  EXPECT_NE(house, nullptr) << thread_scratch_text();
  if (house) {
    const float bb[6] = {-10, -5, -10, 10, 5, 10};
    prop_block_set_value(&block, pk_bb.hash, bb, sizeof bb);
    if (!object_create(w, object_type_id("trigger_region"), &block, zone, house->handle)) house = nullptr;
    EXPECT_NE(house, nullptr) << "its region: " << thread_scratch_text();
  }
  prop_block_free(&block);
  return house;
}
