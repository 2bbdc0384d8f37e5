#pragma once
// A pedestrian navpoint made at a point of a zone, for the population's tests.

#include <gtest/gtest.h>

#include "base/message.h"
#include "tests/world/level_objects/road_fixture.h"
#include "world/level_objects/navpoint.h"
#include "world/prop_block.h"
#include "world/world.h"

inline navpoint* pedestrian_navpoint_make(world* w, world_zone* zone, const vector3& at) {
  prop_block block;
  const float xyz[3] = {at.x, at.y, at.z};
  prop_block_set_value(&block, pk_just_pos.hash, xyz, sizeof xyz);
  add_buffer(&block, pk_navpoint_data, navpoint_data_bytes(NAVPOINT_DATA_VERSION, NAVPOINT_PEDESTRIAN));
  navpoint* n = navpoint_from_object(object_create(w, object_type_id("navpoint"), &block, zone, OBJECT_HANDLE_NONE));
  EXPECT_NE(n, nullptr) << thread_scratch_text();
  return n;
}
