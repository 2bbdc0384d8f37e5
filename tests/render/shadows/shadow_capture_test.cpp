// Sun shadows drawn through the render world on GL in a virtual X server: the demo scene's boxes on
// their ground plane under a sun from the upper left. With shadows on, the ground where a box's
// shadow falls is clearly darker than the same pixel without shadows, and the lit ground keeps its
// colour. Filter family 0 (hardware comparison) and family 2 (single fetches, which the d3d9
// profile without shadow comparison selects).
#include <gtest/gtest.h>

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
#include "render/scene/game_camera.h"
#include "render/scene/render_world.h"
#include "render/scene/scene.h"
#include "render/scene/scene_renderer.h"
#include "render/shadows/shadow_render.h"
#include "tests/build_paths.h"
#include "tests/render/x_server_once.h"
#include "tools/png_image.h"
#include "world/level/demo_scene.h"

namespace {

// Without shadow comparison in the d3d9 profile, so that switching the profile on selects the
// single fetches.
gfx_device* gl_factory(bool) {
  gfx_gl_options options;
  options.d3d9_shadow_compare = false;
  return gfx_gl_device_create(options).release();
}

struct pixel {
  int r = -1, g = -1, b = -1;
  int sum() const { return r + g + b; }
};

pixel at(const gfx_image& image, const vector3& point) {
  float x, y, depth;
  if (!rl_project_to_screen(point, false, &x, &y, &depth)) return {};
  const size_t i = (size_t(y) * image.width + size_t(x)) * 4;
  return {image.rgba[i], image.rgba[i + 1], image.rgba[i + 2]};
}

void set_quality(rl_scene_renderer* r, int32_t quality) {
  rl_scene_renderer_settings settings = r->settings;
  settings.shadow_quality = quality;
  rl_scene_renderer_release_targets(r);
  rl_scene_renderer_set_settings(r, settings);
  rl_scene_renderer_create_targets(r);
}

// One frame of the demo scene under a sun whose light travels along (1, -1, 0).
bool draw_frame(rl_device* device, gfx_image* image) {
  render_world_update();
  rl_scene* scene = render_world_scene();
  auto* sun = static_cast<rl_light*>(scene->sun_light);
  if (sun == nullptr) return false;
  sun->colour[0] = sun->colour[1] = sun->colour[2] = 1.0f;
  sun->direction[0] = 0.70710678f;
  sun->direction[1] = -0.70710678f;
  sun->direction[2] = 0.0f;
  scene->fog[0] = 0.0f;
  scene->hdr.hdr_enabled = false;
  scene->hdr.bloom_amount = 0.0f;
  scene->colour_correction[4] = 0.0f;
  render_world_main_camera()->effects = rl_camera_effects{};
  rl_begin_frame(rl_renderer::instance());
  gameplay_render(true);
  const rl_color_target output = device->get_default_color_target();
  return gfx_gl_capture(static_cast<rl_gfx_device*>(device)->gfx(), &output, image);
}

// The ground where a box's shadow falls is clearly darker with shadows than without; the lit
// ground keeps its colour.
void expect_shadow_on_the_ground(const gfx_image& plain, const gfx_image& shadowed, int family) {
  // The blue box (5 m tall, x from -1 to 4, z from 11.5 to 16.5) throws its shadow toward +x on
  // the ground; the ground at the origin is in the sun.
  const vector3 in_shadow{6.0f, 0.0f, 12.5f};
  const vector3 in_sun{0.0f, 0.0f, 0.0f};
  const pixel shadow_before = at(plain, in_shadow), shadow_after = at(shadowed, in_shadow);
  const pixel sun_before = at(plain, in_sun), sun_after = at(shadowed, in_sun);
  ASSERT_GE(shadow_before.r, 0) << "the shadowed ground is off the screen";
  ASSERT_GE(sun_before.r, 0) << "the lit ground is off the screen";
  EXPECT_LT(shadow_after.sum(), shadow_before.sum() * 3 / 4)
      << "family " << family << ": " << shadow_before.r << " " << shadow_before.g << " " << shadow_before.b << " -> "
      << shadow_after.r << " " << shadow_after.g << " " << shadow_after.b;
  EXPECT_NEAR(sun_after.r, sun_before.r, 4) << "family " << family;
  EXPECT_NEAR(sun_after.g, sun_before.g, 4) << "family " << family;
  EXPECT_NEAR(sun_after.b, sun_before.b, 4) << "family " << family;
}

void keep(gfx_image image, const std::string& name) {
  for (size_t i = 3; i < image.rgba.size(); i += 4) image.rgba[i] = 255;
  png_write(("/tmp/zvk_shadow_" + name + ".png").c_str(), {image.width, image.height, image.rgba});
}

TEST(shadow_capture, a_box_casts_a_darker_area_on_the_ground_under_filter_families_0_and_2) {
  if (!render_test::x_server_for_process()) GTEST_SKIP() << "no display and no Xvfb";
  const char* previous_driver = getenv("SDL_VIDEODRIVER");
  std::string restore = previous_driver ? previous_driver : "";
  setenv("SDL_VIDEODRIVER", "x11", 1);
  cf_init(build_paths::data_dir().c_str());
  rl_device_choice& choice = rl_device_choice_get();
  choice = rl_device_choice{};
  choice.hardware = gl_factory;
  rl_display_settings settings;
  settings.flags = DISPLAY_FLAG_SAVED_OPTIONS;
  settings.width = 320;
  settings.height = 180;
  settings.quality.multisample = 1;
  ASSERT_TRUE(render_world_init(settings)) << thread_scratch_text();
  rl_device* device = rl_renderer::instance()->main_device;
  if (!device->is_enabled()) {
    render_world_shutdown();
    GTEST_SKIP() << "no GL 3.3 core context";
  }
  gfx_device* gfx = static_cast<rl_gfx_device*>(device)->gfx();
  const bool base_instance = gfx_gl_has_base_instance(gfx);
  ASSERT_TRUE(demo_scene_create()) << thread_scratch_text();
  game_camera() = game_camera_record{};
  game_camera_demo_apply();
  rl_scene_renderer* r = rl_scene_renderer_of(render_world_scene());

  for (int family : {0, 2}) {
    gfx_gl_set_profile(gfx, family == 2, base_instance);
    rl_clb_projector_setup();
    EXPECT_EQ(rl_clb_projector_setup_get().filter_family, family);
    gfx_image plain, shadowed;
    set_quality(r, 0);
    ASSERT_TRUE(draw_frame(device, &plain));
    set_quality(r, 2);
    ASSERT_TRUE(draw_frame(device, &shadowed));
    rl_state_set_screen_size(device->width(), device->height());
    ASSERT_TRUE(rl_camera_set(render_world_main_camera()));
    expect_shadow_on_the_ground(plain, shadowed, family);
    if (HasFailure() || getenv("ZVK_KEEP_CAPTURE")) {
      keep(plain, "plain_" + std::to_string(family));
      keep(shadowed, std::to_string(family));
    }
  }

  gfx_gl_set_profile(gfx, false, base_instance);
  demo_scene_release();
  render_world_shutdown();
  cf_shutdown();
  setenv("SDL_VIDEODRIVER", restore.empty() ? "dummy" : restore.c_str(), 1);
}

}  // namespace
