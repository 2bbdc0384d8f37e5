/*
 * Checks that the null graphics device keeps the bookkeeping a caller relies on: unique handles,
 * sizes and memory of resources, counted calls, shared state records and limits. Every test makes
 * its own device, so counts, logs and failure text start empty. Refusals show up as a null
 * pointer, a zero handle, false or the text of failure(), depending on the call.
 */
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
  // Textures, views, buffers, queries, states, shaders and the default targets all go into one
  // set, so a handle may not repeat even between kinds.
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
  // Checks three values in one number: 64 * 100 + 32 + 3 is 6435.
  EXPECT_EQ(width * 100 + height + levels, 6435u);

  auto* bytes = static_cast<uint8_t*>(gfx.lock_buffer(buffer, 0, 48, GFX_LOCK_DISCARD));
  ASSERT_NE(bytes, nullptr);
  memset(bytes, 0xAB, 48);
  // A second lock has to point into the same memory, so byte 7 of the tail is byte 47 of the
  // buffer and still holds the fill.
  auto* tail = static_cast<uint8_t*>(gfx.lock_buffer(buffer, 40, 8, GFX_LOCK_PLAIN));
  ASSERT_EQ(tail, bytes + 40);
  EXPECT_EQ(tail[7], 0xAB);
  EXPECT_EQ(gfx.lock_buffer(buffer, 40, 9, GFX_LOCK_PLAIN), nullptr) << "past the end";
  // In 32 bits this offset plus 32 wraps round to 16, which would pass a bounds check made on the
  // plain sum.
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
  // Made before logging is on, so this call is missing from the log but is one of the five counted
  // at the end.
  gfx.set_blend_state(5);
  EXPECT_TRUE(gfx.log().empty());
  gfx.set_logging(true);
  gfx.set_texture(3, {9, 10, 0});
  EXPECT_EQ(gfx.query_result(7, true), 42);
  EXPECT_FALSE(gfx.present(true)) << "never lost unless told";
  // The configuration is read at each call: changing it on the live device makes the next
  // present() report a loss.
  gfx.config().lost = true;
  EXPECT_TRUE(gfx.present(false));
  EXPECT_EQ(gfx.log_text(),
            (std::vector<std::string>{"set_texture 3 9", "query_result 7 1", "present 1", "present 0"}));
  EXPECT_EQ(gfx.count(gfx_op::set_blend_state), 1u);
  EXPECT_EQ(gfx.total_calls(), 5u);
}

// The state records are the shared cache every device keeps: equal descriptions share a counted
// record, and the pool of a kind refuses past its limit.
TEST(gfx_null_device, equal_state_descriptions_share_a_counted_record_and_the_pool_has_a_limit) {
  gfx_null_device gfx;
  gfx_sampler_desc clamp;
  clamp.address_u = 1;
  gfx_state a = gfx.create_sampler_state(clamp);
  gfx_state b = gfx.create_sampler_state(clamp);
  EXPECT_EQ(a, b);
  // Both creates returned the same handle, so one record holds two references and each release
  // takes one away.
  EXPECT_EQ(gfx.state_count(a), 2u);
  EXPECT_NE(gfx.create_sampler_state({}), a);
  gfx.release_sampler_state(a);
  EXPECT_EQ(gfx.state_count(a), 1u);
  gfx.release_sampler_state(b);
  EXPECT_EQ(gfx.state_count(a), 0u);
  EXPECT_EQ(gfx.count(gfx_op::create_sampler_state), 3u) << "every call is still counted";

  gfx_blend_desc d;
  for (uint32_t i = 0; i < GFX_STATE_RECORD_LIMIT; ++i) {
    // The decimal digits of i are spread over four fields so that each description differs: 1234
    // gives 4, 3, 2 and 1.
    d.source = uint8_t(i % 10), d.destination = uint8_t(i / 10 % 10), d.alpha_source = uint8_t(i / 100 % 10);
    d.alpha_destination = uint8_t(i / 1000);
    ASSERT_NE(gfx.create_blend_state(d), 0u) << i;
  }
  // Setting `enable` makes a description not yet in the full pool, which is answered with 0.
  // Clearing it restores the last one stored, which needs no new record.
  d.enable = 1;
  EXPECT_EQ(gfx.create_blend_state(d), 0u);
  EXPECT_STREQ(gfx.failure(), "The state record pool is full.");
  d.enable = 0;
  EXPECT_NE(gfx.create_blend_state(d), 0u) << "an existing description still answers";
}

// Constant writes past their block and user draws past the vertex ring are refused alike by
// every device.
TEST(gfx_null_device, constant_writes_past_a_block_and_oversized_user_draws_are_refused) {
  gfx_null_device gfx;
  const float values[8] = {};
  // Two constants from 254 end exactly at 256, the size of the block; from 255 they would need a
  // 257th.
  gfx.set_vs_float_constants(254, values, 2);
  EXPECT_STREQ(gfx.failure(), "");
  gfx.set_vs_float_constants(255, values, 2);
  EXPECT_STREQ(gfx.failure(), "A constant write past its block is refused.");
  // A new device starts with no failure text, so the message read next can only come from its own
  // call.
  gfx_null_device other;
  const int32_t flags[2] = {};
  other.set_ps_bool_constants(15, flags, 2);
  EXPECT_STREQ(other.failure(), "A constant write past its block is refused.");
  gfx_null_device third;
  // A strip of n triangles takes n + 2 vertices. 573440 / 4 - 2 triangles are 143360 vertices of 4
  // bytes, which fill the ring exactly; one more triangle makes 573444 bytes.
  third.draw_user(GFX_TRIANGLE_STRIP, 573440 / 4 - 2, nullptr, 4);
  EXPECT_STREQ(third.failure(), "");
  third.draw_user(GFX_TRIANGLE_STRIP, 573440 / 4 - 1, nullptr, 4);
  EXPECT_STREQ(third.failure(), "A user draw of 573444 bytes exceeds the 573440-byte vertex ring.");
}

}  // namespace
