#pragma once
// Pedestrian navpoints made at points of a zone, for the population's and the civilians' tests.

#include <gtest/gtest.h>

#include "base/message.h"
#include "tests/world/level_objects/road_fixture.h"
#include "world/level_objects/navpoint.h"
#include "world/prop_block.h"
#include "world/world.h"

inline navpoint* pedestrian_navpoint_make(world* w, world_zone* zone, const vector3& at,
                                          const std::vector<object_handle>& links = {}) {
  prop_block block;
  const float xyz[3] = {at.x, at.y, at.z};
  prop_block_set_value(&block, pk_just_pos.hash, xyz, sizeof xyz);
  add_buffer(&block, pk_navpoint_data, navpoint_data_bytes(NAVPOINT_DATA_VERSION, NAVPOINT_PEDESTRIAN));
  if (!links.empty()) add_buffer(&block, pk_obj_links, handle_list(links));
  navpoint* n = navpoint_from_object(object_create(w, object_type_id("navpoint"), &block, zone, OBJECT_HANDLE_NONE));
  EXPECT_NE(n, nullptr) << thread_scratch_text();
  return n;
}

// A piece of the pedestrian network: a navpoint at `at` linked to a second one 2 m farther from
// `from` (a lone navpoint is no network). The zone counts as loaded so that the navpoint index
// reads it. The navpoint at `at`.
inline navpoint* pedestrian_network_make(world* w, world_zone* zone, const vector3& at, const vector3& from) {
  zone->state = ZONE_STATE_OBJECTS_CREATED;
  const vector3 away = at - from;
  const float length = vector3_length(away);
  const vector3 step = length > 0.0f ? away * (2.0f / length) : vector3{2.0f, 0.0f, 0.0f};
  navpoint* first = pedestrian_navpoint_make(w, zone, at);
  if (!first) return nullptr;
  return pedestrian_navpoint_make(w, zone, at + step, {first->handle}) ? first : nullptr;
}
