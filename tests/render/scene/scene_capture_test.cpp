// The demo scene drawn through the render world and the scene renderer on GL in a virtual X
// server: the fog-colour clear where nothing stands, the ground and the boxes lit by the sun from
// above with their tints, at the pixels where the camera projects them. The back buffer holds
// sRGB: the expected colours are the shader's linear values encoded.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <string>

#include "base/cfile.h"
#include "base/message.h"
#include "camera/demo_camera.h"
#include "platform/gfx/gl/gl_device.h"
#include "render/core/camera.h"
#include "render/core/rl_device_choice.h"
#include "render/core/rl_renderer.h"
#include "render/core/rl_state_manager.h"
#include "render/device/rl_gfx_device.h"
#include "render/resources/light.h"
#include "render/resources/mesh_instance.h"
#include "render/scene/game_camera.h"
#include "render/scene/render_world.h"
#include "render/scene/scene.h"
#include "tests/render/gl_render_world.h"
#include "tools/png_image.h"
#include "world/level/demo_scene.h"

namespace {

int srgb_byte(float linear) {
  float c = std::fmin(std::fmax(linear, 0.0f), 1.0f);
  float s = c <= 0.0031308f ? c * 12.92f : 1.055f * std::pow(c, 1.0f / 2.4f) - 0.055f;
  return int(std::lround(s * 255.0f));
}

struct pixel {
  int r, g, b;
};

pixel at(const gfx_image& image, const vector3& point) {
  float x, y, depth;
  if (!rl_project_to_screen(point, false, &x, &y, &depth)) return {-1, -1, -1};
  const size_t i = (size_t(y) * image.width + size_t(x)) * 4;
  return {image.rgba[i], image.rgba[i + 1], image.rgba[i + 2]};
}

void expect_linear(const pixel& p, const float want[3], const char* what) {
  EXPECT_NEAR(p.r, srgb_byte(want[0]), 4) << what;
  EXPECT_NEAR(p.g, srgb_byte(want[1]), 4) << what;
  EXPECT_NEAR(p.b, srgb_byte(want[2]), 4) << what;
}

TEST(scene_capture, the_demo_scene_shows_lit_boxes_over_the_fog_colour_clear) {
  render_test::gl_render_world world;
  if (!world.open()) {
    world.close();
    if (!world.skip_reason.empty()) GTEST_SKIP() << world.skip_reason;
    FAIL() << world.failure;
  }
  rl_renderer* renderer = world.renderer;
  rl_device* device = world.device;
  ASSERT_TRUE(demo_scene_create()) << thread_scratch_text();

  game_camera() = game_camera_record{};
  game_camera_demo_apply();
  render_world_update();
  rl_scene* scene = render_world_scene();
  // A white sun straight above, a fog colour to clear to, no fog in the air.
  auto* sun = static_cast<rl_light*>(scene->sun_light);
  ASSERT_NE(sun, nullptr);
  sun->colour[0] = sun->colour[1] = sun->colour[2] = 1.0f;
  sun->direction[0] = 0.0f;
  sun->direction[1] = -1.0f;
  sun->direction[2] = 0.0f;
  const float fog_colour[3] = {0.3f, 0.45f, 0.7f};
  for (int i = 0; i < 3; ++i) scene->fog[4 + i] = fog_colour[i];
  scene->fog[0] = 0.0f;
  // The composite without tone mapping, bloom or colour correction: the scene colour as the
  // shader lit it.
  scene->hdr.hdr_enabled = false;
  scene->hdr.bloom_amount = 0.0f;
  scene->colour_correction[4] = 0.0f;
  render_world_main_camera()->effects = rl_camera_effects{};  // no depth of field, no motion blur
  rl_begin_frame(renderer);
  gameplay_render(true);
  gfx_image image;
  const rl_color_target output = device->get_default_color_target();
  gfx_device* gfx = static_cast<rl_gfx_device*>(device)->gfx();
  ASSERT_TRUE(gfx_gl_capture(gfx, &output, &image)) << gfx->failure();
  rl_state_set_screen_size(device->width(), device->height());
  ASSERT_TRUE(rl_camera_set(render_world_main_camera()));

  // The shader: tint x (0.2 + sun x lit) plus a highlight of strength 0.1 on faces turned to the
  // sun; a face turned away has the 0.2 ambient only. The top rows show the clear (fog colour).
  auto lit = [](float r, float g, float b, float light) {
    const float highlight = light > 0.0f ? 0.1f : 0.0f;
    return std::array<float, 3>{r * (0.2f + light) + highlight, g * (0.2f + light) + highlight,
                                b * (0.2f + light) + highlight};
  };
  expect_linear(at(image, {-5.0f, 3.0f, 8.0f}), lit(0.85f, 0.2f, 0.15f, 1.0f).data(), "the red box's lit top");
  expect_linear(at(image, {-5.0f, 1.5f, 6.5f}), lit(0.85f, 0.2f, 0.15f, 0.0f).data(), "the red box's side");
  expect_linear(at(image, {1.5f, 5.0f, 14.0f}), lit(0.2f, 0.35f, 0.85f, 1.0f).data(), "the blue box's lit top");
  expect_linear(at(image, {0.0f, 0.0f, 0.0f}), lit(0.45f, 0.55f, 0.35f, 1.0f).data(), "the ground");
  const size_t top = (size_t(4) * image.width + image.width / 2) * 4;
  expect_linear({image.rgba[top], image.rgba[top + 1], image.rgba[top + 2]}, fog_colour, "the clear above the horizon");
  if (HasFailure() || getenv("ZVK_KEEP_CAPTURE"))
    png_write("/tmp/zvk_scene_capture.png", {image.width, image.height, image.rgba});

  demo_scene_release();
  world.close();
}

}  // namespace
