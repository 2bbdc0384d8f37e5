// The sky drawn in the scene renderer's sky step on GL in a virtual X server, over the demo scene
// with the demo territory's time of day: reproducible images for one seed, stars only at night
// strength and only above the horizon, and a brighter sky and ground at noon than at night.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "app/calendar.h"
#include "base/cfile.h"
#include "base/message.h"
#include "base/random.h"
#include "base/whole_file.h"
#include "camera/demo_camera.h"
#include "game/render_wiring.h"
#include "platform/gfx/gl/gl_device.h"
#include "render/assets/mesh_libraries.h"
#include "render/assets/sky_data.h"
#include "render/assets/time_of_day.h"
#include "render/assets/tod_world_hooks.h"
#include "render/core/rl_device_choice.h"
#include "render/core/rl_renderer.h"
#include "render/device/rl_gfx_device.h"
#include "render/scene/game_camera.h"
#include "render/scene/render_world.h"
#include "render/scene/sky.h"
#include "render/scene/sky_draw.h"
#include "tests/build_paths.h"
#include "tests/render/gl_render_world.h"
#include "tools/png_image.h"
#include "world/districts.h"
#include "world/level/demo_scene.h"
#include "world/level_objects/sky_layers.h"

namespace {

constexpr uint32_t DEFAULT_DISTRICT = 0x100;

struct sky_capture : testing::Test {
  render_test::gl_render_world world;
  std::vector<uint8_t> mesh_images[4];  // the sky's meshes are read in place: kept while loaded
  rl_renderer* renderer = nullptr;
  rl_device* device = nullptr;
  bool up = false;

  void SetUp() override {
    const bool open = world.open();
    up = world.up;
    renderer = world.renderer;
    device = world.device;
    if (!open && !world.skip_reason.empty()) GTEST_SKIP() << world.skip_reason;
    ASSERT_TRUE(open) << world.failure;
    ASSERT_TRUE(demo_scene_create()) << thread_scratch_text();
    game_camera() = game_camera_record{};
    game_camera_demo_apply();
    ASSERT_TRUE(render_wiring_install());
    district_stand_in_clear();
    ASSERT_TRUE(district_stand_in_add(DEFAULT_DISTRICT, "", true));
    ASSERT_TRUE(tod_world_init());
    time_of_day_load_territory("default");
    ASSERT_TRUE(sky_init()) << thread_scratch_text();
    ASSERT_TRUE(load_sky_mesh(0, "zvk_skybox") && load_sky_mesh(2, "skybox_clouds")) << thread_scratch_text();
    ASSERT_TRUE(sky_world_load()) << thread_scratch_text();
    random_seed(7);
    star_field_init(star_field());
    meteor_shower_init(meteor_shower(), 0.0f);
    sky_draw_set_time(0.0f);
  }
  void TearDown() override {
    sky_draw_set_time(-1.0f);
    if (up) {
      sky_shutdown();
      mesh_libraries_clear();
      tod_world_unload();
      tod_global_clear();
      district_stand_in_clear();
      tod_world_hooks_reset();
      static_mesh_collision_hooks_install(nullptr);
      demo_scene_release();
      world.close();
    }
  }

  // The sky's mesh from the demo content, as its container would deliver it.
  bool load_sky_mesh(int slot, const char* base) {
    const std::string stem = build_paths::data_dir() + "/" + base;
    std::vector<uint8_t>& cpu = mesh_images[slot];
    std::vector<uint8_t>& gpu = mesh_images[slot + 1];
    return read_whole_file((stem + ".csmesh_pc").c_str(), cpu) && read_whole_file((stem + ".gsmesh_pc").c_str(), gpu) &&
           static_mesh_load((std::string(base) + ".csmesh_pc").c_str(), nullptr, cpu.data(), uint32_t(cpu.size()),
                            gpu.data(), uint32_t(gpu.size()));
  }

  // One frame at the hour; `adjust` runs after the render callbacks set the sky's values.
  gfx_image shot(int hour, const std::function<void()>& adjust = {}) {
    EXPECT_TRUE(clock_set_time(hour, 0));
    tod_update(0.0f);
    render_world_update();
    if (adjust) adjust();
    rl_begin_frame(renderer);
    gameplay_render(true);
    gfx_image image;
    const rl_color_target output = device->get_default_color_target();
    gfx_device* gfx = static_cast<rl_gfx_device*>(device)->gfx();
    EXPECT_TRUE(gfx_gl_capture(gfx, &output, &image)) << gfx->failure();
    return image;
  }
};

float luminance(const gfx_image& image, uint32_t x, uint32_t y) {
  const uint8_t* p = &image.rgba[(size_t(y) * image.width + x) * 4];
  return 0.2126f * p[0] + 0.7152f * p[1] + 0.0722f * p[2];
}

float mean_luminance(const gfx_image& image, uint32_t first_row, uint32_t rows) {
  double sum = 0.0;
  for (uint32_t y = first_row; y < first_row + rows; ++y)
    for (uint32_t x = 0; x < image.width; ++x) sum += luminance(image, x, y);
  return float(sum / (double(rows) * image.width));
}

// Written opaque: the sky leaves the target's alpha as the clear made it.
void keep(const gfx_image& image, const char* path) {
  if (!getenv("ZVK_KEEP_CAPTURE")) return;
  std::vector<uint8_t> rgba = image.rgba;
  for (size_t i = 3; i < rgba.size(); i += 4) rgba[i] = 255;
  png_write(path, {image.width, image.height, rgba});
}

TEST_F(sky_capture, noon_shows_a_brighter_sky_and_ground_than_night) {
  gfx_image noon = shot(12);
  EXPECT_FLOAT_EQ(tod_clock_hours, 12.0f);
  EXPECT_EQ(sky_draw_last_counts().layers, 2);  // the dome with its mountains, the clouds
  gfx_image night = shot(22);
  ASSERT_EQ(noon.rgba.size(), night.rgba.size());
  const uint32_t band = noon.height / 10;
  EXPECT_GT(mean_luminance(noon, 0, band), mean_luminance(night, 0, band) + 40.0f) << "sky";
  EXPECT_GT(mean_luminance(noon, noon.height - band, band), mean_luminance(night, noon.height - band, band) + 10.0f)
      << "ground";
  keep(noon, "/tmp/zvk_sky_noon.png");
  keep(night, "/tmp/zvk_sky_night.png");
}

// Toward the horizon the cloud deck's cells shrink below a pixel: drawn there as they are, they
// glitter into hard white specks and streaks. Filtered, no pixel of the sky stands out of both
// its neighbours in its row (a silhouette's edge stands out of one only).
TEST_F(sky_capture, the_clouds_toward_the_horizon_are_soft_not_glittering) {
  gfx_image noon = shot(12);
  ASSERT_EQ(sky_draw_last_counts().layers, 2);
  int specks = 0;
  const uint32_t sky_rows = noon.height / 4;  // above the horizon and the mountains at the demo camera
  for (uint32_t y = 0; y < sky_rows; ++y)
    for (uint32_t x = 1; x + 1 < noon.width; ++x) {
      const float l = luminance(noon, x, y);
      if (l > luminance(noon, x - 1, y) + 12.0f && l > luminance(noon, x + 1, y) + 12.0f) ++specks;
    }
  EXPECT_EQ(specks, 0);
  keep(noon, "/tmp/zvk_sky_horizon.png");
}

TEST_F(sky_capture, stars_show_above_the_horizon_at_night_strength_only) {
  auto stars_only = [](float strength) {
    return [strength] {
      star_field().strength = strength;
      meteor_shower().strength = 0.0f;
      sky_instance()->orbital_count = 0;
      sky_instance()->layer_count = 1;  // the dome alone: the clouds would break its rows
    };
  };
  gfx_image dark = shot(0, stars_only(0.0f));
  EXPECT_EQ(sky_draw_last_counts().star_batches, 0);
  gfx_image lit = shot(0, stars_only(1.0f));
  EXPECT_GT(sky_draw_last_counts().star_batches, 0);
  // Star pixels: much brighter than the same pixel without stars.
  int above = 0, below = 0;
  const uint32_t ground = lit.height * 4 / 5;  // the demo camera sees ground in the bottom fifth
  for (uint32_t y = 0; y < lit.height; ++y)
    for (uint32_t x = 0; x < lit.width; ++x)
      if (luminance(lit, x, y) > luminance(dark, x, y) + 30.0f) (y < ground ? above : below)++;
  EXPECT_GT(above, 20);
  EXPECT_EQ(below, 0);
  // Without stars the night dome is smooth: no pixel of the top tenth (sky only, above the
  // mountain silhouettes on the horizon) stands out of its row.
  int bright = 0;
  for (uint32_t y = 0; y < dark.height / 10; ++y) {
    float row = mean_luminance(dark, y, 1);
    for (uint32_t x = 0; x < dark.width; ++x)
      if (luminance(dark, x, y) > row + 30.0f) bright++;
  }
  EXPECT_EQ(bright, 0);
  keep(lit, "/tmp/zvk_sky_stars.png");
}

TEST_F(sky_capture, the_same_seed_draws_the_same_sky) {
  auto run = [&] {
    random_seed(11);
    star_field_init(star_field());
    meteor_shower_init(meteor_shower(), 0.0f);
    gfx_image image;
    int meteors = 0;
    // Half-second frames through the night: meteors spawn and fly.
    for (int frame = 1; frame <= 24; ++frame) {
      sky_draw_set_time(float(frame) * 0.5f);
      image = shot(23);
      for (const meteor& m : meteor_shower().meteors) meteors += m.lifetime > 0.0f ? 1 : 0;
    }
    EXPECT_GT(meteors, 0);
    return image;
  };
  gfx_image first = run();
  gfx_image second = run();
  EXPECT_TRUE(first.rgba == second.rgba);
  keep(first, "/tmp/zvk_sky_seed.png");
}

}  // namespace
