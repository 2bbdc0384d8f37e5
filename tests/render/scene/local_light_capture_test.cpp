// A local light on the GL device in a virtual X server: a grey plane drawn with the shipped rigid
// material under a dim sun, captured without and with one point light above its middle (gathered
// and uploaded as the scene renderer does). The ground under the light is brighter, less so
// further out, and ground beyond the light's radius is unchanged.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "base/bitmap.h"
#include "base/hash.h"
#include "base/message.h"
#include "render/core/bitmap_texture.h"
#include "render/core/camera.h"
#include "render/core/rl_state_manager.h"
#include "render/resources/light.h"
#include "render/resources/material.h"
#include "render/resources/mesh.h"
#include "render/resources/mesh_instance.h"
#include "render/scene/local_lights.h"
#include "tests/render/gl_suite.h"
#include "tools/mesh_writer.h"
#include "tools/peg_writer.h"
#include "tools/png_image.h"

namespace {

// Renders the same scene twice, with the lamp left out and then included, and judges the light by
// the difference between the two images at chosen ground points. The test builds its texture,
// material and mesh in memory with the content writers and loads them back through the engine's
// readers. A lambda draws and captures one frame, and red_at turns a world position into a pixel
// of that capture. The device and capture surface must exist before any content is loaded, and
// they are released after it.
constexpr uint32_t WIDTH = 160, HEIGHT = 120;
constexpr float RADIUS = 5.0f;
const vector3 LIGHT_AT{0.0f, 1.5f, 0.0f};

rl_device* gl_device() { return render_test::make_gl_device(WIDTH, HEIGHT); }

// Returns the red byte of the pixel the point projects to, or -1 when the projection fails. Pixels
// are four bytes with red first, and the fractional screen position is cut to a whole pixel. One
// channel is enough because the texture, tint and lights are all grey.
int red_at(const gfx_image& image, const vector3& point) {
  float x, y, depth;
  if (!rl_project_to_screen(point, false, &x, &y, &depth)) return -1;
  return image.rgba[(size_t(y) * image.width + size_t(x)) * 4];
}

TEST(local_light_capture, a_point_light_brightens_the_ground_within_its_radius_only) {
  render_test::gl_suite suite;
  suite.open(gl_device, nullptr);
  if (!suite.skip_reason.empty()) {
    // The suite is closed here because GTEST_SKIP returns from the test at once, before the
    // cleanup at the end.
    suite.close();
    GTEST_SKIP() << suite.skip_reason;
  }
  ASSERT_GE(rl_shader_find("mat_rigid"), 0) << "build the content first";
  rl_device* device = suite.fresh_device();
  gfx_device* gfx = suite.gfx;
  render_test::capture_surface surface;
  surface.create(device, WIDTH, HEIGHT, 1, false);
  const rl_color_target& target = surface.colour;
  bitmap_init();
  rl_bitmap_install_texture_hooks(true);
  peg_source white;
  white.name = "white.tga";
  // Two by two pixels of four bytes make the 16 bytes, all 255, so the texture leaves the
  // material's tint unchanged.
  white.image = {2, 2, std::vector<uint8_t>(16, 255)};
  std::vector<uint8_t> peg_cpu, peg_gpu;
  ASSERT_TRUE(peg_build({white}, peg_cpu, peg_gpu));
  ASSERT_TRUE(peg_register("whites", peg_cpu.data(), peg_cpu.size(), peg_gpu.data(), peg_gpu.size(), nullptr, true));

  const vector3 eye{0.0f, 7.0f, -9.0f};
  // Drawing and red_at take no camera argument; this pointer is used again only to be released.
  rl_camera* camera = render_test::camera_looking_at(WIDTH, HEIGHT, eye, vector3{0, 0, 0}, 60.0f);
  ASSERT_NE(camera, nullptr);

  // A grey material without highlight.
  material_param_block names;
  material_record_desc d;
  d.shader_crc = name_crc("mat_rigid");
  d.name_crc = name_crc("grey");
  d.textures = {{"white.tga", name_crc("Diffuse_map"), 0, 0}};
  d.vector_names = {name_crc("Tint"), name_crc("Specular_Power")};
  // Values pair with the names above by position: the grey 0.25 belongs to Tint and 16 to
  // Specular_Power.
  d.vectors = {{0.25f, 0.25f, 0.25f, 1.0f}, {16.0f, 0.0f, 0.0f, 0.0f}};
  memory_sink material_sink;
  byte_writer mw(material_sink);
  // Writing the record also fills the names block, which the reader needs alongside the image, so
  // the write has to come first.
  ASSERT_TRUE(material_record_write(mw, d, names));
  std::vector<uint8_t> material_image = material_sink.bytes();
  size_t pos = 0;
  rl_material* material = rl_material_new();
  material->params =
      rl_material_read(material_image.data(), material_image.size(), &pos, names.bytes().data(), names.bytes().size());
  ASSERT_NE(material->params, nullptr) << thread_scratch_text();
  const int32_t handle = rl_material_library_add(material);
  ASSERT_GE(handle, 0);

  // The ground: a 14 m slab whose top is at height 0.
  mesh_record_desc slab;
  mesh_lit_box({-7, -0.2f, -7}, {7, 0, 7}, 0, &slab);
  memory_sink cpu_sink, gpu_sink;
  byte_writer cw(cpu_sink), gw(gpu_sink);
  ASSERT_TRUE(mesh_record_write(cw, gw, slab));
  std::vector<uint8_t> cpu = cpu_sink.bytes(), gpu = gpu_sink.bytes();
  size_t cpu_pos = 0, gpu_pos = 0;
  // The mesh record is split into a CPU and a GPU stream, each read with its own position.
  rl_mesh_data* data = rl_mesh_read_both(cpu.data(), cpu.size(), &cpu_pos, gpu.data(), gpu.size(), &gpu_pos);
  ASSERT_NE(data, nullptr) << thread_scratch_text();
  rl_mesh* mesh = rl_mesh_new();
  rl_mesh_create_buffers(mesh, data);
  const uint32_t handles[1] = {uint32_t(handle)};
  rl_material_map* map = rl_material_map_new(handles, 1);

  rl_light lamp;
  lamp.light_type = RL_LIGHT_POINT;
  lamp.far_range = RADIUS;
  lamp.colour[0] = lamp.colour[1] = lamp.colour[2] = 2.0f;
  lamp.transform.position = LIGHT_AT;
  rl_scene_entity* visible[] = {&lamp};

  // The frame drawn with the lights of the visible list (none or the lamp), then captured.
  auto draw = [&](int32_t light_count, gfx_image* image) {
    // Target and viewport are set through the state cache, so they are committed before the clear,
    // which is called on the device directly.
    rl_device_set_render_targets_cached(device, target, {});
    rl_device_set_viewport(device, {0, 0, int32_t(WIDTH), int32_t(HEIGHT)});
    rl_device_commit_state(device);
    const float black[4] = {0, 0, 0, 1};
    device->clear(black, 1, 1.0f, 0);
    rl_light sun;
    sun.light_type = RL_LIGHT_DIRECTIONAL;
    sun.direction[1] = -1.0f;
    sun.colour[0] = sun.colour[1] = sun.colour[2] = 0.3f;
    sun.apply();
    rl_local_light_set set;
    // With a count of 0 the lamp is ignored, but the empty set is still gathered and applied, so
    // both frames take the same path.
    rl_local_lights_gather(set, visible, light_count, eye, {});
    rl_local_lights_apply(set, device);
    rl_mesh_instance instance;
    instance.init(mesh, map, 0);
    rl_device_set_texture_cached(device, 0, {});
    instance.draw(nullptr, nullptr, 0);
    return gfx_gl_capture(gfx, &target, image);
  };
  gfx_image dark, lit;
  ASSERT_TRUE(draw(0, &dark)) << gfx->failure();
  ASSERT_TRUE(draw(1, &lit)) << gfx->failure();

  struct probe {
    const char* what;
    vector3 at;
    int min_gain, max_gain;
  };
  // Ground under the light, at 2.5 m and at 3.5 m from its foot, and beyond its radius.
  const probe probes[] = {
      {"under the light", {0.0f, 0.0f, 0.0f}, 60, 255},
      {"2.5 m out", {2.5f, 0.0f, 0.0f}, 8, 59},
      {"3.5 m out", {0.0f, 0.0f, 3.5f}, 1, 30},
      {"beyond the radius (left)", {-5.5f, 0.0f, 0.5f}, 0, 1},
      {"beyond the radius (far)", {4.5f, 0.0f, 5.0f}, 0, 1},
  };
  // Starts above the largest possible 8-bit difference, so the first probe always passes the
  // fading check. The check depends on the probes being listed from the lamp's foot outwards.
  int previous_gain = 256;
  for (const probe& p : probes) {
    const int before = red_at(dark, p.at), after = red_at(lit, p.at);
    ASSERT_GE(before, 0) << p.what << " is off screen";
    // 0.25 times 0.5 is 0.125, or about 32 of 255. The sun is directional and the ground flat, so
    // one value serves every probe.
    EXPECT_NEAR(before, 32, 6) << p.what << ": grey 0.25 times ambient 0.2 and sun 0.3";
    const int gain = after - before;
    EXPECT_GE(gain, p.min_gain) << p.what;
    // The lamp hangs 1.5 above the ground, so its radius of 5 reaches about 4.77 along it. The
    // probe at 3.5 is 3.81 from the lamp and must gain, while the left one is 5.72 away and may
    // differ by one step at most.
    EXPECT_LE(gain, p.max_gain) << p.what;
    EXPECT_LE(gain, previous_gain) << p.what << ": the light fades outwards";
    previous_gain = gain;
  }
  if (HasFailure() || getenv("ZVK_KEEP_CAPTURE")) {
    png_write("/tmp/zvk_local_light_dark.png", {dark.width, dark.height, dark.rgba});
    png_write("/tmp/zvk_local_light_lit.png", {lit.width, lit.height, lit.rgba});
  }

  // The map, mesh and material go first, while the device that holds their buffers is still open;
  // the suite closes last.
  rl_material_map_release(map);
  rl_mesh_release(mesh);
  rl_material_release(material);
  camera->release();
  bitmap_shutdown();
  rl_bitmap_install_texture_hooks(false);
  surface.release(device);
  suite.close();
}

}  // namespace
