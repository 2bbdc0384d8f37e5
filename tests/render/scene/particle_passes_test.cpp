// The particle passes on the null device with the shipped shaders: which parts run and where for
// each render mode, the distortion and bright-pass switches, the per-system draws, and the
// half-size targets around a device reset.
#include "render/scene/particle_passes.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "base/cfile.h"
#include "base/message.h"
#include "base/say_once.h"
#include "render/core/rl_factory.h"
#include "render/core/rl_shader_library.h"
#include "render/core/rl_state_manager.h"
#include "render/scene/scene_renderer.h"
#include "tests/build_paths.h"
#include "tests/render/particle_test_emitter.h"
#include "tests/render/render_fixture.h"

namespace {

// Full size of the scene targets. Both values divide evenly by 2 and 4, so the half-size targets
// are 320x180 and the glow target is 160x90 without rounding.
constexpr uint32_t W = 640, H = 360;

// Every test starts with one system of eight billboard particles in each list and with pass inputs
// that name four separate targets. A test then changes a mode, a switch or a list count, calls
// run() and compares the trace text it returns.
struct particle_passes : render_test::renderer_fixture {
  std::unique_ptr<uint8_t[]> pool_block{new uint8_t[RL_SHADER_BASE_POOL_SIZE]};
  rl_shader_library* library = nullptr;
  rl_compositor* post = nullptr;
  rl_particle_renderer* pr = nullptr;
  rl_post_target first, second, glow, distortion;
  particle_test_emitter emitters[PARTICLE_LIST_COUNT];
  rl_particle_pass_inputs in;

  void SetUp() override {
    renderer_fixture::SetUp();
    renderer.shader_base_pool.attach(pool_block.get(), RL_SHADER_BASE_POOL_SIZE, "shader base mempool", 1, 8);
    cf_init(build_paths::data_dir().c_str());
    library = rl_shader_library::create();
    ASSERT_TRUE(library->load()) << thread_scratch_text();
    // A missing shader gives a negative index, so content that was not built stops the set-up here
    // with a clear message instead of failing in the passes later.
    ASSERT_GE(rl_shader_find("rl_particle_brightpass"), 0) << "build the content first";
    post = rl_compositor::create();
    ASSERT_TRUE(rl_compositor_init(post, &renderer, W, H));
    pr = rl_particle_renderer::get();
    ASSERT_NE(pr, nullptr);
    ASSERT_TRUE(rl_particle_renderer_find_shaders(pr)) << thread_scratch_text();
    ASSERT_TRUE(rl_particle_targets_create(pr, W / 2, H / 2)) << thread_scratch_text();
    ASSERT_TRUE(rl_post_target_create(&first, W, H, 22));
    ASSERT_TRUE(rl_post_target_create(&second, W, H, 24));
    ASSERT_TRUE(rl_post_target_create(&glow, W / 4, H / 4, 22));
    ASSERT_TRUE(rl_post_target_create(&distortion, W / 2, H / 2, 8));
    rl_particle_renderer_clear_lists(pr);
    for (int i = 0; i < PARTICLE_LIST_COUNT; ++i) {
      particle_test_emitter_params params;
      params.seed = uint32_t(i + 1);
      params.count = 8;
      particle_test_emitter_fill(&emitters[i], params, PARTICLE_TYPE_BILLBOARD);
      // Emitter i sits in list i, so a test that sets one list's count to 0 takes away exactly one
      // system.
      ASSERT_TRUE(rl_particle_renderer_add(pr, particle_list_id(i), &emitters[i].system));
    }
    in.first = {first.view, {}, first.texture, nullptr, W, H};
    in.second = {second.view, {}, second.texture, nullptr, W, H};
    in.brightpass = {glow.view, W / 4, H / 4, true};
    // The distortion's enabled switch is not touched here and stays off until a test turns it on,
    // whereas the bright pass starts enabled.
    in.distortion.target = distortion.view;
    in.distortion.width = W / 2;
    in.distortion.height = H / 2;
  }
  void TearDown() override {
    for (rl_post_target* t : {&first, &second, &glow, &distortion}) rl_post_target_release(t);
    rl_particle_renderer_shutdown();
    // SetUp stops at its first failed ASSERT, and TearDown still runs, so post and library may be
    // null here.
    if (post) post->release();
    if (library) library->release();
    cf_shutdown();
    // pool_block is freed with the fixture, so the renderer's pool is detached from it first and
    // does not keep a pointer into freed memory.
    renderer.shader_base_pool.attach(nullptr, 0, "shader base mempool", 1, 8);
    renderer_fixture::TearDown();
  }

  // The trace as "part@target[lists]" words: F first, S second, H half colour, Z half depth,
  // G glow, X distortion.
  std::string run(int32_t mode) {
    pr->render_mode = mode;
    rl_particle_render_passes(post, in);
    std::string out;
    const rl_particle_trace& t = rl_particle_last_trace();
    // Indexed by the step's part value, so the order of these names has to match the order of the
    // part values.
    static const char* const parts[] = {"downsample", "half", "first",  "distortion",
                                        "composite",  "copy", "second", "bright"};
    for (int32_t i = 0; i < t.count; ++i) {
      const rl_particle_trace_step& s = t.steps[i];
      const uint64_t v = s.target;
      // The step is named by comparing its view with the views as they are now, since the
      // half-size ones change when they are made again. A step on an unknown target becomes "?"
      // and so fails the text comparison.
      const char* where = v == first.view.view             ? "F"
                          : v == second.view.view          ? "S"
                          : v == pr->half_colour.view.view ? "H"
                          : v == pr->half_depth.view.view  ? "Z"
                          : v == glow.view.view            ? "G"
                          : v == distortion.view.view      ? "X"
                                                           : "?";
      // A "!" after the target letter means the step cleared it: "half@H![A]" is the half-size
      // pass into the half colour target, cleared first, drawing list A.
      out += std::string(i ? " " : "") + parts[s.part] + "@" + where + (s.cleared ? "!" : "");
      if (s.lists[0] != '\0') out += std::string("[") + s.lists + "]";
    }
    return out;
  }
};

TEST_F(particle_passes, each_mode_draws_its_lists_where_the_table_says) {
  struct mode_case {
    int32_t mode;
    const char* trace;
  };
  // Mode 0 uses the half colour target twice: list A is composited onto F before the copy, list D
  // onto S after it. The second clear keeps list A's pixels out of the second composite. Mode 3
  // draws all lists straight into a cleared S and so needs no copy.
  const mode_case cases[] = {
      {0, "downsample@Z! half@H![A] first@F[BC] composite@F copy@S half@H![D] composite@S bright@G"},
      {1, "first@F[BCA] copy@S second@S[D] bright@G"},
      {2, "first@F[A] copy@S second@S[BCD] bright@G"},
      {3, "second@S![BCAD] bright@G"},
  };
  for (const mode_case& c : cases) EXPECT_EQ(run(c.mode), c.trace) << "mode " << c.mode;
  // The glow list draws at half size over the copy even when list A is empty; with both empty the
  // half-size passes go, and nothing is drawn into the second target.
  pr->lists[PARTICLE_LIST_A].count = 0;
  // The letters name the lists a step goes through, not the ones that hold systems: A is empty
  // here and still appears in "[BCA]". The depth downsample stays because list D is still drawn at
  // half size.
  EXPECT_EQ(run(0), "downsample@Z! first@F[BCA] copy@S half@H![D] composite@S bright@G")
      << "mode 0 with list A empty: the glow list alone at half size";
  pr->lists[PARTICLE_LIST_D].count = 0;
  EXPECT_EQ(run(0), "first@F[BCA] copy@S bright@G") << "mode 0 with lists A and D empty: no half-size passes";
}

TEST_F(particle_passes, mode_3_leaves_the_first_target_untouched) {
  // Device calls that bind the first target as colour.
  auto binds_of_first = [&] {
    int n = 0;
    // The space at the end keeps view 1 from also matching views 10 or 12; rfind with position 0
    // tests whether the line starts with the prefix.
    const std::string prefix = "set_render_targets " + std::to_string(first.view.view) + " ";
    for (const std::string& line : log(gfx_op::set_render_targets)) n += line.rfind(prefix, 0) == 0 ? 1 : 0;
    return n;
  };
  gfx->clear_log();
  run(1);
  EXPECT_GT(binds_of_first(), 0) << "the trace check itself sees the first target in mode 1";
  // Without this the binds counted for mode 1 would still be in the log and mode 3 would seem to
  // use the first target.
  gfx->clear_log();
  run(3);
  EXPECT_EQ(binds_of_first(), 0);
}

TEST_F(particle_passes, the_switches_add_or_leave_out_the_distortion_and_bright_passes) {
  in.brightpass.enabled = false;
  EXPECT_EQ(run(1), "first@F[BCA] copy@S second@S[D]");
  in.distortion.enabled = true;
  int32_t extra = 0;
  in.distortion.extra_draw = 7;
  // The hook is a lambda without captures, so it reaches the local through this static pointer.
  // The pointer is valid only while this test runs.
  static int32_t* seen = nullptr;
  seen = &extra;
  in.distortion.extra = [](int32_t which) { *seen = which; };
  EXPECT_EQ(run(1), "first@F[BCA] distortion@X![X] copy@S second@S[D]");
  // The hook is called with the value of extra_draw, which shows that both fields travel together
  // through the distortion pass.
  EXPECT_EQ(extra, 7);
  // Half resolution: the distortion comes before the composite.
  EXPECT_EQ(run(0), "downsample@Z! half@H![A] first@F[BC] distortion@X![X] composite@F copy@S half@H![D] composite@S");
}

TEST_F(particle_passes, every_system_of_the_drawn_lists_is_drawn_once) {
  const int32_t before = rl_particle_systems_drawn();
  gfx->clear_log();
  run(1);
  // Mode 1 draws lists B, C and A into the first target and D into the second, one system each: 3
  // + 1 = 4. The counter keeps running between calls, hence the difference.
  EXPECT_EQ(rl_particle_systems_drawn() - before, 4);
  // The copy and bright steps of mode 1 add nothing to this count, so it covers the particle draws
  // alone.
  EXPECT_EQ(gfx->count(gfx_op::draw_user), 4u);
  // Without a half-size target the half-resolution mode draws list A at full size.
  rl_particle_targets_release(pr);
  // The result equals the trace of mode 1: with no half-size target, nothing is downsampled or
  // composited, and list D is drawn at full size as well.
  EXPECT_EQ(run(0), "first@F[BCA] copy@S second@S[D] bright@G");
}

TEST_F(particle_passes, the_caller_keeps_its_targets_and_state_word) {
  rl_state_manager* s = rl_context_state_manager();
  const rl_state_word word = 0x00010005;
  rl_draw_set_state(&word, true);
  rl_device_set_render_targets_cached(device, second.view, {});
  run(0);
  EXPECT_EQ(s->state_word, word);
  // Mode 0 ends with the bright pass on the glow target, so finding the second target here means
  // the passes put the caller's target back.
  EXPECT_EQ(device->data().pending.color_target.view, second.view.view);
}

TEST_F(particle_passes, the_half_size_targets_go_and_come_back_around_a_device_reset) {
  rl_reset_hooks& reset = rl_reset_hooks_get();
  ASSERT_NE(reset.release_particle_targets, nullptr);
  reset.release_particle_targets();
  EXPECT_EQ(pr->half_colour.view.view, 0u);
  EXPECT_EQ(pr->half_depth_stencil.view, 0u);
  reset.create_particle_targets();
  EXPECT_NE(pr->half_colour.view.view, 0u);
  EXPECT_NE(pr->half_depth_stencil.view, 0u);
  // The create hook takes no size, so the renderer has to remember the half size across the
  // release to make the targets as they were.
  EXPECT_EQ(pr->half_colour.width, W / 2);
  EXPECT_EQ(pr->half_size[1], H / 2);
}

}  // namespace

namespace {

// The pixel-size constant (register 56) written by the pass constants, as logged.
std::vector<double> pixel_size_constant(render_test::renderer_fixture& f) {
  // Clearing the log first means that only uploads made by the next call can be found.
  f.gfx->clear_log();
  rl_particle_set_pass_constants(nullptr, 640, 360);
  for (const std::string& line : f.log(gfx_op::set_ps_float_constants)) {
    // A logged upload reads as operation, first register, register count and then the values, so
    // the four numbers after the count belong to the first register.
    std::istringstream words(line);
    std::string op;
    double first = 0, count = 0;
    words >> op >> first >> count;
    if (first != 56) continue;
    std::vector<double> v(4);
    for (double& x : v) words >> x;
    return v;
  }
  // An empty vector means register 56 was not written at the start of any upload, so callers check
  // the size before they index.
  return {};
}

struct particle_constants_d3d10 : render_test::renderer_fixture {};
struct particle_constants_d3d9 : render_test::renderer_fixture {
  gfx_null_config profile() override { return gfx_null_d3d9_profile(); }
};

TEST_F(particle_constants_d3d10, the_pixel_size_constant_has_no_half_pixel_offset) {
  // The first two values are the half-pixel offset divided by the width and height, the last two
  // the size itself, as the other profile's test shows.
  const std::vector<double> want = {0.0, 0.0, 640.0, 360.0};
  EXPECT_EQ(pixel_size_constant(*this), want);
  EXPECT_EQ(rl_word_blend_mode(rl_context_state_manager()->state_word), 17u) << "the pass's state word 0x71";
  EXPECT_EQ(rl_word_depth_variant(rl_context_state_manager()->state_word), 1u);
}

TEST_F(particle_constants_d3d9, the_pixel_size_constant_follows_the_device_half_pixel_offset) {
  // The GL back end samples pixel centres in both profiles, so its offset is 0 here too.
  const double h = device->half_pixel_offset();
  const std::vector<double> v = pixel_size_constant(*this);
  ASSERT_EQ(v.size(), 4u);
  // The offset is scaled to the target: an offset of 0.5 would give 0.5 / 640 = 0.00078125 across
  // the width.
  EXPECT_FLOAT_EQ(float(v[0]), float(h / 640.0));
  EXPECT_FLOAT_EQ(float(v[1]), float(h / 360.0));
  EXPECT_EQ(v[3], 360.0);
}

}  // namespace

namespace {

TEST_F(particle_passes, the_third_quality_value_and_the_device_size_reach_the_particle_renderer) {
  ASSERT_TRUE(rl_factory_step_get(RL_STEP_PARTICLE_RENDERER).start());
  rl_reset_hooks& reset = rl_reset_hooks_get();
  rl_quality_settings quality;
  // The value is the particle mode; its initial 0 draws list A at half resolution.
  const struct {
    uint32_t value;
    int32_t mode;
  } cases[] = {{1, PARTICLE_MODE_FULL_RES},
               {0, PARTICLE_MODE_HALF_RES},
               {2, PARTICLE_MODE_SECOND_ONLY_BCD},
               {3, PARTICLE_MODE_SECOND_ONLY},
               {7, PARTICLE_MODE_SECOND_ONLY}};
  for (const auto& c : cases) {
    quality.particle_quality = c.value;
    reset.apply_quality(quality);
    EXPECT_EQ(pr->render_mode, c.mode) << "value " << c.value;
    // The value is kept as given while the mode is limited: 7 stays 7 here but selects the same
    // mode as 3.
    EXPECT_EQ(pr->quality[2], int32_t(c.value));
  }
  EXPECT_EQ(rl_quality_settings{}.particle_quality, 0u) << "the initial value";
  reset.resize(1280, 722);
  // 1280 / 4 is 320, and 722 / 4 is 180.5, which is rounded down to 180. The odd height is there
  // to show the rounding.
  EXPECT_EQ(pr->quarter_size[0], 320u);
  EXPECT_EQ(pr->quarter_size[1], 180u);
  ASSERT_TRUE(rl_factory_step_get(RL_STEP_PARTICLE_RENDERER).start()) << "a second start chains nothing twice";
}

}  // namespace

namespace {

TEST_F(particle_passes, the_bright_pass_draws_with_its_threshold_in_pixel_register_1_and_restores_the_tint) {
  rl_state_set_base_color(1, 1, 1, 1);
  // A tint other than white, so that a bright pass that left its own tint behind would be noticed.
  rl_state_set_tint(0.5f, 0.5f, 0.5f, 1.0f);
  gfx->clear_log();
  rl_particle_brightpass(post, second.texture, glow.view, W / 4, H / 4);
  // The search accepts any line that writes one register starting at 1 with a first value
  // beginning 0.85; a prefix is enough because the log prints floats with more digits, such as
  // 0.850000024.
  bool seen = false;
  for (const std::string& line : log(gfx_op::set_ps_float_constants))
    seen = seen || line.rfind("set_ps_float_constants 1 1 0.85", 0) == 0;
  EXPECT_TRUE(seen);
  EXPECT_EQ(rl_context_state_manager()->tint[0], 0.5f);
}

}  // namespace

namespace {

// At namespace scope because the sink is a lambda without captures and can only write to something
// it reaches by name.
std::vector<std::string> g_debug_lines;

TEST_F(particle_passes, half_size_targets_that_cannot_be_made_are_said_once_while_every_frame_tries_again) {
  // Forgets messages already said, since an earlier use of the same key would keep the one
  // expected line from appearing.
  say_once_reset();
  g_debug_lines.clear();
  debug_set_sink([](const char* line) { g_debug_lines.push_back(line); });
  rl_scene_renderer* r = rl_scene_renderer_new();
  ASSERT_NE(r, nullptr);
  r->half_size[0] = r->half_size[1] = 0;  // no half size: the targets cannot be made
  rl_scene_frame frame;
  pr->render_mode = PARTICLE_MODE_HALF_RES;
  for (int i = 0; i < 3; ++i) rl_scene_renderer_hooks_get().particles_prepare(r, frame);
  // The sink is removed before the checks, so nothing said from here on is added to the collected
  // lines.
  debug_set_sink(nullptr);
  r->release();
  // The count rises with every attempt, also those whose message is held back: three frames give a
  // count of 3 but only one line.
  EXPECT_EQ(say_once_count("particle targets"), 3);
  ASSERT_EQ(g_debug_lines.size(), 1u);
  EXPECT_NE(g_debug_lines[0].find("particle targets: 0x0 not made: no particle renderer, no device or an empty size"),
            std::string::npos)
      << g_debug_lines[0];
  say_once_reset();
}

}  // namespace

namespace {

// The coronas are drawn with list B in every mode: pass 0 draws the quad, passes 1 and 2 issue
// the pair of occlusion queries (with and without depth test).
TEST_F(particle_passes, the_coronas_are_drawn_with_list_b_in_every_mode) {
  ASSERT_GE(rl_shader_find("rl_corona"), 0);
  rl_query_pool_create(&renderer);
  ASSERT_NE(renderer.queries, nullptr);
  // Stepping an int from the first mode to the last relies on the mode values being consecutive.
  for (int32_t mode = PARTICLE_MODE_HALF_RES; mode <= PARTICLE_MODE_SECOND_ONLY; ++mode) {
    particle_corona corona;
    corona.position = {0.0f, 0.0f, 5.0f};
    rl_particle_renderer_add_corona(pr, &corona);
    gfx->clear_log();
    run(mode);
    EXPECT_EQ(log(gfx_op::begin_query).size(), 2u) << "mode " << mode;
    EXPECT_GE(corona.queries[0].index, 0) << "mode " << mode;
    EXPECT_GE(corona.queries[1].index, 0) << "mode " << mode;
    // Two slots in use after every mode holds only because the previous round's pair was freed;
    // otherwise the second mode would show 4.
    EXPECT_EQ(renderer.queries->slots.used_count(), 2) << "mode " << mode;
    for (rl_query_handle& q : corona.queries) rl_query_free(&renderer, q);
    // The renderer's list holds the address of a corona that ends with this round, so the list is
    // emptied before the next round draws it.
    pr->corona_count = 0;
  }
  rl_query_pool_destroy(&renderer);
}

}  // namespace
