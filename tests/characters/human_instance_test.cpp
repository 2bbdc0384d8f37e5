// The character instance of a human: hit points, team and animation instance from the character
// row, the creation properties it reads and writes (a damaged one fails the read and gives the
// record back), streaming in and out with the rig, skin and character body, and the object
// operations every human shares.
#include "characters/human_instance.h"
#include "characters/npc.h"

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

namespace {

rig_desc guard_chain_rig(const char* name, int bones) {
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
  static void TearDownTestSuite() {
    character_shapes_release();
    physics_world_shutdown();
  }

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

}  // namespace

TEST_F(human_instance_test, the_instance_takes_hit_points_team_and_controller_from_the_row) {
  const int free_instances = anim_instances_free_count();
  ASSERT_TRUE(human_create_character_instance(&npc_)) << thread_scratch_text();
  EXPECT_EQ(npc_.team, HUMAN_DEFAULT_TEAM) << "team 0 becomes 2";
  EXPECT_EQ(human_instance_of(&npc_)->initial_team, HUMAN_DEFAULT_TEAM);
  EXPECT_EQ(npc_.max_hit_points, 150);
  EXPECT_FLOAT_EQ(npc_.hit_points, 150.0f);
  ASSERT_NE(npc_.human_actor::anim.controller, nullptr);
  EXPECT_EQ(npc_.human_actor::anim.controller->owner, &human_instance_of(&npc_)->motion);
  EXPECT_EQ(human_instance_of(&npc_)->motion.position, &npc_.position);
  EXPECT_EQ(anim_instances_free_count(), free_instances - 1);
  EXPECT_FLOAT_EQ(human_get_mass(&npc_), 90.0f);
  EXPECT_EQ(human_get_material(&npc_), material_id_from_name("Flesh"));
  vector3 min, max;
  human_get_local_bbox(&min, &max);
  EXPECT_FLOAT_EQ(max.x - min.x, 1.0f);
  EXPECT_FLOAT_EQ(max.z - min.z, 1.0f);
  EXPECT_TRUE(human_set_team(&npc_, 3));
  EXPECT_FALSE(human_set_team(&npc_, 4));
  EXPECT_EQ(npc_.team, 3);
  EXPECT_TRUE(human_detach_all(&npc_));
  EXPECT_EQ(npc_.human_actor::anim.controller, nullptr);
  EXPECT_EQ(human_instances_used(), 0);
  EXPECT_EQ(anim_instances_free_count(), free_instances);
}

TEST_F(human_instance_test, a_failed_controller_gives_the_message_and_keeps_nothing) {
  info_.anim_set = "nobody";
  const int free_instances = anim_instances_free_count();
  EXPECT_FALSE(human_create_character_instance(&npc_));
  EXPECT_STREQ(thread_scratch_text(), "Unable to create character instance for character 'guard'!\n");
  EXPECT_EQ(human_instances_used(), 0);
  EXPECT_EQ(anim_instances_free_count(), free_instances);
  EXPECT_EQ(npc_.human_actor::anim.controller, nullptr);
}

TEST_F(human_instance_test, properties_round_trip_and_a_damaged_one_fails_the_read) {
  prop_block block;
  const uint32_t flags[4] = {0x1, 0x20, 0x300, 0x4000};
  const uint32_t nav_cell[2] = {7, 9};
  ASSERT_TRUE(prop_block_set_value(&block, pk_human_flags.hash, flags, sizeof flags));
  ASSERT_TRUE(prop_block_set_value(&block, pk_nav_cell.hash, nav_cell, sizeof nav_cell));
  ASSERT_TRUE(human_instance_serialize(&npc_, &block, true)) << thread_scratch_text();
  EXPECT_EQ(npc_.human_flags[0], 0x1u | HUMAN_F0_READ_SET);
  EXPECT_EQ(npc_.human_flags[1], 0x20u);
  EXPECT_EQ(npc_.human_flags[3], 0x4000u);
  EXPECT_EQ(human_instance_of(&npc_)->nav_cell[1], 9u);
  human_instance_of(&npc_)->importance = 4;
  prop_block written;
  ASSERT_TRUE(human_instance_serialize(&npc_, &written, false));
  int32_t importance = 0;
  EXPECT_TRUE(prop_block_get_value(pk_importance.hash, &written, &importance, sizeof importance));
  EXPECT_EQ(importance, 4);
  human_detach_all(&npc_);
  prop_block_free(&written);
  prop_block_free(&block);

  struct damaged {
    const prop_key* key;
    uint16_t size;
  };
  const damaged cases[] = {{&pk_human_flags, 12}, {&pk_nav_cell, 4}, {&pk_nav_cell, 16}};
  for (const damaged& d : cases) {
    prop_block bad;
    const uint8_t bytes[16] = {};
    ASSERT_TRUE(prop_block_set_value(&bad, d.key->hash, bytes, d.size));
    const int free_instances = anim_instances_free_count();
    EXPECT_FALSE(human_instance_serialize(&npc_, &bad, true)) << d.size;
    EXPECT_EQ(human_instances_used(), 0) << d.size;
    EXPECT_EQ(anim_instances_free_count(), free_instances) << d.size;
    prop_block_free(&bad);
  }
  // A read without a character row fails too.
  npc_.info = nullptr;
  prop_block empty;
  EXPECT_FALSE(human_instance_serialize(&npc_, &empty, true));
  EXPECT_EQ(human_instances_used(), 0);
}

TEST_F(human_instance_test, streaming_in_binds_rig_skin_and_body_and_streaming_out_releases_them) {
  character_rig(3);
  ASSERT_TRUE(human_create_character_instance(&npc_)) << thread_scratch_text();
  ASSERT_TRUE(human_stream_in_out(&npc_, true));
  const human_instance* r = human_instance_of(&npc_);
  ASSERT_NE(r, nullptr);
  EXPECT_NE(r->rig, nullptr);
  ASSERT_NE(r->anim, nullptr);
  EXPECT_TRUE(r->anim->has_skin);
  EXPECT_NE(r->anim->skin, nullptr);
  EXPECT_GE(npc_.human_actor::anim.controller->player, 0);
  EXPECT_TRUE(r->has_body) << thread_scratch_text();
  EXPECT_EQ(npc_.controller, &r->body);
  EXPECT_EQ(anim_instances_attached_count(), 1);

  ASSERT_TRUE(human_stream_in_out(&npc_, false));
  EXPECT_FALSE(r->has_body);
  EXPECT_EQ(npc_.controller, nullptr);
  EXPECT_FALSE(r->anim->has_skin);
  EXPECT_EQ(npc_.human_actor::anim.controller->player, -1);
  EXPECT_EQ(anim_instances_attached_count(), 0);
  // In again: the same rig instance is found and bound.
  ASSERT_TRUE(human_stream_in_out(&npc_, true));
  EXPECT_TRUE(r->anim->has_skin);
  EXPECT_TRUE(human_detach_all(&npc_));
  EXPECT_EQ(anim_instances_attached_count(), 0);
}
