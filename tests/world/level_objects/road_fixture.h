#pragma once
// Roads, navpoints and patrols made from property blocks in one zone of a test world, with the
// road searches, the mesh stand-in and the physics ray installed as the game installs them.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "base/byte_stream.h"
#include "game/road_network_wiring.h"
#include "tests/world/world_fixture.h"
#include "world/level_objects/navpoint.h"
#include "world/level_objects/path_road.h"
#include "world/level_objects/patrol.h"
#include "world/nav_hooks.h"
#include "world/object_classes.h"

struct road_node_spec {
  vector3 position;
  vector3 tangent;  // as stored (unscaled)
  float width = 4.0f;
};

struct road_junction_spec {
  object_handle road;
  uint16_t a, b;
};

inline void add_buffer(prop_block* block, const prop_key& key, const std::vector<uint8_t>& bytes) {
  prop_record* r = prop_block_add(block, key, static_cast<uint16_t>(bytes.size()), PROP_TYPE_BUFFER);
  ASSERT_NE(r, nullptr);
  memcpy(prop_record_value(r), bytes.data(), bytes.size());
}

// "path_road_struct" and "path_road_data" as the zone writer packs them: nodes first.
inline void road_buffers(const std::vector<road_node_spec>& nodes, const std::vector<road_junction_spec>& junctions,
                         std::vector<uint8_t>* layout, std::vector<uint8_t>* data) {
  memory_sink s, d;
  byte_writer st(s), out(d);
  const int32_t n = static_cast<int32_t>(nodes.size()), j = static_cast<int32_t>(junctions.size());
  st.i32(n);
  st.i32(n ? 0 : -1);
  st.i32(j);
  st.i32(j ? n * PATH_ROAD_NODE_BYTES : -1);
  for (const road_node_spec& node : nodes) {
    for (float v : {node.position.x, node.position.y, node.position.z, node.tangent.x, node.tangent.y, node.tangent.z,
                    node.width})
      out.f32(v);
  }
  for (const road_junction_spec& junction : junctions) {
    out.u32(junction.road);
    out.u16(junction.a);
    out.u16(junction.b);
  }
  *layout = s.bytes();
  *data = d.bytes();
}

// Navpoint data as written: version, type, dont_follow_road, radius, speed, ignore_lanes, branch type.
inline std::vector<uint8_t> navpoint_data_bytes(int32_t version, int32_t type, int32_t branch = 0) {
  memory_sink s;
  byte_writer out(s);
  out.i32(version);
  out.i32(type);
  out.i32(0);
  out.f32(0.5f);
  out.f32(10.0f);
  out.i32(0);
  out.i32(branch);
  return s.bytes();
}

inline std::vector<uint8_t> handle_list(const std::vector<object_handle>& handles) {
  memory_sink s;
  byte_writer out(s);
  for (object_handle h : handles) out.u32(h);
  return s.bytes();
}

// A block that places its object at the point.
inline void prop_block_place(prop_block* block, vector3 at) {
  const float xyz[3] = {at.x, at.y, at.z};
  prop_block_set_value(block, pk_just_pos.hash, xyz, sizeof xyz);
}

// A road's block: placed at its first node, with its layout and data buffers.
inline void road_block(prop_block* block, const std::vector<road_node_spec>& nodes,
                       const std::vector<road_junction_spec>& junctions) {
  prop_block_place(block, nodes.empty() ? vector3{} : nodes[0].position);
  std::vector<uint8_t> layout, data;
  road_buffers(nodes, junctions, &layout, &data);
  add_buffer(block, pk_path_road_struct, layout);
  if (!data.empty()) add_buffer(block, pk_path_road_data, data);
}

class road_world : public world_test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(world_classes_register()) << thread_scratch_text();
    road_network_wiring_install_hooks();
    world_test::SetUp();
    path_roads_world_load();
    zone_ = zone("terr_07_07");
  }
  void TearDown() override {
    world_test::TearDown();
    nav_hooks_reset();
  }

  static void place(prop_block* block, vector3 at) { prop_block_place(block, at); }

  object* make(const char* class_name, prop_block* block) {
    return object_create(w_, class_id(class_name), block, zone_, OBJECT_HANDLE_NONE);
  }

  object_path_road* road(const std::vector<road_node_spec>& nodes,
                         const std::vector<road_junction_spec>& junctions = {}, int32_t property_flags = -1) {
    prop_block block;
    road_block(&block, nodes, junctions);
    if (property_flags >= 0) prop_block_set_value(&block, pk_path_road_flags.hash, &property_flags, 4);
    return path_road_from_object(make("object_path_road", &block));
  }

  // A straight road along x at height 0 from x0 to x1 in `count` nodes (tangents a third of a step).
  object_path_road* straight(float x0, float x1, float z, int count = 2, float width = 4.0f,
                             int32_t property_flags = -1) {
    std::vector<road_node_spec> nodes;
    const float step = (x1 - x0) / static_cast<float>(count - 1);
    for (int i = 0; i < count; ++i)
      nodes.push_back(
          {{x0 + step * static_cast<float>(i), 0.0f, z}, {step / 3.0f / PATH_ROAD_TANGENT_SCALE, 0, 0}, width});
    return road(nodes, {}, property_flags);
  }

  navpoint* point(vector3 at, int type, const std::vector<object_handle>& links = {}, int branch = 0) {
    prop_block block;
    place(&block, at);
    add_buffer(&block, pk_navpoint_data, navpoint_data_bytes(NAVPOINT_DATA_VERSION, type, branch));
    if (!links.empty()) add_buffer(&block, pk_obj_links, handle_list(links));
    return navpoint_from_object(make("navpoint", &block));
  }

  world_zone* zone_ = nullptr;
};
