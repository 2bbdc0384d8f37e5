// The shadow system in the render world over the null device: the five maps of a frame in order
// with their strengths, mask channels and projections in the call log; shadow quality 0; the map
// side of each quality; the drop-shadow switch; the main-light override; the projector's set-up.
#include "render/shadows/shadow_system.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "base/console.h"
#include "render/assets/time_of_day.h"
#include "render/core/rl_shader_library.h"
#include "render/resources/dyn_texture.h"
#include "render/resources/light.h"
#include "render/resources/mesh_instance.h"
#include "render/scene/visibility.h"
#include "render/shadows/shadow_fit.h"
#include "render/shadows/shadow_render.h"
#include "tests/render/render_world_fixture.h"
#include "world/level/demo_scene.h"

namespace {

struct shadow_frame : render_test::render_world_fixture {
  tod_light saved_camera_light;

  void SetUp() override {
    render_world_fixture::SetUp();
    saved_camera_light = tod_camera_light();
    tod_camera_light().live = true;
    tod_camera_light().position = {0.225f, 1.5f, 0.225f};
    rl_shadow_system::m_drop_shadow_enabled = true;
  }
  void TearDown() override {
    tod_camera_light() = saved_camera_light;
    rl_shadow_system::m_drop_shadow_enabled = true;
    render_world_fixture::TearDown();
  }
  void set_quality(int32_t quality) {
    rl_scene_renderer_settings settings = scene_renderer->settings;
    settings.shadow_quality = quality;
    rl_scene_renderer_release_targets(scene_renderer);
    rl_scene_renderer_set_settings(scene_renderer, settings);
    rl_scene_renderer_create_targets(scene_renderer);
  }
  static std::vector<double> numbers(const std::string& line) {
    std::istringstream in(line);
    std::string name;
    in >> name;
    std::vector<double> out;
    double v;
    while (in >> v) out.push_back(v);
    return out;
  }
  // Indices of the log lines that start with the prefix.
  static std::vector<int> lines(const std::vector<std::string>& log, const std::string& prefix) {
    std::vector<int> out;
    for (int i = 0; i < int(log.size()); ++i)
      if (log[i].rfind(prefix, 0) == 0) out.push_back(i);
    return out;
  }
  static int last_before(const std::vector<int>& where, int before) {
    int found = -1;
    for (int i : where)
      if (i < before) found = i;
    return found;
  }
};

TEST_F(shadow_frame, the_projector_finds_its_shaders_and_the_gl_like_device_compares_in_hardware) {
  const rl_clb_projector_setup_data& setup = rl_clb_projector_setup_get();
  ASSERT_TRUE(setup.ready);
  EXPECT_EQ(setup.filter_family, 0);
  for (int32_t param : setup.params) EXPECT_GE(param, 0);
  for (int32_t sampler : setup.samplers) EXPECT_GE(sampler, 0);
  // Cascades and the drop shadow take "High_lod", the far map "Medium_lod"; family 2 its fetch1 row.
  EXPECT_EQ(rl_clb_projector_technique(0, 0), setup.techniques[1]);
  EXPECT_EQ(rl_clb_projector_technique(0, RL_SHADOW_SLOT_FAR), setup.techniques[2]);
  EXPECT_EQ(rl_clb_projector_technique(2, RL_SHADOW_SLOT_DROP), setup.techniques[9]);
  EXPECT_GE(rl_shadow_system_live_count(), 1);
}

TEST_F(shadow_frame, a_frame_draws_five_maps_in_order_each_followed_by_its_projection) {
  frame();
  const rl_shadow_frame_notes& notes = rl_shadow_last_frame();
  ASSERT_EQ(notes.count, 5);
  const struct {
    int32_t slot, split;
    float strength;
    int32_t variant;
  } want[5] = {{0, 0, 0.95f, 2}, {1, 1, 0.95f, 2}, {2, 2, 0.95f, 2}, {3, 4, 0.95f, 2}, {4, 0, 0.4f, 3}};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(notes.maps[i].slot, want[i].slot) << i;
    EXPECT_EQ(notes.maps[i].split_type, want[i].split) << i;
    EXPECT_EQ(notes.maps[i].strength, want[i].strength) << i;
    EXPECT_EQ(notes.maps[i].blend_variant, want[i].variant) << i;
  }

  // In the device's calls: each map's viewport of the map's side (1024 at quality 2), then its
  // strength in "Shadow_percent_params" and its projection drawn with blend mode 10 writing red
  // (sun) or green (drop shadow) before the next map starts.
  const std::vector<std::string> log = gfx->log_text();
  const std::vector<int> maps = lines(log, "set_viewport 0 0 1024 1024");
  ASSERT_EQ(maps.size(), 5u);
  const int percent = rl_clb_projector_setup_get().params[RL_PARAM_SHADOW_PERCENT] & 0xFF;
  const std::vector<int> strengths = lines(log, "set_ps_float_constants " + std::to_string(percent) + " 1 ");
  const std::vector<int> draws = lines(log, "draw_user 0 2");
  const std::vector<int> blends = lines(log, "set_blend_state");
  for (int i = 0; i < 5; ++i) {
    const int end = i + 1 < 5 ? maps[size_t(i) + 1] : int(log.size());
    const int strength = last_before(strengths, end);
    ASSERT_GT(strength, maps[size_t(i)]) << i;
    EXPECT_NEAR(numbers(log[size_t(strength)])[2], want[i].strength, 1e-6) << i;
    const int projection = last_before(draws, end);
    ASSERT_GT(projection, strength) << i;
    // Before the parameters, the stencil pass: cleared to 2 for split type 0 (no near quad), else
    // to 3 with a near and a far quad.
    int stencil_clear = -1, quads = 0;
    for (int k = maps[size_t(i)]; k < strength; ++k) {
      if (log[size_t(k)].rfind("clear ", 0) == 0 && numbers(log[size_t(k)])[4] == 4) stencil_clear = k;
      if (log[size_t(k)].rfind("draw_user 0 2", 0) == 0) ++quads;
    }
    ASSERT_GE(stencil_clear, 0) << i;
    EXPECT_EQ(numbers(log[size_t(stencil_clear)])[6], want[i].split == 0 ? 2 : 3) << i;
    EXPECT_EQ(quads, want[i].split == 0 ? 1 : 2) << i;
    const int blend = last_before(blends, projection);
    ASSERT_GE(blend, 0);
    const double state = double(renderer->tables.blend[10 * RL_BLEND_VARIANT_COUNT + want[i].variant]);
    EXPECT_EQ(numbers(log[size_t(blend)])[0], state) << i;
  }
  EXPECT_EQ(gfx->failure(), std::string());
}

TEST_F(shadow_frame, each_projection_shades_only_the_pixels_its_stencil_pass_marked) {
  frame();
  ASSERT_EQ(rl_shadow_last_frame().count, 5);
  const std::vector<std::string> log = gfx->log_text();
  const std::vector<int> maps = lines(log, "set_viewport 0 0 1024 1024");
  ASSERT_EQ(maps.size(), 5u);
  const std::vector<int> draws = lines(log, "draw_user 0 2");
  const std::vector<int> targets = lines(log, "set_render_targets");
  const std::vector<int> depth_states = lines(log, "set_depth_stencil_state");
  const double mask = double(scene_renderer->targets[RL_TARGET_SCREEN_SHADOW_MASK].colour_view.view);
  const double depth = double(scene_renderer->depth_full.view);
  // No depth test, the stencil test equal to the mark 1, no stencil writes.
  const double slice = double(renderer->tables.depth_stencil[6 * RL_DEPTH_VARIANT_COUNT + 0]);
  for (int i = 0; i < 5; ++i) {
    const int end = i + 1 < 5 ? maps[size_t(i) + 1] : int(log.size());
    const int projection = last_before(draws, end);
    ASSERT_GT(projection, maps[size_t(i)]) << i;
    const int bound = last_before(targets, projection);
    ASSERT_GE(bound, 0) << i;
    EXPECT_EQ(numbers(log[size_t(bound)])[0], mask) << i;
    EXPECT_EQ(numbers(log[size_t(bound)])[1], depth) << i << ": the marks' depth-stencil target stays bound";
    const int state = last_before(depth_states, projection);
    ASSERT_GE(state, 0) << i;
    EXPECT_EQ(numbers(log[size_t(state)])[0], slice) << i;
    EXPECT_EQ(numbers(log[size_t(state)])[1], 1.0) << i;
  }
}

TEST_F(shadow_frame, quality_0_fits_no_map_clears_the_mask_white_and_keeps_both_switches_on) {
  set_quality(0);
  gfx->clear_log();
  frame();
  EXPECT_EQ(rl_shadow_last_frame().count, 0);
  const std::vector<std::string> log = gfx->log_text();
  const rl_render_target& mask = scene_renderer->targets[RL_TARGET_SCREEN_SHADOW_MASK];
  // The mask is bound and cleared to white (colour and stencil).
  int bound = -1;
  for (int i : lines(log, "set_render_targets " + std::to_string(mask.colour_view.view) + " ")) {
    bound = i;
    break;
  }
  ASSERT_GE(bound, 0);
  const std::vector<int> clears = lines(log, "clear ");
  int first_clear = -1;
  for (int i : clears)
    if (i > bound && first_clear < 0) first_clear = i;
  ASSERT_GE(first_clear, 0);
  EXPECT_EQ(log[size_t(first_clear)].rfind("clear 1 1 1 1 5", 0), 0u) << log[size_t(first_clear)];
  // The materials' shared inputs read the mask: boolean 5 on, boolean 3 off.
  EXPECT_FALSE(lines(log, "set_ps_bool_constants 5 1 1").empty());

  rl_shadow_params record;
  rl_shadow_passes passes;
  shadow_pass_render(scene_renderer, renderer, rl_camera_render(), scene->sun_light, passes,
                     scene_renderer->shadow_list, record);
  EXPECT_EQ(record.shadow_switch, 1);
  EXPECT_EQ(record.screen_mask_switch, 1);
  EXPECT_EQ(record.split, 60.0f);
  EXPECT_EQ(record.scale, 0.8f);
}

TEST_F(shadow_frame, the_map_side_follows_the_quality) {
  const struct {
    int32_t quality;
    uint32_t side;
  } cases[] = {{1, 512}, {2, 1024}, {3, 2048}};
  for (const auto& c : cases) {
    set_quality(c.quality);
    gfx->clear_log();
    frame();
    uint32_t w = 0, h = 0, levels = 0;
    rl_texture_get_size(rl_render_target_texture(&scene_renderer->targets[RL_TARGET_SHADOW_MAP]), &w, &h, &levels);
    EXPECT_EQ(w, c.side);
    EXPECT_EQ(h, c.side);
    const std::string side = std::to_string(c.side);
    EXPECT_EQ(lines(gfx->log_text(), "set_viewport 0 0 " + side + " " + side).size(), 5u) << c.quality;
  }
}

TEST_F(shadow_frame, the_drop_shadow_switch_takes_effect_the_next_frame) {
  ASSERT_TRUE(console_execute("Rl_drop_shadow_enabled 0"));
  EXPECT_FALSE(rl_shadow_system::m_drop_shadow_enabled);
  frame();
  ASSERT_EQ(rl_shadow_last_frame().count, 4);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(rl_shadow_last_frame().maps[i].blend_variant, 2);
  ASSERT_TRUE(console_execute("Rl_drop_shadow_enabled"));  // toggles it back on
  EXPECT_TRUE(rl_shadow_system::m_drop_shadow_enabled);
  frame();
  ASSERT_EQ(rl_shadow_last_frame().count, 5);
  EXPECT_EQ(rl_shadow_last_frame().maps[4].blend_variant, 3);
  // Without a camera light there is no drop shadow either.
  tod_camera_light().live = false;
  frame();
  EXPECT_EQ(rl_shadow_last_frame().count, 4);
}

TEST_F(shadow_frame, a_main_light_override_is_fitted_instead_of_the_sun) {
  rl_light lamp;
  lamp.light_type = RL_LIGHT_DIRECTIONAL;
  lamp.direction[0] = 0.6f;
  lamp.direction[1] = -0.8f;
  scene->main_light_override = &lamp;
  frame();
  scene->main_light_override = nullptr;
  ASSERT_EQ(rl_shadow_last_frame().count, 5);
  for (int i = 0; i < 4; ++i) {
    const vector3& toward = rl_shadow_last_frame().maps[i].toward;
    EXPECT_NEAR(toward.x, -0.6f, 1e-6f) << i;
    EXPECT_NEAR(toward.y, 0.8f, 1e-6f) << i;
  }
}

TEST_F(shadow_frame, the_stabilize_command_flips_its_switch_and_both_commands_explain_themselves) {
  const bool was = rl_shadow_system::m_shadow_map_uniform_stabilize;
  ASSERT_TRUE(console_execute("Rl_shadow_map_stabilize"));
  EXPECT_NE(rl_shadow_system::m_shadow_map_uniform_stabilize, was);
  ASSERT_TRUE(console_execute("Rl_shadow_map_stabilize off"));
  EXPECT_FALSE(rl_shadow_system::m_shadow_map_uniform_stabilize);
  ASSERT_TRUE(console_execute("help Rl_drop_shadow_enabled"));
  EXPECT_NE(std::string(thread_scratch_text()).find("rl_shadow_system::m_drop_shadow_enabled"), std::string::npos);
}

// ---- casters from the visibility manager's shadow views ----

void place(rl_mesh_instance* instance, const vector3& at) {
  matrix43 t;
  t.position = at;
  instance->set_transform(t);
  rl_mesh_instance_refresh_bounds(instance);
  rl_scene_entity_moved(instance);
}

// Records the shadow map it was drawn into (the map's slot, from the frame's notes) when the
// scene renderer is in its shadow step.
struct map_probe final : rl_renderable_instance {
  const rl_scene_renderer* r;
  std::vector<int32_t> maps;
  map_probe(const rl_scene_renderer* renderer, const vector3& at) : r(renderer) {
    set_position(at);
    bounding_volume bounds;
    bbox_to_bounding_volume({-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}, bounds);
    set_local_bounds(bounds);
    rl_scene_entity_moved(this);
  }
  void draw(rl_draw_context*, const rl_view*, uint32_t) override {
    const rl_shadow_frame_notes& notes = rl_shadow_last_frame();
    if (r->trace_count > 0 && r->trace[r->trace_count - 1] == RL_FRAME_SHADOWS && notes.count > 0)
      maps.push_back(notes.maps[notes.count - 1].slot);
  }
  void draw_default(rl_draw_context*, const rl_view*, uint32_t, uint32_t) override {}
  void release() override { delete this; }
};

struct shadow_casters : shadow_frame {
  rl_light lamp;
  void SetUp() override {
    shadow_frame::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(demo_scene_create()) << thread_scratch_text();
    // A high light from behind the camera: the casters' volumes reach up and back from their
    // slices, never ahead of them.
    lamp.light_type = RL_LIGHT_DIRECTIONAL;
    lamp.direction[0] = 0.3f;
    lamp.direction[1] = -0.9f;
    lamp.direction[2] = 0.3f;
    scene->main_light_override = &lamp;
    // Every demo instance out of every view: far below the camera.
    for (int i = 0; i < demo_scene_instance_count(); ++i) place(demo_scene_instance(i), {0.0f, -500.0f, 0.0f});
  }
  void TearDown() override {
    scene->main_light_override = nullptr;
    demo_scene_release();
    shadow_frame::TearDown();
  }
  uint32_t pass_bit(int32_t index) const { return index < 32 ? 1u << index : 0u; }
};

TEST_F(shadow_casters, a_caster_is_drawn_into_the_maps_whose_volume_holds_it_through_the_batched_pass) {
  // A caster volume is the view pyramid up to its slice's far end, swept toward the light: the
  // near box (4 m ahead) lies in the three cascades' volumes, the far box (45 m ahead) only in the
  // third's. Renderable instances lack the far map's flag bit 10, so that map has no casters here.
  rl_mesh_instance* near_box = demo_scene_instance(1);
  rl_mesh_instance* far_box = demo_scene_instance(3);
  place(near_box, {0.0f, 1.0f, 4.0f});
  place(far_box, {0.0f, 1.0f, 45.0f});
  ASSERT_NE(near_box->flags & RL_ENTITY_BATCHABLE, 0);
  frame();

  // The pass indices come from the manager's shadow views: four consecutive, then the drop shadow.
  const rl_visibility_manager* m = rl_visibility_manager_of(scene);
  const rl_shadow_passes passes = shadow_passes_of(m);
  ASSERT_NE(passes.first, RL_VIEW_ABSENT);
  ASSERT_NE(passes.drop, RL_VIEW_ABSENT);
  EXPECT_EQ(passes.drop, passes.first + 4);
  EXPECT_EQ(m->shadow_views, 0x1Fu << passes.first);
  EXPECT_EQ(near_box->layer_mask & m->shadow_views, 0x17u << passes.first);
  EXPECT_EQ(far_box->layer_mask & m->shadow_views, 0x04u << passes.first);

  // Each map draws, through the batched pass, exactly the instances its view marked.
  const rl_shadow_frame_notes& notes = rl_shadow_last_frame();
  ASSERT_EQ(notes.count, 5);
  const uint32_t want[5] = {1, 1, 2, 0, 1};  // cascades 0, 1, 2, the far map, the drop shadow
  for (int i = 0; i < 5; ++i) EXPECT_EQ(notes.maps[i].batched_casters, want[i]) << "map " << i;

  // In the device's calls the casters' draws lie between a map's viewport and its projection;
  // the far map draws none.
  const std::vector<std::string> log = gfx->log_text();
  const std::vector<int> maps = lines(log, "set_viewport 0 0 1024 1024");
  ASSERT_EQ(maps.size(), 5u);
  const auto indexed_between = [&](int from, int to) {
    int n = 0;
    for (int i = from; i < to; ++i) n += log[size_t(i)].rfind("draw_indexed", 0) == 0;
    return n;
  };
  EXPECT_GE(indexed_between(maps[0], maps[1]), 1);
  EXPECT_EQ(indexed_between(maps[3], maps[4]), 0);

  // Moved into the first cascade's slice, the far box is drawn into its map the next frame.
  place(far_box, {1.5f, 1.0f, 3.0f});
  frame();
  EXPECT_EQ(rl_shadow_last_frame().maps[0].batched_casters, 2u);
}

TEST_F(shadow_casters, an_unbatchable_caster_is_drawn_as_an_extra_into_the_maps_that_see_it) {
  auto* probe = new map_probe(scene_renderer, {0.0f, 1.0f, 45.0f});
  frame();
  const rl_shadow_passes passes = shadow_passes_of(rl_visibility_manager_of(scene));
  EXPECT_EQ(probe->layer_mask & pass_bit(passes.first), 0u);
  EXPECT_EQ(probe->maps, std::vector<int32_t>{2}) << "only the third cascade's volume holds it";
  probe->maps.clear();
  probe->set_position({0.0f, 1.0f, 4.0f});
  rl_scene_entity_moved(probe);
  frame();
  EXPECT_EQ(probe->maps, (std::vector<int32_t>{0, 1, 2, RL_SHADOW_SLOT_DROP}));
  probe->release();
}

TEST_F(shadow_casters, without_the_drop_shadow_the_manager_has_no_drop_view_and_its_casters_stay_unmarked) {
  rl_mesh_instance* near_box = demo_scene_instance(1);
  place(near_box, {0.0f, 1.0f, 4.0f});
  rl_shadow_system::m_drop_shadow_enabled = false;
  frame();
  const rl_shadow_passes passes = shadow_passes_of(rl_visibility_manager_of(scene));
  EXPECT_NE(passes.first, RL_VIEW_ABSENT);
  EXPECT_EQ(passes.drop, RL_VIEW_ABSENT);
  EXPECT_EQ(rl_shadow_last_frame().count, 4);
  EXPECT_EQ(rl_shadow_last_frame().maps[0].batched_casters, 1u);
}

}  // namespace
