// The scene renderer's frame over the null device: the order of its steps with the optional
// passes off, the draw lists (order, outline-only instances, capacities), the frozen-frame mode
// bits and the copies redrawn after a device reset.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "render/core/rl_context.h"
#include "render/core/rl_renderer_metrics.h"
#include "render/core/rl_shader_library.h"
#include "render/resources/compound_mesh_instance.h"
#include "render/resources/dyn_texture.h"
#include "render/scene/batched_pass.h"
#include "render/scene/particle_passes.h"
#include "render/scene/particle_renderer.h"
#include "render/scene/scene_renderer_post.h"
#include "render/scene/visibility.h"
#include "tests/render/particle_test_emitter.h"
#include "tests/render/render_world_fixture.h"

namespace {

using render_test::render_world_fixture;

// Index of the first logged call at or after `from` whose text starts with `prefix`; -1 when none.
int find(const std::vector<std::string>& log, const std::string& prefix, int from = 0) {
  for (int i = std::max(from, 0); i < int(log.size()); ++i)
    if (log[i].rfind(prefix, 0) == 0) return i;
  return -1;
}

int find_last(const std::vector<std::string>& log, const std::string& prefix, int before) {
  for (int i = std::min(before, int(log.size())) - 1; i >= 0; --i)
    if (log[i].rfind(prefix, 0) == 0) return i;
  return -1;
}

std::string view_of(const rl_color_target& target) { return std::to_string(target.view); }

TEST_F(render_world_fixture, with_every_switch_off_the_frame_runs_its_steps_in_order_into_the_output) {
  switches_off();
  add_probe(1, {0, 0, 10})->list_selector = 1;
  const rl_color_target output = device->data().pending.color_target;
  gfx->clear_log();
  frame();

  // The particle passes run at every quality level but 3.
  const std::vector<std::string> want = {"cull",        "lists",       "depth prepass", "shadows",      "opaque",
                                         "sky",         "first extra", "main list",     "second extra", "glow",
                                         "hdr prepare", "composite",   "overlay"};
  EXPECT_EQ(steps(), want);
  EXPECT_EQ(drawn, std::vector<int>{1});

  // The ambient occlusion target is 1 x 1 and cleared white.
  rl_render_target& ao = scene_renderer->targets[RL_TARGET_AMBIENT_OCCLUSION];
  uint32_t w = 0, h = 0, levels = 0;
  rl_texture_get_size(rl_render_target_texture(&ao), &w, &h, &levels);
  EXPECT_EQ(w, 1u);
  EXPECT_EQ(h, 1u);
  const std::vector<std::string> log = gfx->log_text();
  const int ao_bound = find(log, "set_render_targets " + view_of(ao.colour_view));
  ASSERT_GE(ao_bound, 0);
  const int ao_clear = find(log, "clear", ao_bound);
  ASSERT_GE(ao_clear, 0);
  EXPECT_EQ(log[ao_clear].rfind("clear 1 1 1 1", 0), 0u) << log[ao_clear];

  // The HDR composite is the frame's last draw, into the device's own target; the optional
  // targets were not made.
  const int last_draw = find_last(log, "draw", int(log.size()));
  ASSERT_GE(last_draw, 0);
  const int bound = find_last(log, "set_render_targets", last_draw);
  ASSERT_GE(bound, 0);
  EXPECT_EQ(log[bound].rfind("set_render_targets " + view_of(output), 0), 0u) << log[bound];
  EXPECT_EQ(scene_renderer->targets[RL_TARGET_POST_B].colour_view.view, 0u);
  EXPECT_EQ(scene_renderer->targets[RL_TARGET_SHADOW_MAP].colour_view.view, 0u);
  EXPECT_EQ(gfx->failure(), std::string());
}

// The sky is drawn at the far plane; what follows it (the translucent lists, the particles)
// compares against the opaque pass's depths, so it is drawn in the frame's own depth range again
// (narrowed while the advanced terrain passes run).
std::pair<float, float> g_sky_range, g_list_range;

std::pair<float, float> pending_range() {
  rl_device* device = rl_context_device();
  return device ? std::pair<float, float>(device->data().pending.depth_min, device->data().pending.depth_max)
                : std::pair<float, float>(-1.0f, -1.0f);
}

struct range_probe final : rl_renderable_instance {
  explicit range_probe(const vector3& at) {
    set_position(at);
    bounding_volume bounds;
    bbox_to_bounding_volume({-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}, bounds);
    set_local_bounds(bounds);
    rl_scene_entity_moved(this);
  }
  void draw(rl_draw_context*, const rl_view*, uint32_t) override {}
  void draw_default(rl_draw_context*, const rl_view*, uint32_t, uint32_t) override { g_list_range = pending_range(); }
  void release() override { delete this; }
};

TEST_F(render_world_fixture, after_the_sky_the_translucent_lists_draw_in_the_frames_depth_range) {
  switches_off();
  rl_scene_renderer_hooks& hooks = rl_scene_renderer_hooks_get();
  const auto saved_sky = hooks.sky;
  hooks.sky = [](rl_scene_renderer*, rl_scene_frame&, bool) { g_sky_range = pending_range(); };
  auto* item = new range_probe({0, 0, 10});
  item->list_selector = 1;
  g_list_range = {-1.0f, -1.0f};
  frame();
  hooks.sky = saved_sky;
  item->release();
  EXPECT_EQ(g_sky_range.first, 1.0f) << "the sky at the far plane";
  EXPECT_EQ(g_sky_range.second, 1.0f);
  const float far = device->supports_d3d10_features() ? 0.9921875f : 1.0f;  // the advanced terrain's range
  EXPECT_EQ(g_list_range.first, 0.0f) << "the main list after the sky";
  EXPECT_EQ(g_list_range.second, far);
}

TEST(draw_item_order, back_to_front_and_near_equal_depths_by_the_larger_sort_key) {
  struct {
    float depth_a;
    int32_t key_a;
    float depth_b;
    int32_t key_b;
    bool a_first, b_first;
  } cases[] = {
      {10.0f, 0, 9.0f, 0, true, false},        // farther first
      {10.0f, 5, 10.00005f, -3, true, false},  // within 0.0001: larger key first
      {10.0f, -3, 10.00005f, 5, false, true},  //
      {10.0f, 4, 10.00005f, 4, false, false},  // equal keys: neither goes first
      {10.0f, -3, 10.0002f, 5, false, true},   // beyond 0.0001 the depth decides
  };
  for (const auto& c : cases) {
    rl_draw_item a, b;
    a.depth = c.depth_a;
    a.sort_key = c.key_a;
    b.depth = c.depth_b;
    b.sort_key = c.key_b;
    EXPECT_EQ(rl_draw_item_compare(a, b), c.a_first) << c.depth_a << " " << c.key_a;
    EXPECT_EQ(rl_draw_item_compare(b, a), c.b_first) << c.depth_b << " " << c.key_b;
  }
}

TEST_F(render_world_fixture, lists_draw_back_to_front_and_hold_back_outline_only_instances) {
  switches_off();
  // Main list at depths 5, 20 and 10; two at depth 15 with sort keys 3 and 5; an extra list each.
  const struct {
    int id;
    float z;
    uint16_t key;
    uint32_t list;
  } placed[] = {{1, 5, 0, 1}, {2, 20, 0, 1}, {3, 10, 0, 2}, {4, 15, 3, 1}, {5, 15, 5, 1}, {6, 30, 0, 3}, {7, 2, 0, 4}};
  for (const auto& p : placed) {
    render_test::probe* probe = add_probe(p.id, {0, 0, p.z});
    probe->sort_key = p.key;
    probe->list_selector = p.list;
  }
  render_test::probe* outlined = add_probe(8, {0, 0, 12});
  outlined->list_selector = 1;
  outlined->set_render_flags(RL_RENDER_OUTLINE_ONLY);
  frame();
  EXPECT_EQ(drawn, (std::vector<int>{6, 2, 5, 4, 3, 1, 7}));
  ASSERT_EQ(scene_renderer->outline_count, 1);
  EXPECT_EQ(scene_renderer->outline_list[0], outlined);
}

// An instance flagged not drawn (a hidden human's skin, a hidden item) stays out of every draw list,
// whatever list it selects; the others in view draw.
TEST_F(render_world_fixture, instances_flagged_not_drawn_stay_out_of_every_list) {
  switches_off();
  for (const uint32_t list : {0u, 1u, 3u}) {
    render_test::probe* hidden = add_probe(int(10 + list), {0, 0, 10});
    hidden->list_selector = list;
    hidden->set_flags(uint16_t(hidden->flags | RL_ENTITY_NOT_DRAWN));
  }
  add_probe(1, {0, 0, 12})->list_selector = 1;
  frame();
  EXPECT_EQ(drawn, (std::vector<int>{1}));
}

TEST_F(render_world_fixture, full_lists_drop_what_does_not_fit) {
  for (int i = 0; i < RL_MAIN_LIST_CAPACITY + 1; ++i)
    rl_scene_renderer_add_item(scene_renderer, 1, nullptr, float(i), i, false);
  for (int i = 0; i < RL_EXTRA_LIST_CAPACITY + 1; ++i)
    rl_scene_renderer_add_item(scene_renderer, 3, nullptr, float(i), i, false);
  EXPECT_EQ(scene_renderer->main_list.size(), RL_MAIN_LIST_CAPACITY);
  EXPECT_EQ(scene_renderer->main_list.items[RL_MAIN_LIST_CAPACITY - 1].argument, RL_MAIN_LIST_CAPACITY - 1);
  EXPECT_EQ(scene_renderer->first_extra.size(), RL_EXTRA_LIST_CAPACITY);
  EXPECT_EQ(scene_renderer->first_extra.items[RL_EXTRA_LIST_CAPACITY - 1].argument, RL_EXTRA_LIST_CAPACITY - 1);
  EXPECT_EQ(scene_renderer->second_extra.size(), 0);
  // Kind 0 is taken as the main list.
  rl_scene_renderer_sort_main_list(scene_renderer);
  EXPECT_EQ(scene_renderer->main_list.items[0].depth, float(RL_MAIN_LIST_CAPACITY - 1));
}

TEST_F(render_world_fixture, mode_bit_0_freezes_exactly_one_frame_until_bit_1_is_cleared) {
  switches_off();
  add_probe(1, {0, 0, 10})->list_selector = 1;
  frame();
  gfx->reset_counts();
  rl_scene_renderer_set_mode(scene_renderer, RL_MODE_CAPTURE, true);
  frame();
  std::vector<std::string> s = steps();
  EXPECT_EQ(std::count(s.begin(), s.end(), "capture"), 1);
  EXPECT_EQ(s.back(), "frozen");
  EXPECT_NE(scene_renderer->mode_flags & RL_MODE_FROZEN, 0u);
  EXPECT_EQ(gfx->count(gfx_op::read_back_target), 1u);
  const rl_texture_handle frozen = scene_renderer->frozen_texture;
  EXPECT_NE(frozen.texture, 0u);

  drawn.clear();
  for (int i = 0; i < 3; ++i) {
    frame();
    EXPECT_EQ(steps(), std::vector<std::string>{"frozen"});
  }
  EXPECT_TRUE(drawn.empty());
  EXPECT_EQ(gfx->count(gfx_op::read_back_target), 1u);  // captured once only

  // Resuming clears both bits and lets the frozen texture go; the scene draws again.
  rl_scene_renderer_set_mode(scene_renderer, RL_MODE_CAPTURE | RL_MODE_FROZEN, false);
  EXPECT_EQ(scene_renderer->frozen_texture.texture, 0u);
  frame();
  EXPECT_EQ(drawn, std::vector<int>{1});
  EXPECT_EQ(steps().front(), "cull");
}

TEST_F(render_world_fixture, mode_bit_2_draws_the_kept_scene_image_back_after_a_device_reset) {
  switches_off();
  rl_scene_renderer_set_mode(scene_renderer, RL_MODE_KEEP, true);
  frame();
  rl_end_frame(renderer);  // the end-of-frame step records the copy
  ASSERT_EQ(scene_renderer->image_copy_count, 1);
  const rl_texture_handle kept = scene_renderer->restore_texture;
  ASSERT_NE(kept.texture, 0u);

  gfx->clear_log();
  rl_renderer_set_quality(renderer, renderer->applied);  // the next check runs the reset road
  rl_renderer_check_device(renderer);
  const std::vector<std::string> log = gfx->log_text();
  const int bound =
      find(log, "set_render_targets " + view_of(scene_renderer->targets[RL_TARGET_SCENE_COLOUR].colour_view));
  ASSERT_GE(bound, 0) << "the scene colour target is drawn into again";
  const int texture = find(log, "set_texture 0 " + std::to_string(kept.texture), bound);
  ASSERT_GE(texture, 0);
  EXPECT_GE(find(log, "draw_user", texture), 0);
  // Clearing bit 2 lets the restore texture go.
  rl_scene_renderer_set_mode(scene_renderer, RL_MODE_KEEP, false);
  EXPECT_EQ(scene_renderer->restore_texture.texture, 0u);
}

TEST_F(render_world_fixture, the_extras_of_instances_beyond_4096_raise_overflow_0x200) {
  switches_off();
  // Non-batchable instances with list selector 0 hand in their own entries (none here).
  for (int i = 0; i < RL_BATCH_EXTRAS_CAPACITY + 1; ++i) add_probe(100 + i, {0, 0, 10});
  frame();
  EXPECT_NE(renderer->metrics->overflow & RL_OVERFLOW_BATCH_EXTRAS, 0u);
}

// A probe that reports to the batched pass: its visibility, its submission and the pass's draws.
struct batching_probe final : rl_renderable_instance {
  std::vector<std::string>* events;
  int id;
  batching_probe(std::vector<std::string>* seen, int number, bool batchable) : events(seen), id(number) {
    if (!batchable)
      flags = static_cast<uint16_t>(flags & ~RL_ENTITY_BATCHABLE);
    else
      flags |= RL_ENTITY_BATCHABLE;
    set_position({0, 0, 10});
    bounding_volume bounds;
    bbox_to_bounding_volume({-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}, bounds);
    set_local_bounds(bounds);
    rl_scene_entity_moved(this);
  }
  void on_visible(const rl_view*) override {
    events->push_back(std::to_string(id) + " visible, pass " +
                      (rl_scene_renderer_batched_pass(scene) ? "taken" : "none"));
  }
  void submit_batched(rl_batched_pass* pass, rl_draw_entry_buffer*) override {
    events->push_back(std::to_string(id) + " submitted" + (pass ? "" : " without a pass"));
  }
  void draw(rl_draw_context*, const rl_view*, uint32_t flags) override {
    events->push_back(std::to_string(id) + " drawn " + std::to_string(flags));
  }
  void release() override { delete this; }
};

TEST_F(render_world_fixture, batchable_instances_submit_to_the_frames_pass_and_the_others_draw_as_its_extras) {
  switches_off();
  std::vector<std::string> events;
  auto* batched = new batching_probe(&events, 1, true);
  auto* extra = new batching_probe(&events, 2, false);
  frame();
  ASSERT_EQ(events.size(), 5u) << testing::PrintToString(events);
  EXPECT_EQ(std::set<std::string>(events.begin(), events.begin() + 2),
            (std::set<std::string>{"1 visible, pass taken", "2 visible, pass taken"}));
  const std::vector<std::string> want = {"1 submitted", "2 drawn 3", "2 drawn 1"};
  EXPECT_EQ(std::vector<std::string>(events.begin() + 2, events.end()), want)
      << "the extra draws itself after the batches: own-draw in the depth pre-pass, then in the opaque pass";
  EXPECT_EQ(scene_renderer->batched_pass, nullptr) << "released at the end of the frame";
  batched->release();
  extra->release();
}

struct terrain_kinds {
  static inline std::vector<std::string>* seen = nullptr;
  static void draw(rl_scene_renderer*, rl_scene_frame&, int32_t kind, bool without_d3d10) {
    seen->push_back(std::to_string(kind) + (without_d3d10 ? "/no d3d10" : ""));
  }
};

TEST_F(render_world_fixture, without_direct3d_10_features_ambient_occlusion_stays_white_and_terrain_kind_2_draws) {
  switches_off();
  rl_scene_renderer_settings settings = scene_renderer->settings;
  settings.switches[RL_SWITCH_AMBIENT_OCCLUSION] = true;
  rl_scene_renderer_release_targets(scene_renderer);
  rl_scene_renderer_set_settings(scene_renderer, settings);
  rl_scene_renderer_create_targets(scene_renderer);
  std::vector<std::string> kinds;
  terrain_kinds::seen = &kinds;
  rl_scene_renderer_hooks saved = rl_scene_renderer_hooks_get();
  rl_scene_renderer_hooks_get().terrain_draw = terrain_kinds::draw;
  bool ao_ran = false;
  static bool* ran = nullptr;
  ran = &ao_ran;
  rl_scene_renderer_hooks_get().ambient_occlusion = [](rl_scene_renderer*, rl_scene_frame&) { *ran = true; };

  gfx->config().d3d10_features = false;
  frame();
  EXPECT_EQ(kinds, (std::vector<std::string>{"0", "1/no d3d10", "2"}));
  EXPECT_FALSE(ao_ran);
  const std::vector<std::string> s = steps();
  EXPECT_NE(std::find(s.begin(), s.end(), "terrain 2"), s.end());

  kinds.clear();
  gfx->config().d3d10_features = true;
  frame();
  EXPECT_EQ(kinds, (std::vector<std::string>{"0", "1"}));
  EXPECT_TRUE(ao_ran);
  rl_scene_renderer_hooks_get() = saved;
}

}  // namespace

namespace {

std::vector<int32_t>* g_pass_shaders = nullptr;
std::vector<int32_t>* g_pass_techniques = nullptr;
std::vector<uint32_t>* g_pass_widths = nullptr;

struct compositor_frame : render_test::render_world_fixture {
  std::vector<int32_t> shaders, techniques;
  std::vector<uint32_t> widths;

  void SetUp() override {
    render_world_fixture::SetUp();
    g_pass_shaders = &shaders;
    g_pass_techniques = &techniques;
    g_pass_widths = &widths;
    rl_post_set_pass_observer([](int32_t shader, int32_t technique, uint32_t width, uint32_t) {
      g_pass_shaders->push_back(shader);
      g_pass_techniques->push_back(technique);
      g_pass_widths->push_back(width);
    });
  }
  void TearDown() override {
    rl_post_set_pass_observer(nullptr);
    if (saved_particles_glow != nullptr) rl_scene_renderer_hooks_get().particles_glow = saved_particles_glow;
    saved_particles_glow = nullptr;
    distortion_system = nullptr;
    render_world_fixture::TearDown();
  }

  // Every switch on, no shadows and no multisampling, the targets made again.
  void switches_on() {
    rl_scene_renderer_settings settings;
    settings.shadow_quality = 0;
    settings.multisample_level = 0;
    rl_scene_renderer_release_targets(scene_renderer);
    rl_scene_renderer_set_settings(scene_renderer, settings);
    rl_scene_renderer_create_targets(scene_renderer);
  }

  // The hand-off's update, then the camera's effects and the sun ahead, then the draw.
  void frame_with(bool depth_of_field, bool motion_blur, bool radial_blur = false) {
    render_world_update();
    rl_camera* camera = render_world_main_camera();
    camera->effects.dof_enabled = depth_of_field ? 1 : 0;
    camera->effects.motion_blur_enabled = motion_blur ? 1 : 0;
    if (radial_blur) camera->effects.motion_blur_mode = 0;
    scene->hdr.sun_position = camera->transform.position + camera->transform.orientation.forward * 1000.0f;
    shaders.clear();
    techniques.clear();
    widths.clear();
    gameplay_render(true);
  }

  int count_of(const char* shader) const {
    const int32_t id = rl_shader_find(shader);
    return id < 0 ? 0 : int(std::count(shaders.begin(), shaders.end(), id));
  }

  // From now on each frame's particle step finds `system` (null: nothing) in the distortion list,
  // filed after the step before it emptied the lists, as a distortion effect in view files it.
  void distortion_particles(particle_system_record* system) {
    if (saved_particles_glow == nullptr) {
      saved_particles_glow = rl_scene_renderer_hooks_get().particles_glow;
      rl_scene_renderer_hooks_get().particles_glow = [](rl_scene_renderer* r, rl_scene_frame& frame) {
        if (distortion_system != nullptr)
          rl_particle_renderer_add(rl_particle_renderer::get(), PARTICLE_LIST_DISTORTION, distortion_system);
        saved_particles_glow(r, frame);
      };
    }
    distortion_system = system;
  }

  // A few billboards for the distortion list.
  particle_system_record* distortion_emitter() {
    particle_test_emitter_fill(&emitter, particle_test_emitter_params{}, PARTICLE_TYPE_BILLBOARD);
    return &emitter.system;
  }

  // Passes of the quarter-size blur that depth of field and distortion read.
  int quarter_blurs() const {
    const rl_compositor* post = scene_renderer->post != nullptr ? scene_renderer->post->post : nullptr;
    if (post == nullptr) return 0;
    int n = 0;
    for (size_t i = 0; i < shaders.size(); ++i)
      n += shaders[i] == post->blur_shader && techniques[i] == post->blur_simple ? 1 : 0;
    return n;
  }

  particle_test_emitter emitter;
  static inline particle_system_record* distortion_system = nullptr;
  static inline void (*saved_particles_glow)(rl_scene_renderer*, rl_scene_frame&) = nullptr;
};

TEST_F(compositor_frame, with_every_switch_on_the_frame_runs_the_compositors_and_the_post_chain_into_the_output) {
  switches_on();
  // Both draw themselves after the batches (list selector 0, not batchable): the outline mask
  // draws the batched pass's extras of its layer's view.
  add_probe(1, {0, 0, 10});
  render_test::probe* outlined = add_probe(2, {1, 0, 10});
  outlined->set_render_flags(0x10);  // outline layer 0
  scene->outline_layers[0] = 1;
  const rl_color_target output = device->data().pending.color_target;
  // Each stage has work: a distortion particle in view, and the first frame's camera comes from
  // the origin for the motion blur.
  distortion_particles(distortion_emitter());
  frame_with(true, true);
  ASSERT_NE(scene_renderer->post, nullptr);

  const std::vector<std::string> want = {
      "cull",        "lists",      "depth prepass",  "shadows",    "ambient occlusion", "opaque",
      "sky",         "sun shafts", "first extra",    "main list",  "second extra",      "glow",
      "hdr prepare", "composite",  "depth of field", "distortion", "motion blur",       "overlay"};
  EXPECT_EQ(steps(), want);
  // Ambient occlusion at half size, the sun-shaft mask, the outline mask, edges and composite, the
  // tone-mapped composite, the quarter downsample and blur, then the three post stages.
  EXPECT_EQ(count_of("rl_ssao"), 1);
  EXPECT_EQ(count_of("rl_mask_stencil"), 1);
  EXPECT_EQ(count_of("rl_edge_detect"), 1);
  EXPECT_EQ(count_of("rl_outline_composite"), 1);
  EXPECT_GE(count_of("rl_hdr"), 1);
  EXPECT_EQ(count_of("rl_depth_of_field"), 1);
  EXPECT_EQ(count_of("rl_distortion"), 1);
  EXPECT_EQ(count_of("rl_motion_blur"), 1);
  ASSERT_FALSE(shaders.empty());
  EXPECT_EQ(shaders.back(), rl_shader_find("rl_motion_blur"));
  EXPECT_EQ(widths.back(), scene_renderer->full_size[0]);
  // The outlined instance is drawn as the plain one is, and once more into the outline mask.
  const auto plain_draws = std::count(drawn.begin(), drawn.end(), 1);
  EXPECT_GE(plain_draws, 1);
  EXPECT_EQ(std::count(drawn.begin(), drawn.end(), 2), plain_draws + 1);
  ASSERT_NE(rl_visibility_manager_of(scene), nullptr);
  EXPECT_NE(rl_visibility_manager_of(scene)->layer_views[0], RL_VIEW_ABSENT);

  // The motion blur, the last stage, writes the device's own target.
  const std::vector<std::string> log = gfx->log_text();
  const int last_draw = find_last(log, "draw", int(log.size()));
  ASSERT_GE(last_draw, 0);
  const int bound = find_last(log, "set_render_targets", last_draw);
  ASSERT_GE(bound, 0);
  EXPECT_EQ(log[bound].rfind("set_render_targets " + view_of(output), 0), 0u) << log[bound];
  EXPECT_EQ(gfx->failure(), std::string());
}

TEST_F(compositor_frame, without_dof_and_motion_blur_distortion_alone_ends_the_chain_and_no_layer_draws_no_outline) {
  switches_on();
  scene->outline_layers[0] = 0;
  distortion_particles(distortion_emitter());
  frame_with(false, false);
  std::vector<std::string> s = steps();
  EXPECT_EQ(std::count(s.begin(), s.end(), "depth of field"), 0);
  EXPECT_EQ(std::count(s.begin(), s.end(), "motion blur"), 0);
  EXPECT_EQ(std::count(s.begin(), s.end(), "distortion"), 1);
  // No layer on: no outline passes.
  EXPECT_EQ(count_of("rl_edge_detect"), 0);
  EXPECT_EQ(count_of("rl_outline_composite"), 0);
  ASSERT_FALSE(shaders.empty());
  EXPECT_EQ(shaders.back(), rl_shader_find("rl_distortion"));
}

TEST_F(compositor_frame, a_post_stage_runs_when_it_has_work_and_is_left_out_while_it_would_copy_the_image) {
  switches_on();
  scene->outline_layers[0] = 0;
  const rl_color_target output = device->data().pending.color_target;
  particle_system_record* particles = distortion_emitter();
  auto turned = [](float yaw) {
    matrix33 m;
    m.right = {std::cos(yaw), 0.0f, -std::sin(yaw)};
    m.forward = {std::sin(yaw), 0.0f, std::cos(yaw)};
    return m;
  };
  // Frames in turn, the motion blur switched on in each: the first has no frame before it.
  struct frame_case {
    const char* what;
    vector3 camera;
    float yaw;
    bool distortion_particle, depth_of_field, radial;
    const char* stages;  // the post stages run, in order
    int quarter_blurs;
  };
  const frame_case cases[] = {
      {"the first frame", {0, 0, 0}, 0.0f, false, false, false, "motion blur", 0},
      {"a still camera", {0, 0, 0}, 0.0f, false, false, false, "", 0},
      {"a distortion particle", {0, 0, 0}, 0.0f, true, false, false, "distortion", 1},
      {"a camera moved", {1, 0, 0}, 0.0f, false, false, false, "motion blur", 0},
      {"still after the move", {1, 0, 0}, 0.0f, false, false, false, "", 0},
      {"a camera turned", {1, 0, 0}, 0.3f, false, false, false, "motion blur", 0},
      {"still with depth of field", {1, 0, 0}, 0.3f, false, true, false, "depth of field", 1},
      {"the radial blur, still", {1, 0, 0}, 0.3f, false, false, true, "motion blur", 0},
      {"everything at once", {2, 0, 0}, 0.3f, true, true, false, "depth of field distortion motion blur", 1},
  };
  for (const frame_case& c : cases) {
    game_camera().position = c.camera;
    game_camera().orientation = turned(c.yaw);
    distortion_particles(c.distortion_particle ? particles : nullptr);
    frame_with(c.depth_of_field, true, c.radial);
    std::string run;
    for (const std::string& step : steps())
      if (step == "depth of field" || step == "distortion" || step == "motion blur")
        run += (run.empty() ? "" : " ") + step;
    EXPECT_EQ(run, c.stages) << c.what;
    EXPECT_EQ(quarter_blurs(), c.quarter_blurs) << c.what;
    EXPECT_EQ(count_of("rl_distortion"), c.distortion_particle ? 1 : 0) << c.what;
    // The particle step draws (and clears) the distortion target only for its particles.
    const rl_particle_trace& trace = rl_particle_last_trace();
    int distortion_draws = 0;
    for (int32_t i = 0; i < trace.count; ++i) distortion_draws += trace.steps[i].part == RL_PARTICLE_DRAW_DISTORTION;
    EXPECT_EQ(distortion_draws, c.distortion_particle ? 1 : 0) << c.what;
    // The last pass of the frame writes the device's own target, with or without stages.
    const std::vector<std::string> log = gfx->log_text();
    const int bound = find_last(log, "set_render_targets", find_last(log, "draw", int(log.size())));
    ASSERT_GE(bound, 0) << c.what;
    EXPECT_EQ(log[bound].rfind("set_render_targets " + view_of(output), 0), 0u) << c.what << ": " << log[bound];
    gfx->clear_log();
  }
}

TEST_F(compositor_frame, the_multisampled_scene_is_resolved_once_a_frame_when_no_distortion_particle_reads_it) {
  switches_on();
  rl_scene_renderer_settings settings = scene_renderer->settings;
  settings.multisample_level = 1;
  rl_scene_renderer_release_targets(scene_renderer);
  rl_scene_renderer_set_settings(scene_renderer, settings);
  rl_scene_renderer_create_targets(scene_renderer);
  const rl_render_target& colour = scene_renderer->targets[RL_TARGET_SCENE_COLOUR];
  ASSERT_NE(colour.msaa_texture.texture, 0u) << "the device offers no multisampled target";
  frame_with(false, false);
  gfx->clear_log();
  frame_with(false, false);
  // The particles' copy reads the image after the last draw into it; the luminance, the composite
  // and the distortion stage read the same image again without a draw between.
  EXPECT_EQ(gfx->log_text(gfx_op::resolve_target).size(), 1u);
  EXPECT_EQ(colour.flags & RL_TARGET_UNRESOLVED, 0u);
}

TEST_F(compositor_frame, a_device_reset_at_a_new_size_makes_the_compositor_targets_again_at_that_size) {
  switches_on();
  frame_with(false, false);
  rl_scene_renderer_release_targets(scene_renderer);
  rl_scene_renderer_resize(scene_renderer, 640, 360);
  rl_scene_renderer_create_targets(scene_renderer);
  const rl_hdr_compositor* hdr = scene_renderer->post->hdr;
  EXPECT_EQ(hdr->bloom[0][0].width, 160u);
  EXPECT_EQ(hdr->bloom[0][0].height, 90u);
  EXPECT_NE(hdr->bloom[0][0].view.view, 0u);
  EXPECT_EQ(scene_renderer->post->outline->mask.width, 160u);
  EXPECT_NE(scene_renderer->post->outline->mask.view.view, 0u);
  frame_with(false, false);
  ASSERT_FALSE(widths.empty());
  EXPECT_EQ(widths.back(), 640u);
}

}  // namespace

namespace {

TEST_F(compositor_frame, a_reset_on_a_thread_without_a_context_rebuilds_the_compositor_targets_at_the_next_frame) {
  switches_on();
  frame_with(false, false);
  const rl_color_target before = scene_renderer->post->hdr->bloom[0][0].view;
  std::thread hand_off([this] {
    rl_scene_post_release_targets(scene_renderer);
    rl_scene_post_create_targets(scene_renderer);
  });
  hand_off.join();
  EXPECT_TRUE(scene_renderer->post->rebuild_pending);
  EXPECT_EQ(scene_renderer->post->hdr->bloom[0][0].view.view, before.view);  // left alone there
  frame_with(false, false);
  EXPECT_FALSE(scene_renderer->post->rebuild_pending);
  EXPECT_NE(scene_renderer->post->hdr->bloom[0][0].view.view, 0u);
}

TEST_F(compositor_frame, compound_instances_get_the_entry_add_and_the_frame_camera) {
  rl_compound_render_hooks_get() = rl_compound_render_hooks{};
  frame_with(false, false);
  const rl_compound_render_hooks& hooks = rl_compound_render_hooks_get();
  EXPECT_EQ(hooks.draw_entry_add, &rl_draw_entry_add);
  const rl_camera* camera = render_world_main_camera();
  EXPECT_EQ(hooks.camera_position.x, camera->transform.position.x);
  EXPECT_EQ(hooks.camera_position.z, camera->transform.position.z);
  EXPECT_EQ(hooks.camera_forward.z, camera->transform.orientation.forward.z);
}

}  // namespace
