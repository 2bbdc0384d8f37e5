#pragma once
// A human with its character instance in a small world of its own: the physics world with the
// character shapes, the renderer's skin pools, a set "human" of one walking clip, a character row
// naming that set and (with character_rig) the character's rig instance over a test mesh, so that
// the human streams in with a skin, a player and a body.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/stream2.h"
#include "base/mempool.h"
#include "characters/anim/anim_instance.h"
#include "characters/anim/rig_instances.h"
#include "characters/anim_rig_registry.h"
#include "characters/character_table.h"
#include "characters/human.h"
#include "characters/human_instance.h"
#include "characters/npc.h"
#include "physics/physics_world.h"
#include "render/assets/mesh_libraries.h"
#include "render/assets/morph_library.h"
#include "render/resources/mesh.h"
#include "render/resources/morph.h"
#include "render/resources/object_pool.h"
#include "render/resources/skin_instance.h"
#include "tests/characters/anim/anim_controller_fixture.h"
#include "tools/asset_file_writer.h"
#include "world/materials.h"
#include "world/prop_block.h"
#include "world/prop_keys.h"

class human_instance_physics_environment : public ::testing::Environment {
 public:
  void TearDown() override { physics_world_shutdown(); }
};
inline ::testing::Environment* const HUMAN_INSTANCE_PHYSICS_ENVIRONMENT =
    ::testing::AddGlobalTestEnvironment(new human_instance_physics_environment);

inline rig_desc guard_chain_rig(const char* name, int bones) {
  rig_desc d;
  d.name = name;
  for (int i = 0; i < bones; ++i) d.bones.push_back({"b" + std::to_string(i), i - 1, {}, {0.0f, 0.1f, 0.0f}});
  return d;
}

class human_instance_test : public anim_controller_test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_NE(physics_world_init(), nullptr) << thread_scratch_text();
    ASSERT_TRUE(character_shapes_init()) << thread_scratch_text();
  }
  // The program's physics world is made once (and shut down at the end of the binary); the
  // character shapes come and go with each suite.
  static void TearDownTestSuite() { character_shapes_release(); }

  void SetUp() override {
    anim_controller_test::SetUp();
    anim_instances_clear();
    rig_instances_clear();
    anim_rigs_clear();
    anim_rig_instance_maps_clear();
    rl_skin_bone_pools_set_pages(RL_SKIN_LARGE_PAGES, RL_SKIN_SMALL_PAGES);
    ASSERT_TRUE(rl_skin_bone_pools_create());
    ASSERT_TRUE(rl_skin_instance_pool().init(&memory_));
    container_.category = &shared_;
    lod_.box_max = {0.4f, 1.9f, 0.3f};
    lod_.box_min = {-0.4f, 0.0f, -0.3f};
    data_.lod_count = 1;
    data_.vertex_count = 4;
    data_.lods = &lod_;
    mesh_.data = &data_;
    load({{"walk.anim"}}, default_group(set_id("State", "stand", "walk.anim")));
    info_.name = "guard";
    info_.anim_set = "human";
    info_.max_hit_points = 150;
    info_.team = 0;
    info_.container = &container_;
    npc_.info = &info_;
  }
  void TearDown() override {
    human_instances_clear();
    anim_instances_clear();
    rig_instances_clear();
    anim_rigs_clear();
    data_.lods = nullptr;
    mesh_.data = nullptr;
    rl_skin_instance_pool().reset();
    rl_skin_bone_pools_destroy();
    anim_controller_test::TearDown();
  }

  // The character's rig instance over the test mesh, as its container's load makes it.
  void character_rig(int bones) {
    rig_image_.clear();
    ASSERT_TRUE(rig_image_write(guard_chain_rig("guard_rig", bones), &rig_image_)) << thread_scratch_text();
    anim_rig* rig =
        anim_rig_register("guard_rig.rig_pc", rig_image_.data(), static_cast<uint32_t>(rig_image_.size()), true);
    ASSERT_NE(rig, nullptr) << thread_scratch_text();
    character_mesh_.block.mesh = &mesh_;
    for (int i = 0; i < bones; ++i) character_mesh_.bone_map.push_back(static_cast<uint32_t>(i));
    ASSERT_NE(rig_instance_add(&character_mesh_, "guard", &container_, rig, nullptr), nullptr);
  }

  static_mempool memory_{1u << 20, "rl factory"};
  rl_mesh_lod lod_;
  rl_mesh_data data_;
  rl_mesh mesh_;
  character_mesh character_mesh_;
  std::vector<uint8_t> rig_image_;
  stream2_category shared_{nullptr, nullptr, "shared", STREAM2_CATEGORY_SHARED, true};
  stream2_container container_{};
  character_info info_;
  npc npc_;
};
