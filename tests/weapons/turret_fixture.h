#pragma once
// Turrets on their rigs in a physics world: rig part items with loaded meshes carrying the part
// tags, a gun, turret rows given per test, and a flat ground box under the origin. Turrets are
// made and streamed in at once.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/message.h"
#include "base/xtbl.h"
#include "physics/physics_world.h"
#include "physics/rigid_body.h"
#include "render/assets/mesh_libraries.h"
#include "tests/weapons/turret_rows.h"
#include "tests/world/world_fixture.h"
#include "tools/asset_file_writer.h"
#include "weapons/turret.h"
#include "weapons/turret_fire.h"
#include "weapons/turret_rig.h"
#include "weapons/turret_table.h"
#include "weapons/vehicle_services.h"
#include "world/object_stream.h"

class turret_world_test : public world_test {
 protected:
  static void SetUpTestSuite() { ASSERT_NE(physics_world_init(), nullptr) << thread_scratch_text(); }

  void SetUp() override {
    world_test::SetUp();
    ASSERT_TRUE(turret_parts_load()) << thread_scratch_text();
    zone_ = zone("terr_07_07");
    turret_services_reset();
    weapons_vehicle_services_reset();
    turret_services_get().weapons_streamed_in = turret_install_weapon_hooks;
  }
  void TearDown() override {
    turret_services_reset();
    weapons_vehicle_services_reset();
    if (ground_ != BODY_NONE) physkit_rigid_body_release(ground_);
    world_test::TearDown();
    physics_entity_remove_flush();
    turret_table_reset();
    weapon_table_main_clear();
    mesh_libraries_clear();
  }

  void load_rows(const std::string& rows) { ASSERT_TRUE(turret_rows_read(rows)); }

  // A fixed box whose top is at y = 0 around the origin.
  void add_ground() {
    physkit_body_create_info ci;
    physkit_body_init_defaults(&ci);
    ci.shape_kind = PHYSKIT_SHAPE_KIND_BOX;
    ci.box_size = vector3{40.0f, 1.0f, 40.0f};
    ci.position = vector3{0.0f, -0.5f, 0.0f};
    ci.motion_type = KIT_MOTION_FIXED;
    ground_ = physkit_rigid_body_create(ci);
  }

  turret* make(const char* row, const vector3& at = {0.0f, 0.0f, 0.0f}) { return turret_make(w_, zone_, row, at); }

  world_zone* zone_ = nullptr;
  body_handle ground_ = BODY_NONE;
};
