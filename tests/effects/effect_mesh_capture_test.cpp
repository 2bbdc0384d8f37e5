// An effect whose template carries a box mesh, drawn through the render world and the scene
// renderer on GL in a virtual X server over the demo scene: the box shows in its material's tint
// where the effect puts it, and the ground shows again once the effect is hidden.
#include <gtest/gtest.h>

#include <cstdlib>

#include "base/message.h"
#include "camera/demo_camera.h"
#include "effects/vfx/render_preparation.h"
#include "platform/gfx/gl/gl_device.h"
#include "render/core/camera.h"
#include "render/core/rl_state_manager.h"
#include "render/device/rl_gfx_device.h"
#include "render/resources/light.h"
#include "render/resources/mesh_instance.h"
#include "render/scene/game_camera.h"
#include "render/scene/render_world.h"
#include "render/scene/scene.h"
#include "tests/effects/particle_fixture.h"
#include "tests/render/gl_render_world.h"
#include "tools/png_image.h"
#include "world/level/demo_scene.h"

namespace {

struct rgb {
  int r = -1, g = -1, b = -1;
};

class effect_mesh_capture : public particle_test {
 protected:
  void SetUp() override {
    particle_test::SetUp();
    if (!world_.open()) {
      world_.close();
      if (!world_.skip_reason.empty()) GTEST_SKIP() << world_.skip_reason;
      FAIL() << world_.failure;
    }
    ASSERT_TRUE(demo_scene_create()) << thread_scratch_text();
    game_camera() = game_camera_record{};
    game_camera_demo_apply();
    render_world_update();
    rl_scene* scene = render_world_scene();
    // A white sun straight above, a fog colour to clear to, no fog in the air, the composite
    // without tone mapping, bloom or colour correction.
    auto* sun = static_cast<rl_light*>(scene->sun_light);
    ASSERT_NE(sun, nullptr);
    sun->colour[0] = sun->colour[1] = sun->colour[2] = 1.0f;
    sun->direction[0] = 0.0f;
    sun->direction[1] = -1.0f;
    sun->direction[2] = 0.0f;
    const float fog_colour[3] = {0.3f, 0.45f, 0.7f};
    for (int i = 0; i < 3; ++i) scene->fog[4 + i] = fog_colour[i];
    scene->fog[0] = 0.0f;
    scene->hdr.hdr_enabled = false;
    scene->hdr.bloom_amount = 0.0f;
    scene->colour_correction[4] = 0.0f;
    render_world_main_camera()->effects = rl_camera_effects{};
  }
  void TearDown() override {
    particle_test::TearDown();
    if (!world_.up) return;
    demo_scene_release();
    world_.close();
  }

  // One frame; the colour at the point's pixel.
  rgb frame_at(const vector3& point, const char* name) {
    rl_begin_frame(world_.renderer);
    gameplay_render(true);
    gfx_image image;
    const rl_color_target output = world_.device->get_default_color_target();
    gfx_device* gfx = static_cast<rl_gfx_device*>(world_.device)->gfx();
    EXPECT_TRUE(gfx_gl_capture(gfx, &output, &image)) << gfx->failure();
    rl_state_set_screen_size(world_.device->width(), world_.device->height());
    EXPECT_TRUE(rl_camera_set(render_world_main_camera()));
    if (getenv("ZVK_KEEP_CAPTURE"))
      png_write((std::string("/tmp/zvk_effect_mesh_") + name + ".png").c_str(),
                {image.width, image.height, image.rgba});
    float x, y, depth;
    if (!rl_project_to_screen(point, false, &x, &y, &depth)) return {};
    const size_t i = (size_t(y) * image.width + size_t(x)) * 4;
    return {image.rgba[i], image.rgba[i + 1], image.rgba[i + 2]};
  }

  render_test::gl_render_world world_;
};

TEST_F(effect_mesh_capture, a_template_mesh_draws_where_the_effect_stands) {
  effect_desc desc;
  effect_desc_mesh box;
  box.data = effect_mesh_box({-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f});
  effect_desc_material paint;
  paint.shader = "mat_rigid";
  paint.params.push_back({"Tint", {1.0f, 0.0f, 1.0f, 1.0f}});  // magenta
  paint.params.push_back({"Specular_Power", {16.0f, 0.1f, 0.0f, 0.0f}});
  box.materials = {paint};
  box.position.values = {0, 0, 0.5f, 0};  // resting on the ground
  desc.meshes = {box};
  effect_instance* i = make(load(desc));
  ASSERT_NE(i, nullptr) << thread_scratch_text();
  ASSERT_NE(i->meshes.head->instance, nullptr);
  i->position = {0.0f, 0.0f, 0.0f};
  const vector3 face{0.0f, 0.5f, 0.0f};

  i->visible = false;
  effect_instance_prepare_render(i);
  const rgb ground = frame_at(face, "hidden");
  i->visible = true;
  effect_instance_prepare_render(i);
  const rgb shown = frame_at(face, "shown");
  ASSERT_GE(shown.r, 0) << "the box's centre is on the screen";
  EXPECT_GT(shown.r, shown.g + 60) << "the magenta box: red over green";
  EXPECT_GT(shown.b, shown.g + 60) << "and blue over green";
  EXPECT_GT(std::abs(shown.r - ground.r) + std::abs(shown.g - ground.g) + std::abs(shown.b - ground.b), 60)
      << "the box covers the ground";
  i->visible = false;
  effect_instance_prepare_render(i);
  const rgb again = frame_at(face, "hidden_again");
  EXPECT_NEAR(again.g, ground.g, 4) << "hidden with the effect";
  EXPECT_NEAR(again.r, ground.r, 4);
}

}  // namespace
