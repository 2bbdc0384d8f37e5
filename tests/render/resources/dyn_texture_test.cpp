// Dynamic textures: the program-wide list of 256 handles with serials, handle resolution and
// sizes, render targets, and cached textures (format checks, the double buffer, the copy that
// survives a device reset).
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "render/resources/dyn_texture.h"
#include "render/resources/render_target.h"
#include "tests/render/render_world_fixture.h"

namespace {

using render_test::render_world_fixture;

TEST(dyn_texture_list, the_257th_texture_gets_no_handle_and_a_reused_entry_refuses_the_old_handle) {
  std::vector<rl_dyn_texture*> made;
  while (rl_dyn_texture_count() < RL_DYN_TEXTURE_CAPACITY) {
    rl_dyn_texture* t = rl_dyn_texture::create();
    ASSERT_NE(t, nullptr);
    ASSERT_NE(t->handle, RL_TEXTURE_NONE);
    EXPECT_NE(t->handle & RL_DYN_TEXTURE_BIT, 0u);
    made.push_back(t);
  }
  rl_dyn_texture* extra = rl_dyn_texture::create();
  ASSERT_NE(extra, nullptr);
  EXPECT_EQ(extra->handle, RL_TEXTURE_NONE);  // works as an object, not by handle
  extra->release();

  // The only free entry after one release is that texture's: the next one takes it.
  rl_dyn_texture* victim = made.back();
  made.pop_back();
  victim->texture = {7, 8, 0};
  const uint32_t old_handle = victim->handle;
  EXPECT_EQ(rl_dyn_texture_resolve(old_handle), (rl_texture_handle{7, 8, 0}));
  victim->release();
  rl_dyn_texture* reuser = rl_dyn_texture::create();
  ASSERT_NE(reuser, nullptr);
  made.push_back(reuser);
  reuser->texture = {9, 10, 0};
  EXPECT_EQ(reuser->handle & 0xFFFFu, old_handle & 0xFFFFu);
  EXPECT_NE(reuser->handle, old_handle);
  EXPECT_EQ(rl_dyn_texture_resolve(old_handle), rl_texture_handle{});
  EXPECT_EQ(rl_dyn_texture_resolve(reuser->handle), (rl_texture_handle{9, 10, 0}));
  // -1 and a bitmap handle are not dynamic ones; -1 leaves the sizes alone.
  EXPECT_EQ(rl_dyn_texture_lookup(RL_TEXTURE_NONE), nullptr);
  EXPECT_EQ(rl_dyn_texture_lookup(5), nullptr);
  uint32_t w = 11, h = 12, l = 13;
  rl_texture_get_size(RL_TEXTURE_NONE, &w, &h, &l);
  rl_texture_get_size(old_handle, &w, &h, &l);
  EXPECT_EQ(w + h + l, 36u);
  for (rl_dyn_texture* t : made) t->release();
}

TEST_F(render_world_fixture, render_targets_resolve_multisampled_pixels_on_first_read_only) {
  rl_render_target plain, multisampled;
  rl_render_target_init(&plain);
  rl_render_target_init(&multisampled);
  ASSERT_TRUE(rl_render_target_create(&plain, 64, 32, 8, 0));
  ASSERT_TRUE(rl_render_target_create(&multisampled, 64, 32, 8, 2));
  EXPECT_EQ(plain.msaa_texture.texture, 0u);
  EXPECT_NE(multisampled.msaa_texture.texture, 0u);
  uint32_t w = 0, h = 0, l = 0;
  rl_texture_get_size(rl_render_target_texture(&plain), &w, &h, &l);
  EXPECT_EQ(w, 64u);
  EXPECT_EQ(h, 32u);

  gfx->reset_counts();
  plain.flags |= RL_TARGET_UNRESOLVED;
  rl_render_target_texture(&plain);
  multisampled.flags |= RL_TARGET_UNRESOLVED;
  rl_render_target_texture(&multisampled);
  rl_render_target_texture(&multisampled);
  EXPECT_EQ(gfx->count(gfx_op::resolve_target), 1u);
  rl_render_target_destroy(&plain);
  rl_render_target_destroy(&multisampled);
  rl_render_target empty;
  EXPECT_EQ(rl_render_target_texture(&empty), RL_TEXTURE_NONE);
}

TEST_F(render_world_fixture, cached_textures_refuse_unknown_formats_flip_buffers_and_come_back_after_a_reset) {
  rl_cached_dyn_texture* t = rl_cached_dyn_texture::create();
  ASSERT_NE(t, nullptr);
  // A format outside 0..2 has no texel size: refused instead of a negative allocation.
  EXPECT_FALSE(rl_cached_dyn_texture_init(t, 2, 2, 3));
  EXPECT_FALSE(rl_cached_dyn_texture_init(t, 2, 2, -1));
  EXPECT_FALSE(rl_cached_dyn_texture_set_pixels(t, "abcd", -1));
  ASSERT_TRUE(rl_cached_dyn_texture_init(t, 2, 2, RL_CACHED_RGBA8));
  // Rows shorter than a texel row are refused.
  EXPECT_FALSE(rl_cached_dyn_texture_set_pixels(t, "abcdefgh", 4));

  const uint8_t first[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  const uint8_t second[16] = {99};
  EXPECT_EQ(t->current(), 0);
  ASSERT_TRUE(rl_cached_dyn_texture_set_pixels(t, first, -1));
  EXPECT_EQ(t->current(), 1);
  const uint8_t* cache = t->cache;
  ASSERT_TRUE(rl_cached_dyn_texture_set_pixels(t, second, -1));
  EXPECT_EQ(t->current(), 0);
  EXPECT_EQ(t->cache, cache);  // same size: the copy is reused
  EXPECT_EQ(std::memcmp(t->cache, second, 16), 0);
  EXPECT_EQ(rl_dyn_texture_resolve(t->handle), t->textures[0]);

  // A device reset releases both textures and makes them again with the last pixels.
  const rl_texture_handle before = t->textures[0];
  gfx->clear_log();
  rl_renderer_set_quality(renderer, renderer->applied);
  rl_renderer_check_device(renderer);
  EXPECT_NE(t->textures[0], before);
  const std::vector<std::string> updates = gfx->log_text(gfx_op::update_texture);
  ASSERT_EQ(updates.size(), 1u);
  const rl_texture_handle current = *t->get_texture();
  EXPECT_EQ(updates[0].rfind("update_texture " + std::to_string(current.texture), 0), 0u) << updates[0];
  uint32_t w = 0, h = 0, l = 0;
  rl_texture_get_size(t->handle, &w, &h, &l);
  EXPECT_EQ(w, 2u);
  t->release();
}

}  // namespace
