// A mesh instance drawn through the material library, the shipped rigid material shader and the
// device on GL in a virtual X server: a box lit from above under a perspective camera shows its
// lit top and its unlit side in the expected colours, and a sub-mesh whose material handle does
// not resolve is left out while the others draw; the material samples its texture, a bitmap of a
// container registered with the bitmap manager.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>

#include "base/bitmap.h"
#include "base/cfile.h"
#include "base/hash.h"
#include "base/message.h"
#include "platform/gfx/gl/gl_device.h"
#include "render/core/bitmap_texture.h"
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
#include "render/resources/mesh_instance.h"
#include "tests/base/x_display.h"
#include "tests/build_paths.h"
#include "tests/render/gl_suite.h"
#include "tests/render/x_server_once.h"
#include "tools/mesh_writer.h"
#include "tools/peg_writer.h"
#include "tools/png_image.h"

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

void expect_near(const pixel& p, const pixel& want, const char* what) {
  EXPECT_NEAR(p.r, want.r, 6) << what;
  EXPECT_NEAR(p.g, want.g, 6) << what;
  EXPECT_NEAR(p.b, want.b, 6) << what;
}

TEST(mesh_capture, a_lit_box_shows_lit_and_unlit_faces_and_skips_a_missing_material) {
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
  ASSERT_GE(rl_shader_find("mat_rigid"), 0) << "build the content first";

  gfx_device* gfx = static_cast<rl_gfx_device*>(device)->gfx();
  rl_texture_handle texture = device->create_render_texture(WIDTH, HEIGHT, 1, 8, 1);
  rl_color_target target = device->create_render_target_view(texture);
  rl_device_set_render_targets_cached(device, target, {});
  rl_device_set_viewport(device, {0, 0, int32_t(WIDTH), int32_t(HEIGHT)});
  rl_device_commit_state(device);
  const float black[4] = {0, 0, 0, 1};
  device->clear(black, 1, 1.0f, 0);
  // The material's texture comes through the bitmap manager from a container of one white bitmap.
  bitmap_init();
  rl_bitmap_install_texture_hooks(true);
  peg_source white;
  white.name = "white.tga";
  white.image = {2, 2, std::vector<uint8_t>(16, 255)};
  std::vector<uint8_t> peg_cpu, peg_gpu;
  ASSERT_TRUE(peg_build({white}, peg_cpu, peg_gpu));
  ASSERT_TRUE(peg_register("whites", peg_cpu.data(), peg_cpu.size(), peg_gpu.data(), peg_gpu.size(), nullptr, true));

  // The camera above and in front of the box, looking at its centre.
  rl_camera* camera = render_test::camera_looking_at(WIDTH, HEIGHT, {3.0f, 3.5f, -4.0f}, vector3{0, 0, 0}, 50.0f);
  ASSERT_NE(camera, nullptr);

  // The material: its white texel times an orange tint.
  material_param_block names;
  material_record_desc d;
  d.shader_crc = name_crc("mat_rigid");
  d.name_crc = name_crc("orange");
  d.textures = {{"white.tga", name_crc("Diffuse_map"), 0, 0}};
  d.vector_names = {name_crc("Tint"), name_crc("Specular_Power")};
  d.vectors = {{1.0f, 0.5f, 0.25f, 1.0f}, {16.0f, 0.0f, 0.0f, 0.0f}};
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

  // A 2 m box: the x and y faces use material 0, the z faces material 1, which the map lacks.
  mesh_record_desc box;
  mesh_lit_box({-1, -1, -1}, {1, 1, 1}, 4, &box);
  memory_sink cpu_sink, gpu_sink;
  byte_writer cw(cpu_sink), gw(gpu_sink);
  ASSERT_TRUE(mesh_record_write(cw, gw, box));
  std::vector<uint8_t> cpu = cpu_sink.bytes(), gpu = gpu_sink.bytes();
  size_t cpu_pos = 0, gpu_pos = 0;
  rl_mesh_data* data = rl_mesh_read_both(cpu.data(), cpu.size(), &cpu_pos, gpu.data(), gpu.size(), &gpu_pos);
  ASSERT_NE(data, nullptr) << thread_scratch_text();
  rl_mesh* mesh = rl_mesh_new();
  rl_mesh_create_buffers(mesh, data);
  const uint32_t handles[2] = {uint32_t(handle), 0xFFFF0FFFu};
  rl_material_map* map = rl_material_map_new(handles, 2);

  {
    rl_light sun;
    sun.light_type = RL_LIGHT_DIRECTIONAL;
    sun.direction[1] = -1.0f;
    sun.apply();
    rl_mesh_instance instance;
    instance.init(mesh, map, 0);
    rl_device_set_texture_cached(device, 0, {});  // the bind puts the material's own texture here
    instance.draw(nullptr, nullptr, 0);
  }
  gfx_image image;
  ASSERT_TRUE(gfx_gl_capture(gfx, &target, &image)) << gfx->failure();

  // Top: lit, tint x (0.2 + 1) clamped; +x side: ambient only; -z side: not drawn.
  expect_near(at(image, {0.0f, 1.0f, 0.0f}), {255, 153, 77}, "the lit top");
  expect_near(at(image, {1.0f, 0.0f, 0.0f}), {51, 26, 13}, "the unlit side");
  expect_near(at(image, {0.0f, 0.0f, -1.0f}), {0, 0, 0}, "the face without a material");
  if (HasFailure() || getenv("ZVK_KEEP_CAPTURE"))
    png_write("/tmp/zvk_mesh_capture.png", {image.width, image.height, image.rgba});

  rl_material_map_release(map);
  rl_mesh_release(mesh);
  rl_material_release(material);
  camera->release();
  bitmap_shutdown();
  rl_bitmap_install_texture_hooks(false);
  rl_device_set_render_targets_cached(device, {}, {});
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
