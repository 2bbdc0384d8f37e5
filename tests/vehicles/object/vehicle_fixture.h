#pragma once
// Vehicles in a world with a physics scene: the demo tables' defaults and groups, rows made from
// the demo car's row, and the demo car's mesh (content/vehicles/demo_car.txt) written with the
// project's vehicle writer and loaded as "testcar". The rows' stream container is a stand-in the
// streaming system does not know; the world's container hooks answer that it is still loading, and
// the tests stream vehicles in and out directly.

#include <gtest/gtest.h>

#include <list>
#include <sstream>
#include <string>
#include <vector>

#include "app/stream2.h"
#include "base/console.h"
#include "base/mempool.h"
#include "base/message.h"
#include "base/xtbl.h"
#include "physics/physics_world.h"
#include "physics/rigid_body.h"
#include "render/resources/deformable_mesh_instance.h"
#include "render/resources/morph.h"
#include "render/resources/object_pool.h"
#include "render/scene/kdtree.h"
#include "tests/vehicles/vehicle_table_fixture.h"
#include "tests/world/world_fixture.h"
#include "tools/vehicle_writer.h"
#include "vehicles/mesh/vehicle_mesh.h"
#include "vehicles/tables/vehicle_tables.h"
#include "vehicles/vehicle_classes.h"
#include "vehicles/vehicle_shards.h"
#include "world/object_stream.h"
#include "world/world_hooks.h"

// The demo car's row renamed, on the mesh "testcar", with extra elements.
inline std::string vehicle_fixture_row(const std::string& name, const std::string& extra = "") {
  std::string text = vehicle_content_text("vehicles.xtbl");
  const size_t start = text.find("<Vehicle>") + 9;
  std::string body = text.substr(start, text.find("</Vehicle>") - start);
  body = vehicle_text_replace(body, "Name", "<Name>" + name + "</Name>");
  body = vehicle_text_replace(body, "Display_Name", "<Display_Name>" + name + "</Display_Name>");
  body = vehicle_text_replace(body, "Mesh_Name", "<Mesh_Name><Filename>testcar.cmesh</Filename></Mesh_Name>");
  body = vehicle_text_replace(body, "vehicle_family", "");
  return "<Vehicle>" + body + extra + "</Vehicle>";
}

class vehicle_world_test : public world_test {
 protected:
  static void SetUpTestSuite() { ASSERT_NE(physics_world_init(), nullptr) << thread_scratch_text(); }

  void SetUp() override {
    world_test::SetUp();
    ASSERT_TRUE(vehicle_classes_register()) << message();
    zone_ = zone("terr_07_07");
    load_tables(vehicle_fixture_row("test_car") + vehicle_fixture_row("other_car") +
                vehicle_fixture_row("no_container") +
                vehicle_fixture_row("big_car", "<Max_Hitpoints>100000</Max_Hitpoints>"));
    for (const char* name : {"test_car", "other_car", "big_car"})
      vehicle_table_records()[vehicle_info_index_by_name(name)].stream_container = container();
    // The world asks for the stand-in container and sees it loading for good: it keeps the vehicles
    // (a failed container would destroy them) and leaves their streaming to the tests.
    saved_hooks_ = world_hooks_get();
    world_hooks hooks = saved_hooks_;
    hooks.container_request = [](stream2_container* c) { return c == container(); };
    hooks.container_state = [](const stream2_container* c) -> int {
      return c == container() ? STREAM2_LOADING : STREAM2_FAILED;
    };
    world_hooks_install(hooks);
    // The renderer's start-up carves the morph containers' pool; here the fixture does.
    // and the instances' pools.
    ASSERT_TRUE(rl_morph_container_pool().init(&memory_));
    ASSERT_TRUE(rl_deformable_mesh_instance_pool().init(&memory_));
    ASSERT_TRUE(rl_morph_instance_pool().init(&memory_));
    ASSERT_TRUE(rl_fp_kdtree_pool().init(&memory_));
    ASSERT_TRUE(load_mesh("testcar", vehicle_content_text("vehicles/demo_car.txt")));
    instances_ = static_cast<int>(rl_deformable_mesh_instance_pool().available());
    shards_ = vehicle_shards_in_use();
    morphs_ = static_cast<int>(rl_morph_instance_pool().available());
  }
  void TearDown() override {
    world_test::TearDown();
    world_hooks_install(saved_hooks_);
    physics_entity_remove_flush();
    EXPECT_EQ(static_cast<int>(rl_deformable_mesh_instance_pool().available()), instances_) << "render instances left";
    EXPECT_EQ(vehicle_shards_in_use(), shards_) << "shard records left";
    EXPECT_EQ(static_cast<int>(rl_morph_instance_pool().available()), morphs_) << "morph instances left";
    vehicle_mesh_unload_all();
    rl_morph_container_pool().reset();
    rl_deformable_mesh_instance_pool().reset();
    rl_morph_instance_pool().reset();
    rl_fp_kdtree_pool().reset();
    vehicle_tables_clear();
  }

  world_hooks saved_hooks_{};

  static stream2_container* container() {
    static uint8_t stand_in;
    return reinterpret_cast<stream2_container*>(&stand_in);
  }

  void load_tables(const std::string& rows) {
    vehicle_tables_clear();
    xml_node* table = xtbl_open_text(vehicle_content_text("vehicle_defaults.xtbl").c_str());
    ASSERT_NE(table, nullptr);
    ASSERT_TRUE(vehicle_table_defaults_read(table));
    xtbl_close(table);
    table = xtbl_open_text(vehicle_content_text("vehicle_groups.xtbl").c_str());
    ASSERT_NE(table, nullptr);
    ASSERT_TRUE(vehicle_groups_read(table));
    xtbl_close(table);
    table = xtbl_open_text(("<root><Table>" + rows + "</Table></root>").c_str());
    ASSERT_NE(table, nullptr);
    ASSERT_TRUE(vehicles_table_read(table, -1)) << message();
    xtbl_close(table);
  }

  bool load_mesh(const char* name, const std::string& text) {
    vehicle_mesh_desc d;
    std::string error;
    if (!vehicle_desc_build_text(text.c_str(), &d, &error)) {
      ADD_FAILURE() << error;
      return false;
    }
    blocks_.emplace_back();
    if (!vehicle_mesh_write(d, &blocks_.back().first, &blocks_.back().second)) return false;
    std::vector<uint8_t>& cpu = blocks_.back().first;
    std::vector<uint8_t>& gpu = blocks_.back().second;
    const bool ok = vehicle_mesh_on_load(name, nullptr, cpu.data(), static_cast<uint32_t>(cpu.size()), gpu.data(),
                                         static_cast<uint32_t>(gpu.size()));
    if (!ok) ADD_FAILURE() << message();
    return ok;
  }

  // A vehicle of the class from a block naming the row ("vehicle_type"), or by index ("type").
  vehicle* make(const char* class_name, const char* row, const vector3& at = {0.0f, 1.0f, 0.0f}, int32_t type = -1,
                bool at_ground = false) {
    prop_block block;
    float xyz[3] = {at.x, at.y, at.z};
    prop_block_set_value(&block, pk_just_pos.hash, xyz, sizeof xyz);
    if (row) prop_block_add_string(row, &block, pk_vehicle_type);
    if (type >= 0) prop_block_set_value(&block, pk_type.hash, &type, sizeof type);
    if (at_ground) {
      const uint8_t yes = 1;
      prop_block_set_value(&block, pk_pos_at_ground.hash, &yes, 1);
    }
    return vehicle_from_object(object_create(w_, class_id(class_name), &block, zone_, OBJECT_HANDLE_NONE));
  }

  // Streams the vehicle in as the world does once its container is loaded.
  void stream_in(vehicle* v) { object_stream_in(v, w_); }
  void stream_out(vehicle* v) {
    v->stream_in_out(false);
    v->flags_b = static_cast<uint8_t>(v->flags_b & ~OBJECT_B_STREAMED_IN);
  }

  // A fixed box `size` metres wide whose top is at y = 0 around the origin.
  body_handle add_ground(float size = 40.0f) {
    physkit_body_create_info ci;
    physkit_body_init_defaults(&ci);
    ci.shape_kind = PHYSKIT_SHAPE_KIND_BOX;
    ci.box_size = vector3{size, 1.0f, size};
    ci.position = vector3{0.0f, -0.5f, 0.0f};
    ci.motion_type = KIT_MOTION_FIXED;
    ci.filter_info = COLLISION_INFO_ZONE;
    return physkit_rigid_body_create(ci);
  }

  // Runs the lines of a demo console script that name the demo car, with the demo car's row
  // replaced by this world's copy "test_car"; how many ran (0 after a refused line).
  int run_demo_car_script(const char* name) {
    std::istringstream in(vehicle_content_text((std::string("demo/") + name).c_str()));
    std::string line;
    int lines = 0;
    while (std::getline(in, line)) {
      const size_t at = line.find("demo_car");
      if (at == std::string::npos) continue;
      line.replace(at, 8, "test_car");
      if (!console_execute(line.c_str())) {
        ADD_FAILURE() << line << ": " << message();
        return 0;
      }
      ++lines;
    }
    return lines;
  }

  static_mempool memory_{4u << 20, "vehicle test render pools"};
  world_zone* zone_ = nullptr;
  std::list<std::pair<std::vector<uint8_t>, std::vector<uint8_t>>> blocks_;
  int instances_ = 0, shards_ = 0;  // free render instances, shard records in use
  int morphs_ = 0;                  // free morph instances
};
