// Skin instances: the bone pools chosen by the bone count, the refusals, the palette copy and the
// bones given back when the instance goes.
#include "render/resources/skin_instance.h"

#include <gtest/gtest.h>

#include "base/mempool.h"
#include "base/mempool_page.h"
#include "render/core/rl_context.h"
#include "render/core/rl_state_manager.h"
#include "render/resources/object_pool.h"
#include "tests/render/render_fixture.h"

namespace {

struct skin_instance_test : testing::Test {
  static_mempool memory{1u << 20, "rl factory"};

  void SetUp() override {
    rl_skin_bone_pools_set_pages(RL_SKIN_LARGE_PAGES, RL_SKIN_SMALL_PAGES);
    ASSERT_TRUE(rl_skin_bone_pools_create());
    ASSERT_TRUE(rl_skin_instance_pool().init(&memory));
  }
  void TearDown() override {
    rl_skin_instance_pool().reset();
    rl_skin_bone_pools_destroy();
  }
  static uint32_t free_pages(bool large) { return rl_skin_bone_pool(large)->free_pages(); }
};

}  // namespace

TEST_F(skin_instance_test, bone_counts_pick_their_pool_and_out_of_range_counts_fail) {
  EXPECT_EQ(rl_skin_bone_pool(true)->page_count(), RL_SKIN_LARGE_PAGES);
  EXPECT_EQ(rl_skin_bone_pool(false)->page_count(), RL_SKIN_SMALL_PAGES);
  struct {
    int32_t bones;
    bool ok;
    bool large;
  } cases[] = {{1, true, false},  {40, true, false},  {41, true, true},  {64, true, true},
               {0, false, false}, {65, false, false}, {-3, false, false}};
  for (const auto& c : cases) {
    rl_skin_instance* skin = rl_skin_instance_new();
    ASSERT_NE(skin, nullptr);
    EXPECT_EQ(skin->flags & (RL_ENTITY_BATCHABLE | RL_ENTITY_MAP_UNCHOSEN), 0) << "never batched";
    const uint32_t large = free_pages(true), small = free_pages(false);
    EXPECT_EQ(rl_skin_instance_can_alloc_bones(c.bones), c.ok) << c.bones;
    EXPECT_EQ(rl_skin_instance_alloc_bones(skin, c.bones), c.ok) << c.bones;
    EXPECT_EQ(skin->bone_capacity, c.ok ? c.bones : 0);
    EXPECT_EQ(free_pages(true) < large, c.ok && c.large) << c.bones;
    EXPECT_EQ(free_pages(false) < small, c.ok && !c.large) << c.bones;
    if (c.ok) {
      EXPECT_EQ(reinterpret_cast<uintptr_t>(skin->bones) % 16, 0u);
      EXPECT_FALSE(rl_skin_instance_alloc_bones(skin, 2)) << "a second request";
    }
    skin->release();  // gives the bones back
    EXPECT_EQ(free_pages(true), large);
    EXPECT_EQ(free_pages(false), small);
  }
  // A full large pool: 128 palettes of 64 bones, then no more.
  std::vector<rl_skin_instance*> skins;
  for (uint32_t i = 0; i < RL_SKIN_LARGE_PAGES; ++i) {
    skins.push_back(rl_skin_instance_new());
    ASSERT_TRUE(rl_skin_instance_alloc_bones(skins.back(), 64)) << i;
  }
  EXPECT_FALSE(rl_skin_instance_can_alloc_bones(64));
  EXPECT_TRUE(rl_skin_instance_can_alloc_bones(40));
  for (rl_skin_instance* s : skins) s->release();
}

TEST_F(skin_instance_test, set_bones_copies_within_the_capacity_and_free_keeps_it) {
  rl_skin_instance* skin = rl_skin_instance_new();
  ASSERT_TRUE(rl_skin_instance_alloc_bones(skin, 3));
  matrix43 palette[4];
  for (int i = 0; i < 4; ++i) palette[i].position = {static_cast<float>(i), 0, 0};
  rl_skin_instance_set_bones(skin, 4, palette);
  EXPECT_EQ(skin->bone_count, 0) << "more bones than allocated is ignored";
  rl_skin_instance_set_bones(skin, 3, palette);
  EXPECT_EQ(skin->bone_count, 3);
  EXPECT_EQ(skin->bones[2].position.x, 2.0f);
  rl_skin_instance_free_bones(skin);
  EXPECT_EQ(skin->bones, nullptr);
  EXPECT_EQ(skin->bone_count, 0);
  EXPECT_EQ(skin->bone_capacity, 3);
  EXPECT_EQ(free_pages(false), RL_SKIN_SMALL_PAGES);
  skin->release();
}

namespace {

struct skin_draw_test : render_test::renderer_fixture {
  static_mempool memory{1u << 20, "rl factory"};
  void SetUp() override {
    renderer_fixture::SetUp();
    ASSERT_TRUE(rl_skin_bone_pools_create());
    ASSERT_TRUE(rl_skin_instance_pool().init(&memory));
  }
  void TearDown() override {
    rl_skin_instance_pool().reset();
    rl_skin_bone_pools_destroy();
    renderer_fixture::TearDown();
  }
};

}  // namespace

TEST_F(skin_draw_test, a_skin_without_bones_draws_nothing_and_one_with_bones_uploads_its_palette) {
  rl_skin_instance* skin = rl_skin_instance_new();
  ASSERT_NE(skin, nullptr);
  gfx->clear_log();
  skin->draw(nullptr, nullptr, 0);
  skin->draw_default(nullptr, nullptr, 0, 0);
  EXPECT_TRUE(log().empty());
  ASSERT_TRUE(rl_skin_instance_alloc_bones(skin, 2));
  matrix43 palette[2];
  rl_skin_instance_set_bones(skin, 2, palette);
  skin->draw(nullptr, nullptr, 0);
  std::vector<std::string> uploads = log(gfx_op::set_vs_float_constants);
  ASSERT_FALSE(uploads.empty());
  EXPECT_EQ(uploads[0].rfind("set_vs_float_constants 64 6 ", 0), 0u)
      << uploads[0] << ": 2 bones of 3 registers from 64";
  skin->select_shader_variant();
  EXPECT_EQ(rl_context_state_manager()->shader_type, 2);
  EXPECT_EQ(rl_context_state_manager()->shader_variant, 0) << "no morph";
  skin->release();
}
