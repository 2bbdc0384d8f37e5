// Terrain drawn by the terrain renderer through the shipped terrain shaders and the device on GL in
// a virtual X server: two neighbouring height-mesh pieces of a small hill seen from above show lit
// ground with the near band's detail pattern and no pixel of the clear colour between them, and a
// landmark far behind them is drawn by the far pass. The target has no depth buffer: the pieces do
// not overlap on screen from this viewpoint.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>

#include "base/cfile.h"
#include "base/hash.h"
#include "base/message.h"
#include "platform/gfx/gl/gl_device.h"
#include "render/core/camera.h"
#include "render/core/rl_context.h"
#include "render/core/rl_renderer.h"
#include "render/core/rl_sampler_cache.h"
#include "render/core/rl_shader_library.h"
#include "render/core/rl_state_manager.h"
#include "render/device/rl_gfx_device.h"
#include "render/resources/light.h"
#include "render/resources/material.h"
#include "render/resources/mesh.h"
#include "render/scene/terrain_meshes.h"
#include "render/scene/terrain_renderer.h"
#include "tests/base/x_display.h"
#include "tests/build_paths.h"
#include "tests/render/gl_suite.h"
#include "tests/render/x_server_once.h"
#include "tools/mesh_writer.h"
#include "tools/png_image.h"
#include "tools/terrain_writer.h"

namespace {

constexpr uint32_t WIDTH = 160, HEIGHT = 120;

rl_device* gl_device() { return render_test::make_gl_device(WIDTH, HEIGHT); }

struct pixel {
  int r, g, b;
};

pixel at(const gfx_image& image, const vector3& point) {
  float x, y, depth;
  if (!rl_project_to_screen(point, false, &x, &y, &depth)) return {-1, -1, -1};
  const size_t i = (size_t(y) * image.width + size_t(x)) * 4;
  return {image.rgba[i], image.rgba[i + 1], image.rgba[i + 2]};
}

rl_mesh* mesh_from(const mesh_record_desc& desc) {
  memory_sink cpu_sink, gpu_sink;
  byte_writer cw(cpu_sink), gw(gpu_sink);
  if (!mesh_record_write(cw, gw, desc)) return nullptr;
  std::vector<uint8_t> cpu = cpu_sink.bytes(), gpu = gpu_sink.bytes();
  size_t cpu_pos = 0, gpu_pos = 0;
  rl_mesh_data* data = rl_mesh_read_both(cpu.data(), cpu.size(), &cpu_pos, gpu.data(), gpu.size(), &gpu_pos);
  if (data == nullptr) return nullptr;
  rl_mesh* mesh = rl_mesh_new();
  rl_mesh_create_buffers(mesh, data);
  return mesh;
}

// A 33 x 17 sample hill of 1 m spacing: a round bump in the middle.
terrain_height_map hill() {
  terrain_height_map map;
  map.width = 33;
  map.depth = 17;
  for (int j = 0; j < map.depth; ++j)
    for (int i = 0; i < map.width; ++i) {
      const float dx = float(i) - 16.0f, dz = float(j) - 8.0f;
      map.heights.push_back(3.0f * std::exp(-(dx * dx + dz * dz) / 40.0f));
    }
  return map;
}

TEST(terrain_capture, a_hill_of_two_pieces_shows_lit_ground_without_gaps_and_the_far_landmark) {
  x_display display;
  if (!display.start()) GTEST_SKIP() << "no display and no Xvfb";
  const char* previous_driver = getenv("SDL_VIDEODRIVER");
  std::string restore = previous_driver ? previous_driver : "";
  setenv("SDL_VIDEODRIVER", "x11", 1);

  rl_renderer renderer;
  renderer.device_creators[0] = gl_device;
  if (!rl_bind_thread_context(&renderer) || !renderer.main_device->is_enabled()) {
    GTEST_SKIP() << "no GL 3.3 core context";
  }
  rl_device* device = renderer.main_device;
  rl_state_tables_create(&renderer.tables, device);
  rl_renderer_create_vertex_formats(&renderer);
  rl_sampler_cache_clear();
  rl_device_reset_state(device);
  std::unique_ptr<uint8_t[]> pool_block(new uint8_t[RL_SHADER_BASE_POOL_SIZE]);
  renderer.shader_base_pool.attach(pool_block.get(), RL_SHADER_BASE_POOL_SIZE, "shader base mempool", 1, 8);
  cf_init(build_paths::data_dir().c_str());
  rl_shader_library* library = rl_shader_library::create();
  ASSERT_TRUE(library->load()) << thread_scratch_text();
  ASSERT_GE(rl_shader_find("mat_terrain"), 0) << "build the content first";

  gfx_device* gfx = static_cast<rl_gfx_device*>(device)->gfx();
  rl_texture_handle texture = device->create_render_texture(WIDTH, HEIGHT, 1, 8, 1);
  rl_color_target target = device->create_render_target_view(texture);
  rl_device_set_render_targets_cached(device, target, {});
  rl_device_set_viewport(device, {0, 0, int32_t(WIDTH), int32_t(HEIGHT)});
  rl_device_commit_state(device);
  const float black[4] = {0, 0, 0, 1};
  device->clear(black, 1, 1.0f, 0);
  // The ground material names no texture: slot 0 holds white so its colour shows as it is.
  rl_texture_handle white = render_test::white_texture(device);
  rl_device_set_texture_cached(device, 0, white);
  gfx_image before;
  gfx_gl_capture(gfx, &target, &before);  // takes any error the set-up left pending

  // Above the hill's south edge, looking north and down at its middle.
  const vector3 eye{16.0f, 30.0f, -30.0f};
  rl_camera* camera = render_test::camera_looking_at(WIDTH, HEIGHT, eye, vector3{16.0f, 0.0f, 30.0f}, 100.0f);
  ASSERT_NE(camera, nullptr);

  material_param_block names;
  material_record_desc d = terrain_plain_material(name_crc("ground"));
  memory_sink material_sink;
  byte_writer mw(material_sink);
  ASSERT_TRUE(material_record_write(mw, d, names));
  std::vector<uint8_t> material_image = material_sink.bytes();
  size_t pos = 0;
  rl_material* material = rl_material_new();
  material->params =
      rl_material_read(material_image.data(), material_image.size(), &pos, names.bytes().data(), names.bytes().size());
  ASSERT_NE(material->params, nullptr) << thread_scratch_text();
  const int32_t handle = rl_material_library_add(material);
  ASSERT_GE(handle, 0);
  const uint32_t handles[2] = {uint32_t(handle), uint32_t(handle)};
  rl_material_map* map = rl_material_map_new(handles, 2);

  // Two pieces sharing the column x = 16, each from its own origin.
  const terrain_height_map ground = hill();
  mesh_record_desc west_desc, east_desc, landmark_desc;
  ASSERT_TRUE(terrain_mesh_from_heights(ground, 0, 0, 16, 16, 1, {0, 0, 0}, &west_desc));
  ASSERT_TRUE(terrain_mesh_from_heights(ground, 16, 0, 32, 16, 1, {16, 0, 0}, &east_desc));
  mesh_geometry tower;
  tower.add_box({-20, 0, -5}, {20, 60, 5});
  tower.store(&landmark_desc);
  landmark_desc.lods.push_back({{0, 30, 0}, {-20, 0, -5}, {20, 60, 5}, {{0, 0, 36, {0, 7}}}});
  rl_mesh* west = mesh_from(west_desc);
  rl_mesh* east = mesh_from(east_desc);
  rl_mesh* far_mesh = mesh_from(landmark_desc);
  ASSERT_TRUE(west && east && far_mesh);

  {
    rl_light sun;
    sun.light_type = RL_LIGHT_DIRECTIONAL;
    sun.direction[0] = 0.3f;
    sun.direction[1] = -1.0f;
    sun.apply();
    rl_height_mesh_instance pieces[2];
    rl_mesh* meshes[2] = {west, east};
    for (int k = 0; k < 2; ++k) {
      pieces[k].set_mesh(meshes[k]);
      pieces[k].set_material_map(map);
      pieces[k].origin = {16.0f * float(k), 0, 0};
      bounding_volume b;
      bbox_to_bounding_volume({16.0f * float(k), 0, 0}, {16.0f * float(k + 1), 3, 16}, b);
      pieces[k].set_local_bounds(b);
      pieces[k].layer_mask = 1;
    }
    rl_landmark_lod_mesh_instance landmark;
    landmark.tag = RL_LANDMARK_LOD_MESH_TAG;  // written by the pool for pooled pieces
    landmark.init(far_mesh, map, 0);
    landmark.set_mesh_bounds(far_mesh);
    landmark.set_position({16, -150, 300});

    rl_terrain_renderer* t = rl_terrain_renderer_new();
    ASSERT_TRUE(t->init());
    t->begin_frame();
    t->height_input.add(&pieces[0]);
    t->height_input.add(&pieces[1]);
    t->landmark_input.add(&landmark);
    t->classify(eye);

    EXPECT_EQ(t->near_band.count, 2);
    t->draw(1, 0, false);

    t->draw_far_landmarks(camera);
    EXPECT_EQ(t->last_far_pass.drawn, 1);
    t->release();
    rl_device_set_depth_range(device, 0.0f, 1.0f);
    rl_device_commit_state(device);
  }
  gfx_image image;
  ASSERT_TRUE(gfx_gl_capture(gfx, &target, &image)) << gfx->failure();

  // Lit ground: green above red and blue, never the clear colour, along the seam and across.
  int gaps = 0, unlit = 0;
  for (float z = 1.0f; z <= 15.0f; z += 0.5f)
    for (float x = 1.0f; x <= 31.0f; x += 0.5f) {
      const int i = int(x), j = int(z);
      const pixel p = at(image, {x, ground.at(i, j), z});
      if (p.r == 0 && p.g == 0 && p.b == 0) ++gaps;
      if (!(p.g > p.b && p.g > 40)) ++unlit;
    }
  EXPECT_EQ(gaps, 0);
  EXPECT_EQ(unlit, 0);
  // The detail pattern: neighbouring two-metre cells differ in brightness.
  const pixel a = at(image, {5.0f, ground.at(5, 3), 3.0f}), b = at(image, {7.0f, ground.at(7, 3), 3.0f});
  EXPECT_NE(a.g, b.g);
  // The landmark rises behind the hill (a point on the same ray inside the camera's far distance).
  const vector3 tower_point{16.0f, -120.0f, 300.0f};
  const pixel tower_pixel = at(image, eye + (tower_point - eye) * 0.2f);
  EXPECT_GT(tower_pixel.g, 0) << "the far landmark";
  if (HasFailure() || getenv("ZVK_KEEP_CAPTURE"))
    png_write("/tmp/zvk_terrain_capture.png", {image.width, image.height, image.rgba});

  rl_material_map_release(map);
  rl_mesh_release(west);
  rl_mesh_release(east);
  rl_mesh_release(far_mesh);
  rl_material_release(material);
  camera->release();
  rl_device_set_render_targets_cached(device, {}, {});
  rl_device_release_texture(device, white);
  rl_device_commit_state(device);
  device->release_render_target_view(target);
  device->release_render_texture(texture);
  library->release();
  cf_shutdown();
  rl_release_thread_context(&renderer);
  rl_renderer_destroy(&renderer);
  renderer.shader_base_pool.attach(nullptr, 0, "shader base mempool", 1, 8);
  setenv("SDL_VIDEODRIVER", restore.empty() ? "dummy" : restore.c_str(), 1);
}

}  // namespace
