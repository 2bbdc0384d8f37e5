#pragma once
// Vehicle mesh tests: the physics kit and shape registry started, two destruction materials
// ("metal", "glass") in the program's tables, and a small car written with the project's vehicle
// writer. Every test must leave no container, shape, mesh or material behind.

#include <gtest/gtest.h>

#include <cstring>
#include <list>
#include <string>
#include <vector>

#include "base/hash.h"
#include "base/mempool.h"
#include "base/message.h"
#include "physics/shape_registry.h"
#include "platform/physics/kit_system.h"
#include "render/resources/material.h"
#include "render/resources/mesh.h"
#include "render/resources/morph.h"
#include "render/resources/object_pool.h"
#include "tools/vehicle_writer.h"
#include "vehicles/mesh/vehicle_mesh.h"
#include "world/materials.h"

// A chassis box with a headlight group and a point set; a body part with its own shape, a wheel
// of shape -1, a hinged door with a glass child of an unknown material, a hinge constraint and a
// morph. Every part is of damage class 1.
inline constexpr char VEHICLE_SAMPLE[] =
    "material paint mat_rigid 1 0 0\n"
    "material clear mat_rigid 0 0 1\n"
    "chassis\n"
    "box -1 0 -2 1 1 2 paint\n"
    "prop exhaust 0 0.2 -2\n"
    "group headlight\n"
    "on box -0.8 0.5 2 -0.6 0.7 2.05 paint\n"
    "off box -0.8 0.5 2 -0.6 0.7 2.05 clear\n"
    "point headlight -0.7 0.6 2.1\n"
    "point_set 0 0 0  2 0 0  1 3 0\n"
    "morph dent 0.1\n"
    "part Body\n"
    "kind Chassis_Collision\n"
    "damage_class 1\n"
    "physical_material metal\n"
    "box -1 0 -2 1 1 2\n"
    "part Wheel\n"
    "kind Front Wheel\n"
    "damage_class 1\n"
    "position 1 0.4 1.5\n"
    "box -0.1 -0.4 -0.4 0.1 0.4 0.4\n"
    "collision none\n"
    "part Door\n"
    "kind Door\n"
    "damage_class 1\n"
    "physical_material glass\n"
    "hinge 0 1 0 0 0 0.5 1.2\n"
    "box 0 0 -0.5 0.05 1 0.5\n"
    "part Glass\n"
    "kind glass\n"
    "parent Door\n"
    "damage_class 1\n"
    "physical_material glassy\n"
    "box 0 0 0 0.02 0.5 0.5 clear\n"
    "constraint hinge Door chassis 0 0.5 0.5\n";

struct vehicle_files {
  std::vector<uint8_t> cpu, gpu;
};

class vehicle_mesh_test : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(kit_system_init(kit_system_info{}));
    shape_registry_init();
    // The renderer's start-up carves the morph containers' pool; here the test does.
    static static_mempool morph_memory{1u << 16, "vehicle test morphs"};
    ASSERT_TRUE(rl_morph_container_pool().init(&morph_memory));
    saved_ = materials_main();
    static destruction_material rows[2];
    const char* names[2] = {"metal", "glass"};
    for (int i = 0; i < 2; ++i) {
      rows[i] = destruction_material();
      strncpy(rows[i].name, names[i], sizeof rows[i].name - 1);
      rows[i].name_crc = name_crc(names[i]);
    }
    materials_tables& t = materials_main();
    t.materials = rows;
    t.material_count = 2;
    free_shapes_ = shape_registry_free_count();
    live_materials_ = rl_material_live_count();
    live_meshes_ = rl_mesh_live_count();
  }
  void TearDown() override {
    vehicle_mesh_unload_all();
    EXPECT_EQ(vehicle_mesh_count(), 0);
    EXPECT_EQ(shape_registry_free_count(), free_shapes_) << "shapes left registered";
    EXPECT_EQ(rl_material_live_count(), live_materials_) << "materials left behind";
    EXPECT_EQ(rl_mesh_live_count(), live_meshes_) << "meshes left behind";
    materials_main() = saved_;
    rl_morph_container_pool().reset();
    shape_registry_shutdown();
    EXPECT_EQ(kit_system_shutdown(), 0) << "kit objects left behind";
  }

  static vehicle_mesh_desc sample() {
    vehicle_mesh_desc d;
    std::string error;
    EXPECT_TRUE(vehicle_desc_build_text(VEHICLE_SAMPLE, &d, &error)) << error;
    return d;
  }
  static vehicle_files write(const vehicle_mesh_desc& d) {
    vehicle_files f;
    EXPECT_TRUE(vehicle_mesh_write(d, &f.cpu, &f.gpu)) << thread_scratch_text();
    return f;
  }
  // Loads through the stream type's callback; the halves stay alive as the streaming system keeps them.
  bool load(const char* name, const vehicle_files& f) {
    blocks_.push_back(f);
    vehicle_files& kept = blocks_.back();
    msg_clear();
    return vehicle_mesh_on_load(name, nullptr, kept.cpu.data(), static_cast<uint32_t>(kept.cpu.size()), kept.gpu.data(),
                                static_cast<uint32_t>(kept.gpu.size()));
  }
  bool nothing_made() const {
    return shape_registry_free_count() == free_shapes_ && rl_material_live_count() == live_materials_ &&
           rl_mesh_live_count() == live_meshes_;
  }
  static void put32(std::vector<uint8_t>& b, size_t at, uint32_t v) { memcpy(b.data() + at, &v, 4); }
  static uint32_t get32(const std::vector<uint8_t>& b, size_t at) {
    uint32_t v;
    memcpy(&v, b.data() + at, 4);
    return v;
  }
  static size_t part_at(int part, size_t field) {
    return VEHICLE_MESH_HEADER_SIZE + VEHICLE_MESH_PART_SIZE * part + field;
  }

  materials_tables saved_;
  int free_shapes_ = 0, live_materials_ = 0, live_meshes_ = 0;
  std::list<vehicle_files> blocks_;
};
