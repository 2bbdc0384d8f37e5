// The compositors on the null device with the shipped shaders loaded: target sizes and device
// reset, the HDR compositor's choices per switch setting (a trace of its passes), the post
// effects' parameters and the Direct3D 9 rule, and the outline compositor's idle frames.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "base/cfile.h"
#include "base/frame_timer.h"
#include "base/message.h"
#include "render/core/rl_shader_library.h"
#include "render/core/rl_state_manager.h"
#include "render/post/compositor.h"
#include "render/post/hdr_compositor.h"
#include "render/post/outline_compositor.h"
#include "render/post/post_effects.h"
#include "render/resources/material.h"
#include "tests/build_paths.h"
#include "tests/render/render_fixture.h"

namespace {

// One compositor pass as the observer reports it: the shader and technique indices it drew with
// and the size it drew at. The tests compare these indices with the ones the compositors and
// effects store.
struct pass_record {
  int32_t shader;
  int32_t technique;
  uint32_t width, height;
};
// Global because the observer is a plain function with no context argument. It keeps draw order,
// so back() is the last pass drawn; tests clear it just before the part they check.
std::vector<pass_record> g_passes;
void record_pass(int32_t shader, int32_t technique, uint32_t width, uint32_t height) {
  g_passes.push_back({shader, technique, width, height});
}

// The shader pool's memory is a member, so it outlives TearDown, which detaches the pool from it
// before the fixture is destroyed.
struct post_null : render_test::renderer_fixture {
  std::unique_ptr<uint8_t[]> pool_block{new uint8_t[RL_SHADER_BASE_POOL_SIZE]};
  rl_shader_library* library = nullptr;
  rl_compositor* post = nullptr;

  void SetUp() override {
    renderer_fixture::SetUp();
    renderer.shader_base_pool.attach(pool_block.get(), RL_SHADER_BASE_POOL_SIZE, "shader base mempool", 1, 8);
    cf_init(build_paths::data_dir().c_str());
    library = rl_shader_library::create();
    ASSERT_TRUE(library->load()) << thread_scratch_text();
    ASSERT_GE(rl_shader_find("rl_hdr"), 0) << "build the content first";
    post = rl_compositor::create();
    ASSERT_TRUE(rl_compositor_init(post, &renderer, 1280, 720));
    renderer.frame_count = 1;
    // The observer goes in after the compositor is set up, on an empty list, so a test starts with
    // no passes from the setup.
    g_passes.clear();
    rl_post_set_pass_observer(record_pass);
  }
  // GoogleTest runs this even when an assertion in SetUp failed, so post and library may still be
  // null. The order is the reverse of SetUp: compositor, library, file system, pool, then the base
  // fixture.
  void TearDown() override {
    rl_post_set_pass_observer(nullptr);
    if (post) post->release();
    if (library) library->release();
    cf_shutdown();
    renderer.shader_base_pool.attach(nullptr, 0, "shader base mempool", 1, 8);
    renderer_fixture::TearDown();
  }

  std::vector<pass_record> passes_of(int32_t shader) const {
    std::vector<pass_record> out;
    for (const pass_record& p : g_passes)
      if (p.shader == shader) out.push_back(p);
    return out;
  }
};

// Adds an HDR compositor with a scene and a destination target. A test calls make() itself, since
// the switches are fixed when the compositor is initialised; the settings can still change between
// frames.
struct hdr_null : post_null {
  rl_hdr_compositor* hdr = nullptr;
  rl_post_target scene, destination;
  hdr_settings settings;

  void make(const rl_hdr_switches& switches) {
    hdr = rl_hdr_compositor::create();
    ASSERT_TRUE(rl_hdr_compositor_init(&renderer, hdr, 1280, 720, switches, 1)) << thread_scratch_text();
    ASSERT_TRUE(rl_post_target_create(&scene, 1280, 720, RL_HDR_COLOR_FORMAT));
    ASSERT_TRUE(rl_post_target_create(&destination, 1280, 720, 8));
    hdr_settings_defaults(settings);
    // Drops any passes drawn during creation, so the trace starts with the first frame.
    g_passes.clear();
  }
  // A test that released its compositor must have set hdr to null. The targets are released
  // without a check, so this also runs on targets never created or already released by the test.
  void TearDown() override {
    if (hdr) hdr->release();
    rl_post_target_release(&scene);
    rl_post_target_release(&destination);
    post_null::TearDown();
  }
  // Renders one frame, then advances the frame number, without which the next call would count as
  // the same frame and skip its luminance measurement. For the shafts the scene texture stands in
  // as the mask, since only the choice of passes and targets is checked here, not pixels.
  void frame(bool shafts) {
    rl_hdr_frame_inputs in;
    in.scene_color = scene.texture;
    in.destination = &destination;
    if (shafts) in.light_shaft_mask = scene.texture;
    rl_hdr_compositor_render(hdr, post, in, settings);
    ++renderer.frame_count;
  }
  // The names of the "rl_hdr" techniques drawn, in order.
  std::vector<std::string> hdr_trace() const {
    std::vector<std::string> out;
    for (const pass_record& p : passes_of(hdr->shader)) {
      for (int32_t t = 0; t < RL_HDR_TECHNIQUES; ++t) {
        if (hdr->techniques[t] == p.technique) {
          out.push_back(RL_HDR_TECHNIQUE_NAMES[t]);
          // One pass gives at most one name, even if two entries of the technique table hold the
          // same index. A pass whose technique is not in the table is left out of the trace.
          break;
        }
      }
    }
    return out;
  }
  static bool has(const std::vector<std::string>& trace, const char* name) {
    for (const std::string& s : trace)
      if (s == name) return true;
    return false;
  }
  // The texture left in a sampler slot of the device's pending state. Read after a frame, it shows
  // what the last pass to set that slot bound there.
  gfx_object bound(uint32_t slot) const { return device->data().pending.textures[slot].texture; }
};

TEST_F(hdr_null, targets_follow_the_scene_size_and_a_device_reset) {
  make({});
  for (int32_t k = 0; k < RL_HDR_LEVELS; ++k) {
    // The two arrays run in opposite directions: bloom[0] is the largest target, while level_size
    // starts with the smallest level.
    EXPECT_EQ(hdr->bloom[k][0].width, hdr->level_size[RL_HDR_LEVELS - 1 - k][0]);
    EXPECT_NE(hdr->bloom[k][1].texture.texture, 0u);
  }
  EXPECT_EQ(hdr->bloom[4][0].width, 20u);
  EXPECT_EQ(hdr->bloom[4][0].height, 12u);
  EXPECT_EQ(hdr->source_downsampled.width, 320u);
  // One pair of adapted luminance targets per graphics processor; make() asks for one processor.
  EXPECT_EQ(hdr->adapted_count, 2);
  rl_outline_compositor* outline = rl_outline_compositor::create();
  ASSERT_EQ(rl_outline_compositor_init(outline, 1280, 720, -1), 0) << thread_scratch_text();
  EXPECT_EQ(outline->mask.width, 320u);
  EXPECT_EQ(outline->mask.height, 180u);

  // The reset road: release, then re-create at 640 x 360.
  rl_hdr_compositor_release_targets(hdr);
  rl_outline_compositor_release_targets(outline);
  EXPECT_EQ(hdr->bloom[0][0].texture.texture, 0u);
  ASSERT_TRUE(rl_hdr_compositor_resize(hdr, 640, 360));
  ASSERT_TRUE(rl_outline_compositor_resize(outline, 640, 360));
  // The first level is a quarter of the screen, 640 x 360 giving 160 x 90, and each further level
  // halves it, rounding up: 45 becomes 23 and 23 becomes 12.
  const uint32_t expected[RL_HDR_LEVELS][2] = {{160, 90}, {80, 45}, {40, 23}, {20, 12}, {10, 6}};
  for (int32_t k = 0; k < RL_HDR_LEVELS; ++k) {
    for (const rl_post_target& t : hdr->bloom[k]) {
      EXPECT_EQ(t.width, expected[k][0]) << k;
      EXPECT_EQ(t.height, expected[k][1]) << k;
      EXPECT_NE(t.texture.texture, 0u);
    }
  }
  EXPECT_EQ(hdr->light_shafts.width, 160u);
  EXPECT_EQ(hdr->light_shafts_bloom.height, 90u);
  EXPECT_EQ(outline->mask.width, 160u);
  EXPECT_EQ(outline->mask.height, 90u);
  EXPECT_NE(outline->mask_depth.view, 0u);
  rl_outline_compositor_shutdown(outline);
  outline->release();
}

TEST_F(hdr_null, the_composite_and_the_work_follow_the_switches) {
  // One switch setting with the composite it must end in and the work it must cause. With HDR off,
  // the bloom switch does not matter: no luminance is measured and no bright pass runs. Shafts
  // need a composite that reads bloom even when bloom is off, as in the fifth row, because their
  // light arrives through the bloom input; the bright pass still stays out.
  struct row {
    bool hdr, bloom, shafts, tonemapped_bloom;
    const char* composite;
    bool luminance, bright_pass;
  };
  const row rows[] = {
      {false, true, false, true, "composite_no_tonemapping", false, false},
      {true, false, false, true, "composite_tonemapping_no_bloom", true, false},
      {true, true, false, true, "composite_tonemapped_bloom", true, true},
      {true, true, false, false, "composite_bloom_after_tonemapping", true, true},
      {true, false, true, true, "composite_tonemapped_bloom", true, false},
      {true, true, true, false, "composite_bloom_after_tonemapping", true, true},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.composite);
    rl_hdr_switches switches;
    switches.bloom = r.bloom;
    make(switches);
    settings.hdr_enabled = r.hdr;
    settings.tonemapped_bloom_composite = r.tonemapped_bloom;
    frame(r.shafts);
    const std::vector<std::string> trace = hdr_trace();
    ASSERT_FALSE(trace.empty());
    EXPECT_EQ(trace.back(), r.composite);
    EXPECT_EQ(has(trace, "compute_luminance_stage_0"), r.luminance);
    EXPECT_EQ(has(trace, "compute_luminance_adaptive"), r.luminance);
    EXPECT_EQ(has(trace, "brightpass_filter_alternate2"), r.bright_pass);
    EXPECT_EQ(has(trace, "light_shafts_mask"), r.shafts);
    EXPECT_EQ(g_passes.back().width, 1280u);
    // The composite's bloom input: the shafts' target when they ran, else the bloom pair's.
    const rl_post_target& final_bloom =
        !r.hdr ? hdr->bloom[0][0] : (r.shafts ? hdr->light_shafts_bloom : hdr->bloom[0][1]);
    EXPECT_EQ(bound(uint32_t(hdr->samplers[RL_HDR_S_BLOOM_0])), final_bloom.texture.texture);
    // Each row builds its own compositor and targets, so they are released here. The null pointer
    // keeps TearDown from releasing the last compositor twice.
    hdr->release();
    hdr = nullptr;
    rl_post_target_release(&scene);
    rl_post_target_release(&destination);
  }
}

TEST_F(hdr_null, the_first_measurement_adapts_at_once_and_the_pairs_alternate) {
  make({});
  frame(false);
  EXPECT_EQ(hdr->last_adapt_time, RL_HDR_FIRST_ADAPT_TIME);
  EXPECT_EQ(hdr->last_adapted, 1);
  g_passes.clear();
  frame(false);
  // From the second measurement on, the adaptation time is the configured rate times the frame's
  // time step, no longer the fixed first value.
  EXPECT_FLOAT_EQ(hdr->last_adapt_time, settings.luminance_conversion.w * frame_time_step());
  EXPECT_EQ(hdr->last_adapted, 0);
  // One measurement per frame: the first call of a frame measures, a second one draws nothing.
  const rl_color_correction none;
  // frame() has already advanced the frame number, so the first direct call below belongs to a new
  // frame and measures; the second finds the same number and returns without drawing.
  const size_t before = g_passes.size();
  rl_hdr_compositor_prepare_luminance(hdr, post, nullptr, nullptr, scene.texture, settings, none);
  EXPECT_GT(g_passes.size(), before);
  const size_t after = g_passes.size();
  rl_hdr_compositor_prepare_luminance(hdr, post, nullptr, nullptr, scene.texture, settings, none);
  EXPECT_EQ(g_passes.size(), after);
}

TEST_F(hdr_null, two_graphics_processors_use_their_own_adapted_pairs) {
  // Set up by hand because make() always passes a processor count of 1.
  hdr = rl_hdr_compositor::create();
  ASSERT_TRUE(rl_hdr_compositor_init(&renderer, hdr, 1280, 720, {}, 2));
  ASSERT_TRUE(rl_post_target_create(&scene, 1280, 720, RL_HDR_COLOR_FORMAT));
  ASSERT_TRUE(rl_post_target_create(&destination, 1280, 720, 8));
  hdr_settings_defaults(settings);
  EXPECT_EQ(hdr->adapted_count, 4);
  renderer.frame_count = 2;  // even: targets 0-1
  frame(false);
  EXPECT_EQ(bound(uint32_t(hdr->samplers[RL_HDR_S_LUM_ADAPT])), hdr->adapted[0].texture.texture);
  frame(false);  // odd: targets 2-3, the index flipped again
  // The parity of the frame number picks the pair and the flipping index the target within it:
  // frame 2 gives 0 + 0 = 0, frame 3 gives 2 + 1 = 3.
  EXPECT_EQ(bound(uint32_t(hdr->samplers[RL_HDR_S_LUM_ADAPT])), hdr->adapted[3].texture.texture);
}

struct post_null_d3d9 : post_null {
  gfx_null_config profile() override { return gfx_null_d3d9_profile(); }
};

TEST_F(post_null, ambient_occlusion_parameters_follow_the_camera) {
  rl_ssao ssao;
  ASSERT_TRUE(rl_ssao_init(&ssao, 1234));
  rl_post_target target, partner;
  ASSERT_TRUE(rl_post_target_create(&target, 640, 360, 22));
  ASSERT_TRUE(rl_post_target_create(&partner, 640, 360, 22));
  rl_post_camera camera;
  camera.fov_vertical = 60.0f;
  camera.near_distance = 0.5f;
  camera.far_distance = 500.0f;
  rl_ssao_render(camera, &ssao, post, &target, &partner, target.texture);
  // These two match the constants of ssao_reference in the capture test: the occlusion scale 1.25,
  // and 1.5 / (1 - sin 0.52359), which comes to 3.0.
  EXPECT_FLOAT_EQ(ssao.values[4][0], 1.25f);
  EXPECT_NEAR(ssao.values[4][1], 3.0f, 0.001f);
  // The focal length for half of the 60 degree vertical angle, about 1.732. The horizontal value
  // is scaled by height over width, 1.732 * 360 / 640 = 0.974, and the inverse is about 0.577.
  const float f = 1.0f / std::tan(30.0f * 0.017453f);
  EXPECT_NEAR(ssao.values[2][1], f, 1e-5f);
  EXPECT_NEAR(ssao.values[2][0], f * 360.0f / 640.0f, 1e-5f);
  EXPECT_NEAR(ssao.values[2][3], 1.0f / f, 1e-5f);
  EXPECT_FLOAT_EQ(ssao.values[6][0], 250.0f);
  // The occlusion pass, then the blur through the partner.
  ASSERT_EQ(passes_of(ssao.shader).size(), 1u);
  EXPECT_EQ(passes_of(post->blur_shader).size(), 2u);
  rl_ssao_release(&ssao);
  rl_post_target_release(&target);
  rl_post_target_release(&partner);
}

TEST_F(post_null_d3d9, no_ambient_occlusion_without_the_direct3d_10_features) {
  rl_ssao ssao;
  EXPECT_FALSE(rl_ssao_init(&ssao, 1));
  rl_post_target target;
  ASSERT_TRUE(rl_post_target_create(&target, 64, 64, 22));
  // Rendering with an effect whose initialisation failed must be harmless: it returns before any
  // pass, so the one target can fill every argument.
  rl_ssao_render({}, &ssao, post, &target, &target, target.texture);
  EXPECT_TRUE(g_passes.empty());
  rl_post_target_release(&target);
}

TEST_F(post_null, depth_of_field_distortion_and_motion_blur_draw_one_pass_each) {
  rl_depth_of_field dof;
  rl_distortion distortion;
  rl_motion_blur blur;
  rl_depth_of_field_init(&dof, 1280, 720);
  rl_distortion_init(&distortion);
  rl_motion_blur_init(&blur);
  EXPECT_GE(distortion.diffraction_technique, 1);
  EXPECT_GE(blur.radial, 1);
  rl_post_target target;
  ASSERT_TRUE(rl_post_target_create(&target, 1280, 720, 22));
  rl_post_camera camera;
  // With camera-based motion off and a radial position given, the motion blur takes its radial
  // technique. Likewise the final true passed to the distortion selects the diffraction technique.
  camera.motion_camera_based = false;
  camera.radial_position[0] = 640.0f;
  camera.radial_position[1] = 180.0f;
  rl_depth_of_field_render(camera, &dof, post, target.texture, target.texture, target.texture, &target);
  rl_distortion_render(&distortion, post, camera, target.texture, target.texture, target.texture, &target, true);
  rl_motion_blur_render(&blur, post, camera, target.texture, target.texture, &target);
  ASSERT_EQ(g_passes.size(), 3u);
  EXPECT_EQ(g_passes[0].shader, dof.shader);
  EXPECT_EQ(g_passes[1].technique, distortion.diffraction_technique);
  EXPECT_EQ(g_passes[2].technique, blur.radial);
  rl_post_target_release(&target);
}

TEST_F(post_null, outlines_with_every_layer_off_draw_nothing) {
  rl_outline_compositor* outline = rl_outline_compositor::create();
  ASSERT_EQ(rl_outline_compositor_init(outline, 1280, 720, -1), 0) << thread_scratch_text();
  for (int32_t i = 0; i < RL_OUTLINE_LAYERS; ++i) EXPECT_GE(outline->material_handles[i], 0) << i;
  rl_post_target edge;
  ASSERT_TRUE(rl_post_target_create(&edge, 320, 180, 8));
  int calls = 0;
  rl_outline_layer_source layers;
  layers.context = &calls;
  // The callback is a plain function pointer, so the lambda cannot capture and the counter travels
  // through the context.
  layers.draw = [](void* context, int32_t, uint32_t) { ++*static_cast<int*>(context); };
  rl_outline_settings settings;
  // Forgets the clears logged during creation, so the check below sees only those of the idle
  // frame, which must not even clear the mask.
  gfx->clear_log();
  rl_outline_compositor_render_mask(outline, settings, post, nullptr, nullptr, &edge, layers);
  rl_outline_compositor_composite(outline, post, edge.view, 1280, 720, settings, edge.texture);
  EXPECT_TRUE(g_passes.empty());
  EXPECT_EQ(calls, 0);
  EXPECT_TRUE(gfx->log_text(gfx_op::clear).empty());

  // One active layer costs one callback, one edge pass and one composite pass. The layer's own
  // drawing is not a compositor pass, so it shows in the counter and not in g_passes.
  settings.layer_mode[2] = 1;
  rl_outline_compositor_render_mask(outline, settings, post, nullptr, nullptr, &edge, layers);
  rl_outline_compositor_composite(outline, post, edge.view, 1280, 720, settings, edge.texture);
  EXPECT_EQ(calls, 1);
  ASSERT_EQ(g_passes.size(), 2u);
  EXPECT_EQ(g_passes[0].shader, outline->edge_shader);
  EXPECT_EQ(g_passes[1].shader, outline->composite_shader);
  // The mask forces a layer material while the callback draws. It must be back to -1 afterwards,
  // or later draws would still use the outline's material.
  EXPECT_EQ(rl_material_forced_handle(), -1);
  rl_post_target_release(&edge);
  rl_outline_compositor_shutdown(outline);
  outline->release();
}

}  // namespace
