/*
 * Checks the per-thread render state by calling its setters and comparing the operations logged or
 * counted by the test device with exact expectations. Most tests fetch the state manager of the
 * current context, change it through the free functions and then read back both the kept fields
 * and the uploads. Capture and restore carry that state through a byte buffer to a second state
 * manager. The last tests cover the prebuilt state tables and the sampler cache, where the number
 * of states created is the main evidence, including when several threads ask at once. Logs and
 * counts add up, so they are cleared just before the calls being measured.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "base/message.h"
#include "render/core/rl_draw_state.h"
#include "render/core/rl_sampler_cache.h"
#include "render/core/rl_state_manager.h"
#include "render/core/rl_state_word.h"
#include "tests/render/render_fixture.h"

namespace {

using render_test::renderer_fixture;
using state_manager = renderer_fixture;

TEST_F(state_manager, setters_upload_the_registers_the_renderer_owns) {
  struct upload_case {
    const char* name;
    // A plain function pointer is enough because the lambdas capture nothing; they act on the
    // state of the calling thread.
    bool (*set)();
    std::vector<std::string> uploads;
  };
  // Each expected line gives the first register, the register count and then the values. The first
  // case uploads twice: setting the tint sends zeros, as the base colour is still zero, and the
  // base colour then sends 2 x 0.5, 3 x 1, 1 x 2 and 0.5 x 1, that is 1 3 2 0.5.
  const upload_case cases[] = {
      {"base colour times tint",
       [] { return rl_state_set_tint(0.5f, 1, 2, 1) && rl_state_set_base_color(2, 3, 1, 0.5f); },
       {"set_ps_float_constants 1 1 0 0 0 0", "set_ps_float_constants 1 1 1 3 2 0.5"}},
      {"pixel vector 2 gets w = 1",
       [] { return rl_state_set_ps_vector2(1, 2, 3, 4); },
       {"set_ps_float_constants 2 1 1 2 3 1"}},
      {"pixel vector 15 gets w = 1",
       [] { return rl_state_set_ps_vector15(5, 6, 7, 0); },
       {"set_ps_float_constants 15 1 5 6 7 1"}},
      {"vertex parameters second value first",
       [] { return rl_state_set_vs_params(1, 2, 3, 4); },
       {"set_vs_float_constants 12 1 2 1 3 4"}},
      {"time to both stages",
       [] { return rl_state_set_time_vector(1, 2, 3, 4); },
       {"set_vs_float_constants 7 1 1 2 3 4", "set_ps_float_constants 7 1 1 2 3 4"}},
      {"fog colour",
       [] { return rl_state_set_fog_color(0.25f, 0.5f, 0.75f, 1); },
       {"set_ps_float_constants 3 1 0.25 0.5 0.75 1"}},
      {"pixel scalar", [] { return rl_state_set_pixel_scalar(3); }, {"set_ps_float_constants 0 1 3 0 0 0"}},
  };
  for (const upload_case& c : cases) {
    gfx->clear_log();
    ASSERT_TRUE(c.set()) << c.name;
    EXPECT_EQ(log(), c.uploads) << c.name;
  }
  const rl_state_manager* s = rl_context_state_manager();
  // The w of 1 is put in only for the upload; the field keeps the caller's 4.
  EXPECT_EQ(s->ps_vector2[3], 4.0f) << "the fourth value is kept";
  EXPECT_EQ(s->flags & RL_STATE_DIRTY, RL_STATE_DIRTY);
}

TEST_F(state_manager, transforms_go_up_relative_to_the_render_origin_and_transposed) {
  rl_state_manager* s = rl_context_state_manager();
  s->render_origin = {100, 0, 0};
  s->view = matrix44{};
  s->projection = matrix44{{{2, 0, 0, 0}, {0, 3, 0, 0}, {0, 0, 1, 1}, {0, 0, -1, 0}}};
  ASSERT_TRUE(rl_state_set_screen_size(1280, 720));
  matrix43 world;
  world.position = {110, 20, 30};
  ASSERT_TRUE(rl_state_set_world(world));
  gfx->clear_log();
  // The world position 110 less the origin 100 leaves 10, which stands fourth in the first row
  // because the matrix goes up transposed. The origin itself follows in register 19. The log shows
  // four values even for uploads of several registers.
  ASSERT_TRUE(rl_state_commit_transforms());
  EXPECT_EQ(log(),
            (std::vector<std::string>{"set_vs_float_constants 16 3 1 0 0 10", "set_vs_float_constants 19 1 100 0 0 0",
                                      "set_vs_float_constants 0 4 2 0 0 0"}));
  // The viewport step scales x by 640 and y by -360 and moves the centre by 640. So 2 x 640 = 1280
  // and 3 x -360 = -1080, and the third projection row, whose w is 1, picks up the offset 640.
  EXPECT_EQ(s->view_projection_viewport.m[0][0], 1280.0f);
  EXPECT_EQ(s->view_projection_viewport.m[2][0], 640.0f);
  EXPECT_EQ(s->view_projection_viewport.m[1][1], -1080.0f);
}

// A record written at any position of a staging buffer replays onto another state manager.
TEST_F(state_manager, a_capture_replays_through_the_setters_from_an_unaligned_position) {
  rl_state_manager* s = rl_context_state_manager();
  ASSERT_TRUE(rl_draw_set_scissor(1, 2, 3, 4));
  ASSERT_TRUE(rl_state_set_tint(0.5f, 0.25f, 1, 1));
  ASSERT_TRUE(rl_state_set_ps_vector15(1, 2, 3, 9));
  ASSERT_TRUE(rl_draw_set_color(10, 20, 30, 40));
  ASSERT_TRUE(rl_draw_set_texture(77));
  // The shift binds tighter than the or, so the word is 0x7F806105.
  rl_state_word word = 0x7F800105u | 3 << 13;
  ASSERT_TRUE(rl_draw_set_state(&word, true));
  matrix43 world;
  world.position = {4, 5, 6};
  ASSERT_TRUE(rl_state_set_world(world));

  alignas(4) uint8_t buffer[600];
  memset(buffer, 0xEE, sizeof(buffer));
  // The record starts at the next multiple of four. From 1, 2 or 3 that is offset 4, after 3, 2 or
  // 1 bytes of padding. The room passed in is exactly padding plus record, and the count returned
  // includes the padding.
  for (uint32_t start : {1u, 2u, 3u}) {
    uint32_t count = 0;
    ASSERT_TRUE(rl_state_capture(buffer + start, s, &count, 4 - start + RL_STATE_RECORD_SIZE));
    EXPECT_EQ(count, 4 - start + RL_STATE_RECORD_SIZE) << start;
    uint32_t magic;
    // Copied out with memcpy, which reads the four bytes without treating the buffer as another
    // type.
    memcpy(&magic, buffer + 4, 4);
    EXPECT_EQ(magic, RL_STATE_RECORD_MAGIC) << start;
  }
  uint32_t count = 0;
  EXPECT_FALSE(rl_state_capture(buffer + 1, s, &count, 2 + RL_STATE_RECORD_SIZE)) << "room short by one byte";
  EXPECT_EQ(count, 0u);

  // From here the context hands out a different state manager, while s still points at the one
  // captured, so the two can be compared. The switch is undone at the end of the test.
  ASSERT_TRUE(rl_set_thread_device(&renderer, true));
  rl_state_manager* other = rl_context_state_manager();
  // Each pass of the loop left its record at offset 4. The restore advances this offset past the
  // record, so records could be read one after another.
  uint32_t offset = 4;
  ASSERT_TRUE(rl_state_restore(buffer, &offset, sizeof(buffer)));
  EXPECT_EQ(offset, 4 + RL_STATE_RECORD_SIZE);
  EXPECT_EQ(other->scissor, (rl_rect{1, 2, 3, 4}));
  EXPECT_EQ(other->tint[1], 0.25f);
  EXPECT_EQ(other->ps_vector15[3], 9.0f);
  EXPECT_EQ(other->texture, 77);
  EXPECT_EQ(other->state_word, word);
  EXPECT_EQ(other->cull, RL_CULL_BACK);
  EXPECT_EQ(other->flags & RL_STATE_IN_FORCE, RL_STATE_IN_FORCE);
  EXPECT_EQ(other->world[0].position.z, 6.0f);
  EXPECT_EQ(memcmp(other->draw_color, s->draw_color, sizeof(s->draw_color)), 0);
  ASSERT_TRUE(rl_set_thread_device(&renderer, false));
}

TEST_F(state_manager, a_record_with_a_wrong_magic_or_out_of_bounds_restores_nothing) {
  rl_state_manager* s = rl_context_state_manager();
  alignas(4) uint8_t buffer[RL_STATE_RECORD_SIZE + 8] = {};
  uint32_t count = 0;
  ASSERT_TRUE(rl_state_capture(buffer, s, &count, sizeof(buffer)));
  // Changed after the capture, so a restore that wrote anything would bring back the old texture
  // and show up in the comparison.
  ASSERT_TRUE(rl_draw_set_texture(5));
  buffer[0] ^= 1;
  rl_state_fields before = *s;
  struct restore_case {
    uint32_t offset, size;
  };
  // Offset 8 leaves exactly one record's length in the buffer, so that refusal has to come from
  // the magic and not from the bounds. The third case is one byte short, and 4000 lies past the
  // end.
  for (restore_case c : {restore_case{0, sizeof(buffer)}, restore_case{8, sizeof(buffer)},
                         restore_case{0, RL_STATE_RECORD_SIZE - 1}, restore_case{4000, sizeof(buffer)}}) {
    uint32_t offset = c.offset;
    EXPECT_FALSE(rl_state_restore(buffer, &offset, c.size)) << c.offset;
    EXPECT_EQ(offset, c.offset);
    // The cast narrows the comparison to the base fields, which are also all that the copy in
    // before holds.
    EXPECT_EQ(memcmp(static_cast<rl_state_fields*>(s), &before, sizeof(before)), 0);
  }
}

TEST_F(state_manager, the_state_tables_hold_a_state_for_every_drawable_entry) {
  struct kind_count {
    gfx_op op;
    uint64_t made;
  };
  gfx->reset_counts();
  rl_state_tables tables;
  rl_state_tables_create(&tables, device);
  for (kind_count k :
       {kind_count{gfx_op::create_blend_state, 19 * 7}, kind_count{gfx_op::create_depth_stencil_state, 80},
        kind_count{gfx_op::create_rasterizer_state, 120}, kind_count{gfx_op::create_sampler_state, 10}}) {
    EXPECT_EQ(gfx->count(k.op), k.made) << gfx_op_name(k.op);
  }
  // A mode has eight consecutive slots. Slot 0 stays empty in every mode, which leaves the 7 in
  // the expected count, and modes 3, 8 and 11 have no state at slot 4 either.
  for (uint32_t mode : {3u, 8u, 11u}) EXPECT_EQ(tables.blend[mode * 8 + 4], 0u) << mode;
  for (uint32_t mode = 0; mode < RL_BLEND_MODE_COUNT; ++mode) EXPECT_EQ(tables.blend[mode * 8], 0u) << mode;
  rl_blend_desc alpha;
  ASSERT_TRUE(rl_blend_table_desc(5, 6, &alpha));
  EXPECT_EQ(alpha, (rl_blend_desc{1, 2, 4, 0, 2, 4, 0, 3}));
  rl_depth_stencil_desc marking = rl_depth_table_desc(10, 3);
  EXPECT_EQ(marking.read_mask, 0x10);
  EXPECT_EQ(marking.front.compare, 1);
  EXPECT_EQ(marking.depth_write, 1);
  rl_state_tables_release(&tables, device);
  // As many releases as creations, so the tables give back every blend and sampler state they
  // made.
  EXPECT_EQ(gfx->count(gfx_op::release_blend_state), 19u * 7);
  EXPECT_EQ(gfx->count(gfx_op::release_sampler_state), 10u);
}

TEST_F(state_manager, sampler_cache_keys_share_filters_and_stay_within_the_cache) {
  struct sampler_case {
    rl_shader_sampler sampler;
    uint32_t force;
    uint32_t key;
    uint32_t border;
  };
  // The key holds the address codes in bits 0 to 5, two bits each, the filter in bits 6 to 8 and
  // the border kind from bit 9. Linear with wrap is 7 x 64 + 0x15 = 0x1D5. In the third case clamp
  // 0, mirror 2 x 4, border 3 x 16 and kind 2 x 512 add up to 0x438. Forcing clamp on U and W
  // leaves only wrap on V, 0x004.
  const sampler_case cases[] = {
      {{3, 3, 3, 0, 0, 0, 0}, 0, 0x1D5, 0xFFFFFFFFu},        // linear, wrap, border kind 0
      {{4, 4, 4, 0, 0, 0, 0}, 0, 0x1D5, 0xFFFFFFFFu},        // anisotropic: the same entry
      {{1, 2, 1, 3, 2, 4, 2u << 5}, 0, 0x438, 0xFF000000u},  // point; clamp, mirror, border
      {{1, 1, 1, 0, 0, 0, 0}, RL_SAMPLER_CLAMP_U | RL_SAMPLER_CLAMP_W, 0x004, 0xFFFFFFFFu},
      {{1, 1, 1, 0, 0, 0, 7u << 5}, 0, 0x215, 0},  // kind 7 reads as kind 1
      {{9, 9, 9, 9, 9, 9, 3u << 5}, 0, 0x215, 0},  // codes past the tables: point and wrap
  };
  for (const sampler_case& c : cases) {
    rl_sampler_desc desc;
    uint32_t key = rl_sampler_cache_key(c.sampler, c.force, &desc);
    EXPECT_EQ(key, c.key) << std::hex << key;
    EXPECT_LT(key, RL_SAMPLER_CACHE_SIZE);
    EXPECT_EQ(desc.border_color, c.border) << std::hex << key;
  }
  gfx->reset_counts();
  EXPECT_EQ(rl_sampler_state_get(cases[0].sampler, 0), 0x1D5);
  EXPECT_EQ(rl_sampler_state_get(cases[1].sampler, 0), 0x1D5);
  EXPECT_EQ(gfx->count(gfx_op::create_sampler_state), 1u) << "linear and anisotropic share one sampler";
  EXPECT_NE(rl_sampler_cache_entry(0x1D5), 0u);
  // An index equal to the cache size is the first one out of range and reads as no sampler.
  EXPECT_EQ(rl_sampler_cache_entry(RL_SAMPLER_CACHE_SIZE), 0u);
}

// Drawing threads asking for the same missing key make one sampler and all read it whole.
TEST_F(state_manager, threads_asking_for_one_key_make_one_sampler) {
  gfx->reset_counts();
  rl_shader_sampler sampler{2, 2, 1, 3, 3, 3, 2u << 5};
  std::atomic<int> go{0};
  // Starts at -2 so that a slot no thread wrote stands out. Each thread writes only its own
  // element, so the vector needs no lock.
  std::vector<int32_t> keys(4, -2);
  std::vector<std::thread> threads;
  for (int i = 0; i < 4; ++i) {
    threads.emplace_back([&, i] {
      // State calls work on the context of the calling thread, so each thread binds one before
      // asking and releases it before it ends.
      rl_bind_thread_context(&renderer);
      go.fetch_add(1);
      // Spins until all four threads have bound their contexts, so that the lookups start close
      // together and compete for the missing key.
      while (go.load() < 4) {
      }
      keys[i] = rl_sampler_state_get(sampler, 0);
      rl_release_thread_context(&renderer);
    });
  }
  // The keys may be read only after the joins, which make the threads' writes visible here.
  for (std::thread& t : threads) t.join();
  for (int32_t key : keys) EXPECT_EQ(key, keys[0]);
  EXPECT_NE(rl_sampler_cache_entry(static_cast<uint32_t>(keys[0])), 0u);
  EXPECT_EQ(gfx->count(gfx_op::create_sampler_state), 1u);
}

}  // namespace
