#pragma once
// Buildings in the main world's object table (findable by handle) over a physics kit world of the
// test's own: grid buildings of 1 m boxes from the chunk writer, streamed in and put into the kit
// world, and a fixed ground box. Every destruction pool is reset around each test.

#include <gtest/gtest.h>

#include <string>

#include "base/clock.h"
#include "base/message.h"
#include "destruction/building_damage.h"
#include "destruction/building_runtime.h"
#include "destruction/destruction_manager.h"
#include "destruction/destruction_queue.h"
#include "destruction/dynamic_links.h"
#include "destruction/stress.h"
#include "destruction/vehicle_services.h"
#include "destruction/zvk_mover.h"
#include "platform/physics/kit_body.h"
#include "platform/physics/kit_shape.h"
#include "platform/physics/kit_system.h"
#include "platform/physics/kit_world.h"
#include "tests/destruction/destroyable_fixture.h"
#include "world/object_type_registry.h"
#include "world/prop_keys.h"
#include "world/world.h"
#include "world/world_module.h"

class building_scene : public destroyable_test {
 protected:
  void SetUp() override {
    destroyable_test::SetUp();
    game_clock_reset();
    ASSERT_TRUE(world_module_init()) << thread_scratch_text();
    w_ = &world_main();
    zone_ = world_zone_add(w_, "terr_07_08");
    ASSERT_NE(zone_, nullptr) << thread_scratch_text();
    kit_world_info info;
    kit_ = kit_world_create(info);
    ASSERT_NE(kit_, nullptr) << kit_last_error();
    destruction_manager_reset();
    destruction_queue_reset();
    zvk_mover_hooks_reset();
    stress_hooks_reset();
    building_damage_hooks_reset();
    destruction_vehicle_services_reset();
    dynamic_links_hooks_reset();
    destruction_manager_hooks_reset();
    destruction_manager_install();
    stress_hooks_get().shake = [](float) {};
    links_ = dynamic_links_used_count();
  }
  void TearDown() override {
    destruction_manager_reset();
    destruction_queue_reset();
    EXPECT_EQ(dynamic_links_used_count(), links_) << "links left behind";
    EXPECT_EQ(stress_nodes_free(), STRESS_NODE_POOL_SIZE);
    EXPECT_EQ(rubble_area_count(), 0);
    world_release(w_);
    if (ground_ != KIT_NO_OBJECT) {
      kit_world_remove_body(kit_, ground_);
      kit_object_remove_reference(ground_);
    }
    kit_world_destroy(kit_);
    zvk_mover_hooks_reset();
    stress_hooks_reset();
    destruction_manager_hooks_reset();
    destroyable_test::TearDown();
  }

  // A building of the loaded chunk at the position, streamed in, its body in the kit world.
  zvk_mover* building(const char* chunk, vector3 at, uint32_t shape_key, bool add_body = true) {
    object* obj = object_create_with_handle(w_, object_type_id("zvk_mover"), zone_handle_alloc(zone_), 0);
    EXPECT_NE(obj, nullptr) << thread_scratch_text();
    if (!obj) return nullptr;
    zvk_mover* m = static_cast<zvk_mover*>(obj);
    prop_block block;
    EXPECT_TRUE(prop_block_set_transform(&block, pk_op, at, matrix33()));
    prop_block_add_string(chunk, &block, pk_chunk_name);
    uint32_t uid = 0x100, key = shape_key;
    prop_block_set_value(&block, pk_uid.hash, &uid, sizeof uid);
    prop_block_set_value(&block, pk_shape_uid.hash, &key, sizeof key);
    EXPECT_TRUE(object_add_to_world(w_, m, &block)) << thread_scratch_text();
    if (!m->shape) {
      EXPECT_TRUE(m->stream_in_out(true)) << thread_scratch_text();
    }
    if (add_body && m->body != BODY_NONE) {
      EXPECT_TRUE(kit_world_add_body(kit_, m->body, false)) << kit_last_error();
    }
    return m;
  }

  // A fixed box of 100 x 1 x 100 m whose top is at y = 0.
  void ground() {
    kit_shape* box = kit_shape_create_box({50.0f, 0.5f, 50.0f}, 0.0f);
    kit_body_info info;
    info.shape = box;
    info.position = {0.0f, -0.5f, 0.0f};
    info.motion_type = KIT_MOTION_FIXED;
    ground_ = kit_body_create(info);
    kit_shape_remove_reference(box);
    ASSERT_NE(ground_, KIT_NO_OBJECT) << kit_last_error();
    ASSERT_TRUE(kit_world_add_body(kit_, ground_, false));
  }

  world* w_ = nullptr;
  world_zone* zone_ = nullptr;
  kit_world* kit_ = nullptr;
  kit_object_id ground_ = KIT_NO_OBJECT;
  int links_ = 0;
};
