#pragma once
// A convoy for the AI's small scenes: the convoy definition "two" of two member squads, a straight
// road along x with a patrol of two navpoints beside it, and the convoy placed on it. The caller
// installs the road network's hooks and loads the squad definition the members use.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/message.h"
#include "base/xtbl.h"
#include "tests/world/level_objects/road_fixture.h"
#include "world/level_objects/convoy.h"
#include "world/level_objects/navpoint.h"
#include "world/level_objects/patrol.h"
#include "world/level_objects/population.h"
#include "world/object_type_registry.h"
#include "world/prop_block.h"
#include "world/prop_keys.h"
#include "world/world.h"

namespace convoy_scenes {

inline void at_point(prop_block* block, const vector3& at) {
  const float xyz[3] = {at.x, at.y, at.z};
  prop_block_set_value(block, pk_just_pos.hash, xyz, sizeof xyz);
}

// The vehicle group "cars" and the convoy "two": a target squad and a defender squad, both of the
// named squad definition.
inline bool convoy_definition_load(const char* squad) {
  const std::string member = std::string("<Squad>") + squad + "</Squad>";
  const std::string text =
      "<root><Table>"
      "<Vehicle_Spawn_Group><Name>cars</Name><Vehicle>demo_car</Vehicle></Vehicle_Spawn_Group>"
      "<Convoy><Name>two</Name><MemberSquads>"
      "<Member>" +
      member + "<Role>Target</Role><VehicleGroup>cars</VehicleGroup></Member><Member>" + member +
      "<Role>Defender</Role><VehicleGroup>cars</VehicleGroup></Member>"
      "</MemberSquads><difficulty>1</difficulty><Type>Capture</Type><NormalSpeed>8</NormalSpeed>"
      "<EvadeSpeed>14</EvadeSpeed></Convoy>"
      "</Table></root>";
  xml_node* t = xtbl_open_text(text.c_str());
  EXPECT_NE(t, nullptr) << thread_scratch_text();
  if (!t) return false;
  spawn_vehicle_groups_load_from(t);
  const int convoys = convoy_table_load_from(t);
  xtbl_close(t);
  EXPECT_EQ(convoys, 1) << thread_scratch_text();
  return convoys == 1;
}

// A patrol navpoint at the point, linked to the others.
inline navpoint* patrol_point(world* w, world_zone* zone, const vector3& at, const std::vector<object_handle>& links) {
  prop_block block;
  at_point(&block, at);
  add_buffer(&block, pk_navpoint_data, navpoint_data_bytes(NAVPOINT_DATA_VERSION, NAVPOINT_PATROL));
  if (!links.empty()) add_buffer(&block, pk_obj_links, handle_list(links));
  navpoint* p = navpoint_from_object(object_create(w, object_type_id("navpoint"), &block, zone, OBJECT_HANDLE_NONE));
  prop_block_free(&block);
  EXPECT_NE(p, nullptr) << thread_scratch_text();
  return p;
}

// The road along x through `road` (five nodes 50 m apart), its patrol of two navpoints 3 m beside
// it, and the convoy "two" on it; null, with the test failed, when a piece cannot be made.
inline object_convoy* convoy_scene_create(world* w, world_zone* zone, const vector3& road) {
  std::vector<road_node_spec> nodes;
  for (int i = 0; i < 5; ++i)
    nodes.push_back({road + vector3{-100.0f + 50.0f * static_cast<float>(i), 0.0f, 0.0f},
                     {50.0f / 3.0f / PATH_ROAD_TANGENT_SCALE, 0.0f, 0.0f},
                     6.0f});
  prop_block block;
  at_point(&block, nodes[0].position);
  std::vector<uint8_t> layout, data;
  road_buffers(nodes, {}, &layout, &data);
  add_buffer(&block, pk_path_road_struct, layout);
  add_buffer(&block, pk_path_road_data, data);
  const object* path = object_create(w, object_type_id("object_path_road"), &block, zone, OBJECT_HANDLE_NONE);
  prop_block_free(&block);
  EXPECT_NE(path, nullptr) << thread_scratch_text();
  navpoint* a = patrol_point(w, zone, road + vector3{-80.0f, 0.0f, 3.0f}, {});
  navpoint* b = a ? patrol_point(w, zone, road + vector3{80.0f, 0.0f, 3.0f}, {a->handle}) : nullptr;
  if (!path || !b) return nullptr;
  at_point(&block, road + vector3{-80.0f, 0.0f, 6.0f});
  const object_handle start = a->handle;
  prop_block_set_value(&block, pk_patrol_start.hash, &start, 4);
  const object* patrol = object_create(w, object_type_id("object_patrol"), &block, zone, OBJECT_HANDLE_NONE);
  prop_block_free(&block);
  EXPECT_NE(patrol, nullptr) << thread_scratch_text();
  if (!patrol) return nullptr;
  const int32_t patrol_handle = static_cast<int32_t>(patrol->handle);
  object_convoy* convoy = nullptr;
  if (prop_block_make_transform(a->position, &block, matrix33{}, nullptr) &&
      prop_block_add_string("two", &block, pk_convoy_def) &&
      prop_block_set_value(&block, pk_convoy_patrol.hash, &patrol_handle, sizeof patrol_handle))
    convoy = convoy_from_object(object_create(w, object_type_id("object_convoy"), &block, zone, OBJECT_HANDLE_NONE));
  prop_block_free(&block);
  EXPECT_NE(convoy, nullptr) << thread_scratch_text();
  return convoy;
}

}  // namespace convoy_scenes
