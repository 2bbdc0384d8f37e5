#pragma once
// The render world over the null device: the factory start-up with the shipped shaders, the scene
// with its quadtrees and scene renderer, the main camera looking down +z from the origin; the
// call log on. Probe instances record the order they are drawn in.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/cfile.h"
#include "base/message.h"
#include "platform/gfx/gfx_null_device.h"
#include "render/assets/time_of_day.h"
#include "render/core/camera.h"
#include "render/core/rl_device_choice.h"
#include "render/core/rl_renderer.h"
#include "render/core/rl_state_manager.h"
#include "render/device/rl_gfx_device.h"
#include "render/resources/renderable_instance.h"
#include "render/scene/game_camera.h"
#include "render/scene/render_world.h"
#include "render/scene/scene.h"
#include "render/scene/scene_renderer.h"
#include "tests/build_paths.h"

namespace render_test {

// Draws nothing; appends its id to the shared order when a list or the batched stand-in draws it.
struct probe final : rl_renderable_instance {
  std::vector<int>* order = nullptr;
  int id = 0;
  probe(std::vector<int>* drawn, int number, const vector3& at) : order(drawn), id(number) {
    set_position(at);
    bounding_volume bounds;
    bbox_to_bounding_volume({-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}, bounds);
    set_local_bounds(bounds);
    rl_scene_entity_moved(this);
  }
  void draw(rl_draw_context*, const rl_view*, uint32_t) override { order->push_back(id); }
  void draw_default(rl_draw_context*, const rl_view*, uint32_t, uint32_t) override { order->push_back(id); }
  void release() override { delete this; }
};

struct render_world_fixture : testing::Test {
  gfx_null_device* gfx = nullptr;
  rl_device* device = nullptr;
  rl_renderer* renderer = nullptr;
  rl_scene* scene = nullptr;
  rl_scene_renderer* scene_renderer = nullptr;
  std::vector<int> drawn;
  std::vector<probe*> probes;

  void SetUp() override {
    cf_init(build_paths::data_dir().c_str());
    rl_device_choice& choice = rl_device_choice_get();
    choice = rl_device_choice{};
    choice.null_device = true;
    ASSERT_TRUE(render_world_init(rl_display_settings{})) << thread_scratch_text();
    renderer = rl_renderer::instance();
    device = renderer->main_device;
    gfx = static_cast<gfx_null_device*>(static_cast<rl_gfx_device*>(device)->gfx());
    scene = render_world_scene();
    scene_renderer = rl_scene_renderer_of(scene);
    ASSERT_NE(scene_renderer, nullptr) << thread_scratch_text();
    rl_state_set_screen_size(device->width(), device->height());
    game_camera() = game_camera_record{};
    game_camera().far_distance = 200.0f;
    tod_camera() = tod_camera_view{};  // a case before may have published the demo camera
    render_world_reset_requests();
    gfx->set_logging(true);
    gfx->clear_log();
  }

  void TearDown() override {
    for (probe* p : probes) p->release();
    render_world_shutdown();
    cf_shutdown();
  }

  probe* add_probe(int id, const vector3& at) {
    probes.push_back(new probe(&drawn, id, at));
    return probes.back();
  }

  // Every switch off and shadow quality 0, the targets made again.
  void switches_off() {
    rl_scene_renderer_settings settings;
    settings.shadow_quality = 0;
    settings.multisample_level = 0;
    for (bool& s : settings.switches) s = false;
    rl_scene_renderer_release_targets(scene_renderer);
    rl_scene_renderer_set_settings(scene_renderer, settings);
    rl_scene_renderer_create_targets(scene_renderer);
  }

  // One frame as the game runs it: the hand-off's update, then the render thread's draw.
  void frame() {
    render_world_update();
    gameplay_render(true);
  }

  std::vector<std::string> steps() const {
    std::vector<std::string> out;
    for (int i = 0; i < scene_renderer->trace_count; ++i) out.push_back(rl_frame_step_name(scene_renderer->trace[i]));
    return out;
  }
};

}  // namespace render_test
