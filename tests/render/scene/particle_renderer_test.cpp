// The particle renderer on the null device: its lists, static buffers and offsets, the draw of
// one instance (particle cap, types without a shader, constants, state word and technique) and
// the coronas' visibility.
#include "render/scene/particle_renderer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/message.h"
#include "render/scene/particle_passes.h"
#include "tests/render/particle_test_emitter.h"
#include "tests/render/render_fixture.h"

namespace {

struct particle_renderer : render_test::renderer_fixture {
  rl_particle_renderer* pr = nullptr;
  particle_test_emitter emitter;
  void SetUp() override {
    renderer_fixture::SetUp();
    pr = rl_particle_renderer::get();
    ASSERT_NE(pr, nullptr);
  }
  void TearDown() override {
    rl_particle_renderer_shutdown();
    renderer_fixture::TearDown();
  }
  particle_system_record* system(int32_t type, int32_t count) {
    particle_test_emitter_params p;
    p.count = std::min(count, PARTICLE_TEST_EMITTER_CAPACITY);
    particle_test_emitter_fill(&emitter, p, type);
    return &emitter.system;
  }
  // The values of the last upload of a register in the log ("" when none).
  std::string last(const char* op, uint32_t reg) const {
    const std::string prefix = std::string(op) + " " + std::to_string(reg) + " ";
    std::string found;
    for (const std::string& line : log())
      if (line.rfind(prefix, 0) == 0) found = line.substr(prefix.size());
    return found;
  }
};

// 600 live particles are cut to 499 in one draw.
TEST_F(particle_renderer, an_instance_with_600_particles_draws_499) {
  std::vector<particle_live> many(600);
  particle_system_record s = *system(PARTICLE_TYPE_BILLBOARD, 1);
  for (particle_live& p : many) p = emitter.particles[0];
  s.particles = many.data();
  s.particle_count = 600;
  const float factor[4] = {1, 1, 1, 1};
  rl_particle_renderer_draw_instance(pr, particle_draw_view{}, &s, particle_colour_record{}, false, factor);
  EXPECT_EQ(rl_particle_renderer_last_draw().particles, PARTICLE_DRAW_MAX);
  EXPECT_EQ(rl_particle_renderer_last_draw().vertices, PARTICLE_DRAW_MAX * 4);
}

// Types 1, 3, 4, 5 and 9 have no shader: nothing is built or drawn.
TEST_F(particle_renderer, types_without_a_shader_are_never_drawn) {
  const float factor[4] = {1, 1, 1, 1};
  for (int32_t type : {1, 3, 4, 5, 9}) {
    for (uint8_t live : {uint8_t(1), uint8_t(0)}) {
      particle_system_record* s = system(type, 8);
      s->live = live;
      particle_parameter_block block = {};
      s->parameters = &block;
      const int32_t drawn =
          rl_particle_renderer_draw_instance(pr, particle_draw_view{}, s, particle_colour_record{}, false, factor);
      EXPECT_EQ(drawn, 0) << type;
      EXPECT_FALSE(rl_particle_renderer_last_draw().drawn) << type;
      EXPECT_EQ(rl_particle_renderer_last_draw().vertices, 0) << type;
    }
  }
  // A parametric instance without a parameter block draws nothing either.
  particle_system_record* s = system(PARTICLE_TYPE_BILLBOARD, 8);
  s->live = 0;
  s->parameters = nullptr;
  EXPECT_EQ(rl_particle_renderer_draw_instance(pr, particle_draw_view{}, s, particle_colour_record{}, false, factor),
            0);
}

// Instances are filed by their render flags; a full list drops the next one without a word.
TEST_F(particle_renderer, instances_are_filed_by_flags_and_a_full_list_drops_them) {
  struct file_case {
    uint32_t flags;
    particle_list_id list;
  };
  const file_case cases[] = {{0x8 | 0x40 | 0x20, PARTICLE_LIST_A},
                             {0x40 | 0x20, PARTICLE_LIST_C},
                             {0x20, PARTICLE_LIST_B},
                             {0x0, PARTICLE_LIST_D},
                             {0x100, PARTICLE_LIST_D}};
  for (const file_case& c : cases) EXPECT_EQ(rl_particle_list_of_flags(c.flags), c.list) << c.flags;
  particle_system_record s;
  s.render_flags = 0x40;  // list C, 1,024 entries
  rl_particle_renderer_clear_lists(pr);
  for (int32_t i = 0; i < PARTICLE_LIST_CAPACITY[PARTICLE_LIST_C]; ++i) rl_particle_renderer_add_instance(pr, &s);
  EXPECT_EQ(pr->lists[PARTICLE_LIST_C].count, 1024);
  msg_clear();
  rl_particle_renderer_add_instance(pr, &s);
  EXPECT_EQ(pr->lists[PARTICLE_LIST_C].count, 1024);
  EXPECT_STREQ(thread_scratch_text(), "") << "dropped silently";
  EXPECT_EQ(pr->lists[PARTICLE_LIST_A].capacity, 4096);
  EXPECT_EQ(pr->lists[PARTICLE_LIST_B].capacity, 4096);
  EXPECT_EQ(pr->lists[PARTICLE_LIST_D].capacity, 1024);
  rl_particle_renderer_clear_lists(pr);
}

// The state word, the technique and the colour registers for a table of flags.
TEST_F(particle_renderer, the_state_word_registers_and_technique_follow_the_flags) {
  struct flag_case {
    const char* what;
    uint32_t flags;
    int32_t type;
    bool simulated;
    bool depth;
    uint32_t word;
    const char* technique;
  };
  const flag_case cases[] = {
      {"plain simulated", 0x0, 0, true, false, 0xFF800071u, "Base"},
      {"blend A", 0x2, 0, true, false, 0xFF800073u, "Base"},
      {"blend B", 0x4, 0, true, false, 0xFF800074u, "Base"},
      {"no depth test", 0x80, 0, true, false, 0xFF800031u, "Base"},
      {"soft", 0x100, 0, true, false, 0xFF800071u, "Soft"},
      {"soft parametric", 0x100, 0, false, false, 0xFF800071u, "Soft_parametric"},
      {"parametric", 0x0, 0, false, false, 0xFF800071u, "Base_parametric"},
      {"soft ribbon stays base", 0x100, 2, true, false, 0xFF800071u, "Base"},
      {"soft radial stays base", 0x100, 6, true, false, 0xFF800071u, "Base"},
      {"depth pass", 0x100, 0, true, true, 0xFF820071u, "Base"},
  };
  for (const flag_case& c : cases) {
    EXPECT_EQ(rl_particle_state_word(c.flags, c.type, c.depth), c.word) << c.what;
    EXPECT_STREQ(rl_particle_technique(c.flags, c.type, c.simulated, c.depth), c.technique) << c.what;
  }
  EXPECT_EQ(rl_particle_state_word(0, PARTICLE_TYPE_STRIP, false) & 0x6000u, 0u) << "ribbons clear the cull bits";

  particle_system_record* s = system(PARTICLE_TYPE_BILLBOARD, 4);
  s->render_flags = 0x100;
  s->blend = 0.5f;
  s->colour[0] = 0.5f;
  s->colour[1] = s->colour[2] = 1.0f;
  s->colours[0][0] = 0.5f;
  s->colours[1][0] = 2.0f;
  s->last = 0.75f;
  s->fade = 0.25f;
  particle_colour_record record;
  record.colours[0][0] = 0.5f;
  record.vector = {1, 2, 3};
  particle_draw_view view;
  view.transform.position = {10, 0, 0};
  const float factor[4] = {1, 1, 1, 1};
  gfx->clear_log();
  rl_particle_renderer_draw_instance(pr, view, s, record, false, factor);
  EXPECT_EQ(rl_particle_renderer_last_draw().state_word, 0xFF800071u);
  EXPECT_STREQ(rl_particle_renderer_last_draw().technique, "Soft");
  EXPECT_EQ(last("set_vs_float_constants", 65), "1 0.5 1 1 0.5");
  EXPECT_EQ(last("set_vs_float_constants", 62), "1 0.25 1 1 1");
  // B = (2, 1, 1); red 2 x 0.5 + 2 x 0.5 x 0.5 = 1.5.
  EXPECT_EQ(last("set_vs_float_constants", 64), "1 1.5 1 1 0.75");
  EXPECT_EQ(last("set_ps_float_constants", 64), "1 1.5 1 1 0.75");
  EXPECT_EQ(last("set_vs_float_constants", 66), "1 1 2 3 0");
  EXPECT_EQ(last("set_vs_float_constants", 61), "1 0.25 0 0 0");
  EXPECT_EQ(last("set_vs_float_constants", 13), "3 1 0 0 0") << "three rows, the first logged";
  EXPECT_EQ(last("set_vs_float_constants", 4), "1 10 0 0 0");

  gfx->clear_log();
  rl_particle_renderer_draw_instance(pr, view, s, record, true, factor);
  EXPECT_EQ(rl_particle_renderer_last_draw().state_word, 0xFF820071u);
  EXPECT_STREQ(rl_particle_renderer_last_draw().technique, "Base");
  EXPECT_EQ(last("set_vs_float_constants", 65), "1 0 0 0 0");
  EXPECT_EQ(last("set_vs_float_constants", 62), "1 0 0 0 1");
  EXPECT_EQ(last("set_vs_float_constants", 64), "1 0 0 0 0.75");

  gfx->clear_log();
  rl_particle_renderer_draw_material_pass(pr, 1000.0f, nullptr, PARTICLE_LIST_A, nullptr);
  EXPECT_EQ(last("set_ps_float_constants", 3), "1 0.501960814 0.501960814 0 0");
  EXPECT_EQ(last("set_vs_float_constants", 12), "1 0.0079610683 0.00100000005 0.0149999997 0.300000012");

  // A parametric instance uploads its 17-register block from register 20.
  particle_parameter_block block = {};
  block[0][0] = 9.0f;
  particle_system_record parametric = *s;
  const uint32_t records[2][16] = {};
  parametric.live = 0;
  parametric.prebuilt = records;
  parametric.prebuilt_count = 2;
  parametric.parameters = &block;
  gfx->clear_log();
  rl_particle_renderer_draw_instance(pr, view, &parametric, record, false, factor);
  EXPECT_EQ(last("set_vs_float_constants", 20).substr(0, 5), "17 9 ");
  EXPECT_STREQ(rl_particle_renderer_last_draw().technique, "Soft_parametric");
}

// The particle shader's output switch: additive or alpha-blended under the premultiplied state as
// the template asks, the colour as it is under the blend states of render flag bits 1 and 2, which
// weight it by its alpha themselves (else the alpha would count twice).
TEST_F(particle_renderer, the_output_switch_follows_the_template_blend_and_the_blend_flags) {
  struct blend_case {
    int32_t templ_blend;
    uint32_t flags;
    float x;
  };
  const blend_case cases[] = {{0, 0x0, 0.0f}, {1, 0x10, 1.0f}, {1, 0x2, 2.0f}, {0, 0x4, 2.0f}};
  for (const blend_case& c : cases)
    EXPECT_EQ(rl_particle_output_switch(c.flags, c.templ_blend), c.x)
        << "blend " << c.templ_blend << " flags " << c.flags;
}

// A corona whose queries report half of its samples moves from 0 to 0.15 on its first update;
// outside the band the visibility is taken as it is.
TEST_F(particle_renderer, a_half_visible_corona_moves_from_0_to_0_15) {
  struct visibility_case {
    float old_value;
    uint32_t visible, total;
    float expected;
  };
  const visibility_case cases[] = {{0.0f, 50, 100, 0.15f}, {0.15f, 50, 100, 0.15f + 0.35f * 0.35f * 0.6f},
                                   {0.5f, 0, 100, 0.0f},   {0.2f, 100, 100, 1.0f},
                                   {0.3f, 1, 100, 0.01f},  {0.4f, 10, 0, 0.4f}};
  for (const visibility_case& c : cases) {
    particle_corona corona;
    corona.visibility = c.old_value;
    rl_particle_corona_update_visibility(&corona, c.visible, c.total);
    EXPECT_NEAR(corona.visibility, c.expected, 1e-5f) << c.old_value << " " << c.visible << "/" << c.total;
  }
}

// The static buffers and the bright pass's sampling offsets.
TEST_F(particle_renderer, the_static_buffers_join_quads_and_ribbons) {
  const uint16_t quad[12] = {0, 1, 2, 3, 3, 4, 4, 5, 6, 7, 7, 8};
  for (int i = 0; i < 12; ++i) EXPECT_EQ(pr->quad_indices[i], quad[i]) << i;
  EXPECT_EQ(pr->ribbon_indices[19], 19);
  EXPECT_EQ(pr->ribbon_indices[20], 19);
  EXPECT_EQ(pr->ribbon_indices[21], 20);
  EXPECT_EQ(pr->ribbon_indices[22], 20);
  EXPECT_EQ(pr->sequential_indices[999], 999);
  const uint16_t corners[8] = {0, 0, 0, 1, 1, 0, 1, 1};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(pr->corners[8 * 7 + i], corners[i]);
  float offsets[16][4];
  rl_particle_renderer_sampling_offsets(offsets, 100, 200);
  EXPECT_FLOAT_EQ(offsets[0][0], -1.5f / 100.0f);
  EXPECT_FLOAT_EQ(offsets[0][1], -1.5f / 200.0f);
  EXPECT_FLOAT_EQ(offsets[3 + 4 * 2][0], 1.5f / 100.0f);
  EXPECT_FLOAT_EQ(offsets[3 + 4 * 2][1], 0.5f / 200.0f);
}

// The renderer is a phoenix: released at shut-down with everything it holds and made again.
TEST_F(particle_renderer, the_renderer_is_made_again_after_its_release) {
  const int32_t live = rl_particle_renderer_live_count();
  ASSERT_NE(rl_particle_records_take(PARTICLE_RECORDS_TAILS, 400), nullptr);
  rl_particle_renderer_shutdown();
  EXPECT_EQ(rl_particle_renderer::instance(), nullptr);
  EXPECT_EQ(rl_particle_renderer_live_count(), live - 1);
  pr = rl_particle_renderer::get();
  ASSERT_NE(pr, nullptr);
  EXPECT_EQ(rl_particle_renderer_live_count(), live);
  EXPECT_NE(rl_particle_records_take(PARTICLE_RECORDS_PARAMETRIC, 64), nullptr);
}

}  // namespace

namespace {

// A system's particle array comes from the frame's pool of simulated records, the renderer made
// first when there is none; a count of 0 or more than the pool holds leaves the system empty.
TEST_F(particle_renderer, a_particle_array_comes_from_the_frame_pool_or_leaves_the_system_empty) {
  rl_particle_renderer_shutdown();
  ASSERT_EQ(rl_particle_renderer::instance(), nullptr);
  particle_system_record s;
  particle_live* a = rl_particle_array_alloc(10, &s);
  ASSERT_NE(a, nullptr);
  EXPECT_NE(rl_particle_renderer::instance(), nullptr) << "made on first use";
  EXPECT_EQ(s.particles, a);
  EXPECT_EQ(s.particle_count, 10);
  a[9].size = 2.0f;  // the whole array is writable
  struct refusal {
    int32_t count;
    const char* why;
  };
  for (const refusal c : {refusal{0, "nothing asked"}, refusal{-3, "a negative count"},
                          refusal{1 << 20, "more than the frame's pool holds"}}) {
    s.particles = a;
    s.particle_count = 10;
    EXPECT_EQ(rl_particle_array_alloc(c.count, &s), nullptr) << c.why;
    EXPECT_EQ(s.particles, nullptr) << c.why;
    EXPECT_EQ(s.particle_count, 0) << c.why;
  }
  EXPECT_EQ(rl_particle_array_alloc(1, nullptr), nullptr);
}

}  // namespace
