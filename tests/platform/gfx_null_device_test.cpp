#include "platform/gfx/gfx_null_device.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>

namespace {

TEST(gfx_null_device, handles_are_unique_and_resources_keep_their_size_and_memory) {
  gfx_null_device gfx;
  std::set<gfx_object> seen;
  gfx_texture texture = gfx.create_texture(64, 32, 3, 8, 0, 0, nullptr);
  gfx_texture cube = gfx.create_cube_texture(16, 96, 1, 8, 0, 0, nullptr);
  gfx_buffer buffer = gfx.create_vertex_buffer(nullptr, 48, GFX_BUFFER_DYNAMIC);
  for (gfx_object handle :
       {texture.texture, texture.view, cube.texture, buffer.buffer, gfx.create_query(), gfx.create_blend_state({}),
        gfx.create_pixel_shader(nullptr, 0), gfx.default_color_target().view, gfx.default_depth_target().view}) {
    EXPECT_NE(handle, 0u);
    EXPECT_TRUE(seen.insert(handle).second) << handle;
  }

  uint32_t width, height, levels;
  ASSERT_TRUE(gfx.texture_size(cube, &width, &height, &levels));
  EXPECT_EQ(height, 16u) << "a cube's height holds six faces";
  ASSERT_TRUE(gfx.texture_size(texture, &width, &height, &levels));
  EXPECT_EQ(width * 100 + height + levels, 6435u);

  auto* bytes = static_cast<uint8_t*>(gfx.lock_buffer(buffer, 0, 48, GFX_LOCK_DISCARD));
  ASSERT_NE(bytes, nullptr);
  memset(bytes, 0xAB, 48);
  auto* tail = static_cast<uint8_t*>(gfx.lock_buffer(buffer, 40, 8, GFX_LOCK_PLAIN));
  ASSERT_EQ(tail, bytes + 40);
  EXPECT_EQ(tail[7], 0xAB);
  EXPECT_EQ(gfx.lock_buffer(buffer, 40, 9, GFX_LOCK_PLAIN), nullptr) << "past the end";
  EXPECT_EQ(gfx.lock_buffer(buffer, 0xFFFFFFF0u, 32, GFX_LOCK_PLAIN), nullptr);
  gfx.release_buffer(buffer);
  EXPECT_EQ(gfx.lock_buffer(buffer, 0, 4, GFX_LOCK_PLAIN), nullptr);
  EXPECT_FALSE(gfx.texture_size({}, &width, &height, &levels));
}

TEST(gfx_null_device, counts_always_and_logs_only_when_asked) {
  gfx_null_config config = gfx_null_d3d9_profile();
  config.query_result = 42;
  gfx_null_device gfx(config);
  EXPECT_FALSE(gfx.supports_d3d10_features());
  gfx.set_blend_state(5);
  EXPECT_TRUE(gfx.log().empty());
  gfx.set_logging(true);
  gfx.set_texture(3, {9, 10, 0});
  EXPECT_EQ(gfx.query_result(7, true), 42);
  EXPECT_FALSE(gfx.present(true)) << "never lost unless told";
  gfx.config().lost = true;
  EXPECT_TRUE(gfx.present(false));
  EXPECT_EQ(gfx.log_text(),
            (std::vector<std::string>{"set_texture 3 9", "query_result 7 1", "present 1", "present 0"}));
  EXPECT_EQ(gfx.count(gfx_op::set_blend_state), 1u);
  EXPECT_EQ(gfx.total_calls(), 5u);
}

}  // namespace
