/*
 * Checks how 32-bit render state words are packed, applied and refused, and how the colour,
 * texture and material setters behave. An applied word ends in the device's pending block, which
 * is compared with handles from the renderer's tables, so a wrong index shows as a wrong handle. A
 * refused word must leave both that block and the thread's state manager as they were.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/message.h"
#include "render/core/rl_draw_state.h"
#include "render/core/rl_state_manager.h"
#include "render/core/rl_state_word.h"
#include "tests/render/render_fixture.h"

namespace {

using render_test::renderer_fixture;

TEST(state_word_pack, descriptions_pack_into_their_bit_fields) {
  struct pack_case {
    rl_render_state_desc desc;
    rl_state_word word;
  };
  // Bits 0-3 of word0 keep their place, bit 4 moves to bit 5, and bits 12-15 drop to bits 9-12.
  // The low two bits of word1 land in bits 13-14: 3 << 13 is 0x6000. Packing therefore reaches
  // blend modes 0 to 15 only, since modes 16 to 21 need word bit 4.
  const pack_case cases[] = {
      {RL_STATE_DESCS[RL_STATE_DESC_2D_DEFAULT], 0x7F800005u},
      {RL_STATE_DESCS[RL_STATE_DESC_3D_DEFAULT], 0x7F800105u},
      {RL_STATE_DESCS[5], 0x7F800025u},   // the sampler set: word bit 5, bit 4 stays clear
      {RL_STATE_DESCS[10], 0x7F800205u},  // depth mode 1
      {{0x0000F000u, 0}, 0x00001E00u},    // depth mode 15
      {{0x00000010u, 0}, 0x00000020u},
      {{0xFFFFFFFFu, 0xFFFFFFFFu}, 0x7F807FEFu},  // unpacked bits stay clear: 4, 15-22, 31
      {{0x00000000u, 3}, 0x00006000u},            // cull selector
  };
  for (const pack_case& c : cases) {
    EXPECT_EQ(rl_render_state_pack(c.desc), c.word) << std::hex << c.desc.word0 << ' ' << c.desc.word1;
  }
}

struct state_words : renderer_fixture {};

TEST_F(state_words, applying_a_word_picks_alpha_test_depth_stencil_and_blend_entries) {
  struct apply_case {
    rl_state_word word;
    bool material_alpha;
    uint32_t alpha_bits;  // bit 0 enable, bits 1..8 reference
    // Five variants per depth mode: mode * 5 + variant, so mode 10 with variant 4 is entry 54.
    uint32_t depth_entry;
    uint32_t stencil_reference;
    uint32_t blend_entry;
  };
  const apply_case cases[] = {
      {0x7F800005u, false, 0, 0, 0, 5 * 8 + 5},                        // variant 0 -> 5
      {0x7F800005u | 7 << 9, false, 1 | 1 << 1, 7 * 5, 1, 5 * 8 + 1},  // depth mode 7: variant 1, alpha 1
      {0x7F800005u | 8 << 9, false, 1 | 1 << 1, 8 * 5, 0, 5 * 8 + 1},
      {0x7F800005u | 2 << 9, false, 0, 2 * 5, 1, 5 * 8 + 5},
      {0x00000015u | 1 << 9 | 128u << 23, false, 1 | 1 << 1, 1 * 5, 1, 21 * 8 + 5},  // modes 1, 7, 8 win over 21
      {0x00000015u | 7 << 9 | 128u << 23, false, 1 | 1 << 1, 7 * 5, 1, 21 * 8 + 1},
      {0x00000015u | 128u << 23, false, 1 | 128 << 1, 0, 0, 21 * 8 + 5},  // 21 tests its reference
      {0x00000105u | 3u << 15 | 10 << 9, false, 0, 10 * 5 + 4, 0x30, 5 * 8 + 3},
      {0x00000015u | 128u << 23, true, 1 | 9 << 1, 0, 0, 21 * 8 + 5},  // the material's alpha test stays
  };
  for (const apply_case& c : cases) {
    // Starting with the test enabled at reference 9 makes both outcomes visible: a row expecting 0
    // shows that the word switched it off, and the last row that it was left alone.
    rl_device_set_alpha_test_cached(device, true, 9);
    renderer.flags = c.material_alpha ? RL_RENDERER_MATERIAL_ALPHA_TEST : 0;
    ASSERT_TRUE(rl_state_apply(&c.word, &renderer, true)) << thread_scratch_text();
    const rl_state_block& p = device->data().pending;
    EXPECT_EQ(p.packed & 0x1FF, c.alpha_bits) << std::hex << c.word;
    EXPECT_EQ(p.depth_stencil, renderer.tables.depth_stencil[c.depth_entry]) << std::hex << c.word;
    EXPECT_EQ((p.packed >> 9) & 0xFF, c.stencil_reference) << std::hex << c.word;
    // Entries of equal descriptions share one record: the entry's handle is what must be pending.
    EXPECT_NE(p.blend, 0u) << std::hex << c.word;
    EXPECT_EQ(p.blend, renderer.tables.blend[c.blend_entry]) << std::hex << c.word;
    for (int slot = 0; slot < 3; ++slot) EXPECT_EQ(p.samplers[slot], renderer.tables.sampler_pair[0]);
  }
}

TEST_F(state_words, words_outside_the_tables_are_refused_and_change_nothing) {
  struct refused_case {
    rl_state_word word;
    const char* reason;
  };
  const refused_case cases[] = {
      {0x7F800016u, "State word 0x7F800016: blend mode 22 is outside the blend table (0..21)."},
      {0x7F80001Fu, "State word 0x7F80001F: blend mode 31 is outside the blend table (0..21)."},
      {0x7F800145u, "State word 0x7F800145: depth variant 5 is outside the depth-stencil table (0..4)."},
      {0x7F8001C5u, "State word 0x7F8001C5: depth variant 7 is outside the depth-stencil table (0..4)."},
      {0x7FD00005u, "State word 0x7FD00005: depth-bias level 5 is outside the rasterizer table (0..4)."},
      {0x7FF00005u, "State word 0x7FF00005: depth-bias level 7 is outside the rasterizer table (0..4)."},
  };
  rl_state_word good = 0x7F800105u;
  ASSERT_TRUE(rl_draw_set_state(&good, true));
  ASSERT_TRUE(rl_state_apply(&good, &renderer, true));
  const rl_state_manager* s = rl_context_state_manager();
  // Taken once the good word is applied, so one snapshot serves all the rows: each refusal has to
  // leave it intact for the next.
  rl_state_block before = device->data().pending;
  uint32_t dirty_before = device->data().dirty;
  for (const refused_case& c : cases) {
    EXPECT_FALSE(rl_state_apply(&c.word, &renderer, true));
    EXPECT_STREQ(thread_scratch_text(), c.reason);
    EXPECT_FALSE(rl_draw_set_state(&c.word, false));
    EXPECT_STREQ(thread_scratch_text(), c.reason);
    EXPECT_EQ(memcmp(&device->data().pending, &before, sizeof(before)), 0) << c.reason;
    EXPECT_EQ(device->data().dirty, dirty_before);
    EXPECT_EQ(s->state_word, good);
    EXPECT_EQ(s->flags & RL_STATE_IN_FORCE, RL_STATE_IN_FORCE);
  }
}

TEST_F(state_words, the_rasterizer_follows_cull_depth_bias_scissor_and_multisample) {
  struct raster_case {
    uint32_t cull_selector;  // bits 13-14 of the word
    uint32_t default_cull;
    uint32_t bias, scissor, multisample;
    uint32_t entry;
  };
  // The entries follow bias * 24 + cull index * 4 + scissor * 2 + multisample: 4 * 24 + 0 + 2 + 1
  // = 99 and 2 * 24 + 2 * 4 + 2 = 58. The default does not share the selector's numbering: a
  // default of 1 gives the front-face entry, which as a selector is 2.
  const raster_case cases[] = {
      {0, 0, 0, 0, 0, 8},  // no culling: index 2
      {3, 2, 0, 0, 0, 0},  // back faces
      {2, 0, 0, 0, 0, 4},  // front faces
      {1, 1, 0, 0, 0, 4},  // the thread's default, read when selected
      {1, 3, 0, 0, 0, 8},  // a default of "use the default" counts as none
      {3, 0, 4, 1, 1, 99}, {0, 0, 2, 1, 0, 58},
  };
  rl_state_manager* s = rl_context_state_manager();
  for (const raster_case& c : cases) {
    rl_state_word word = 0x7F800005u | c.cull_selector << 13 | c.scissor << 18 | c.multisample << 19 | c.bias << 20;
    ASSERT_TRUE(rl_draw_set_state(&word, true));
    // Set after the word on purpose: a default read as early as rl_draw_set_state would be the
    // previous row's, and the fifth row would give entry 4 instead of 8.
    s->default_cull = c.default_cull;
    ASSERT_TRUE(rl_state_select_rasterizer(&renderer));
    EXPECT_EQ(device->data().pending.rasterizer, renderer.tables.rasterizer[c.entry]) << std::hex << word;
    rl_rasterizer_desc desc = rl_rasterizer_table_desc(c.entry);
    EXPECT_EQ(desc.fill, 2) << "the word always selects the solid fill";
  }
}

TEST_F(state_words, colours_round_trip_every_channel_value) {
  for (int32_t value = 0; value <= 255; ++value) {
    // 255 is odd, so value and 255 - value always differ and a mix-up of neighbouring channels
    // shows. Red and blue are equal here; the four distinct values after the loop tell them apart.
    ASSERT_TRUE(rl_draw_set_color(value, 255 - value, value, 255 - value));
    int32_t r, g, b, a;
    ASSERT_TRUE(rl_draw_get_color(&r, &g, &b, &a));
    ASSERT_EQ(r, value);
    ASSERT_EQ(g, 255 - value);
    ASSERT_EQ(b, value);
    ASSERT_EQ(a, 255 - value);
  }
  ASSERT_TRUE(rl_draw_set_color(0x12, 0x34, 0x56, 0x78));
  EXPECT_EQ(rl_draw_vertex_color(rl_context_state_manager()->draw_color), 0x78123456u);
  // 1.5 * 255 is 382.5, which cut to eight bits would give 382 - 256 = 126.
  const float over[4] = {1.5f, -0.5f, 0, 1};
  EXPECT_EQ(rl_draw_vertex_color(over), 0xFFFF0000u) << "1.5 clamps to 255 instead of wrapping to 126";
}

TEST_F(state_words, texture_material_and_video_planes_exclude_each_other) {
  rl_state_manager* s = rl_context_state_manager();
  ASSERT_TRUE(rl_draw_set_video_planes(1, 2, 3));
  ASSERT_TRUE(rl_draw_set_material(40));
  EXPECT_EQ(s->video_planes[0], -1);
  ASSERT_TRUE(rl_draw_set_texture(7));
  EXPECT_EQ(s->custom_material, -1);
  // Cleared by hand so that a flag set by the repeated call below would show.
  s->flags &= ~RL_STATE_DIRTY;
  ASSERT_TRUE(rl_draw_set_texture(7));
  EXPECT_EQ(s->flags & RL_STATE_DIRTY, 0u) << "the same texture again changes nothing";
  ASSERT_TRUE(rl_draw_set_material(40));
  ASSERT_TRUE(rl_draw_set_material(-1));
  EXPECT_EQ(s->texture, -1) << "the texture was cleared by the material, not by -1";
  ASSERT_TRUE(rl_draw_set_texture(9));
  ASSERT_TRUE(rl_draw_set_material(-1));
  EXPECT_EQ(s->texture, 9) << "-1 clears only the material";
}

}  // namespace
