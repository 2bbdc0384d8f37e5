#pragma once
// The renderer, GL device and shader library a GL capture suite shares: made once over the
// process's X server (x_server_once.h), with the state tables, vertex formats, the shader base pool
// and the data folder's shaders, and released at the end of the suite.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/byte_stream.h"
#include "base/cfile.h"
#include "base/matrix.h"
#include "base/message.h"
#include "platform/gfx/gl/gl_device.h"
#include "render/core/camera.h"
#include "render/core/rl_context.h"
#include "render/core/rl_renderer.h"
#include "render/core/rl_sampler_cache.h"
#include "render/core/rl_shader_library.h"
#include "render/core/rl_state_manager.h"
#include "render/core/rl_state_tables.h"
#include "render/device/rl_gfx_device.h"
#include "render/resources/mesh.h"
#include "tests/build_paths.h"
#include "tests/render/x_server_once.h"
#include "tools/mesh_writer.h"
#include "tools/png_image.h"

namespace render_test {

struct gl_suite {
  std::string skip_reason;  // why the suite cannot run (empty: it can)
  rl_renderer* renderer = nullptr;
  uint8_t* pool_block = nullptr;
  rl_device* device = nullptr;
  gfx_device* gfx = nullptr;
  rl_shader_library* library = nullptr;

  // `make_device` makes the suite's GL device; `required_shader`, when given, must be in the library.
  void open(rl_device* (*make_device)(), const char* required_shader) {
    if (!x_server_for_process()) {
      skip_reason = "no display and no Xvfb";
      return;
    }
    setenv("SDL_VIDEODRIVER", "x11", 1);
    renderer = new rl_renderer;
    renderer->device_creators[0] = make_device;
    if (!rl_bind_thread_context(renderer) || !renderer->main_device->is_enabled()) {
      skip_reason = std::string("no GL 3.3 core context: ") + thread_scratch_text();
      return;
    }
    device = renderer->main_device;
    gfx = static_cast<rl_gfx_device*>(device)->gfx();
    rl_state_tables_create(&renderer->tables, device);
    rl_renderer_create_vertex_formats(renderer);
    pool_block = new uint8_t[RL_SHADER_BASE_POOL_SIZE];
    renderer->shader_base_pool.attach(pool_block, RL_SHADER_BASE_POOL_SIZE, "shader base mempool", 1, 8);
    cf_init(build_paths::data_dir().c_str());
    library = rl_shader_library::create();
    if (!library->load() || (required_shader && rl_shader_find(required_shader) < 0))
      skip_reason = std::string("shaders: ") + thread_scratch_text();
  }

  // The suite's device with its sampler cache and cached state reset, for a new case.
  rl_device* fresh_device() {
    rl_sampler_cache_clear();
    rl_device_reset_state(device);
    return device;
  }

  // The default targets bound again, then the library, the context and the renderer released.
  void close() {
    if (renderer != nullptr) {
      if (device != nullptr) {
        rl_device_set_render_targets_cached(device, device->get_default_color_target(),
                                            device->get_default_depth_target());
        rl_device_commit_state(device);
      }
      if (library) library->release();
      cf_shutdown();
      rl_release_thread_context(renderer);
      rl_renderer_destroy(renderer);
      renderer->shader_base_pool.attach(nullptr, 0, "shader base mempool", 1, 8);
      delete renderer;
      delete[] pool_block;
    }
    *this = gl_suite{};
    setenv("SDL_VIDEODRIVER", "dummy", 1);
  }
};

// A 2 x 2 white texture (what untextured materials sample).
inline rl_texture_handle white_texture(rl_device* device) {
  const uint8_t texels[16] = {255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255};
  return device->create_texture(2, 2, 1, 8, 1, 0, texels);
}

// A camera at `eye` looking at `target` (world up), near distance 0.5, made the thread's camera
// for a screen of `width` x `height`; null (nothing kept) when it cannot be set.
inline rl_camera* camera_looking_at(uint32_t width, uint32_t height, const vector3& eye, const vector3& target,
                                    float far_distance) {
  rl_state_set_screen_size(width, height);
  rl_camera* camera = rl_camera_new();
  matrix33 o;
  matrix33_from_forward_up(o, target - eye, {0, 1, 0});
  camera->set_orientation(o);
  camera->set_position(eye);
  camera->near_distance = 0.5f;
  camera->far_distance = far_distance;
  if (rl_camera_set(camera)) return camera;
  camera->release();
  return nullptr;
}

// A colour target of its own texture, and a depth target when asked, that a case draws into.
struct capture_surface {
  rl_texture_handle texture{};
  rl_color_target colour{};
  rl_depth_target depth{};
  bool has_depth = false;

  void create(rl_device* device, uint32_t width, uint32_t height, uint32_t multisample_level, bool with_depth) {
    texture = device->create_render_texture(width, height, 1, 8, multisample_level);
    colour = device->create_render_target_view(texture);
    has_depth = with_depth;
    if (with_depth) depth = device->create_depth_stencil_target(width, height, 0);
  }
  // Unbinds the targets, then releases them.
  void release(rl_device* device) {
    rl_device_set_render_targets_cached(device, {}, {});
    rl_device_commit_state(device);
    if (has_depth) device->release_depth_stencil_view(depth);
    device->release_render_target_view(colour);
    device->release_render_texture(texture);
  }
};

// The target's pixels, also written to /tmp/zvk_NAME.png once the test has failed or when
// ZVK_KEEP_CAPTURE is set.
inline gfx_image capture_target(const gl_suite& suite, const rl_color_target& target, const std::string& name) {
  gfx_image image;
  EXPECT_TRUE(gfx_gl_capture(suite.gfx, &target, &image)) << suite.gfx->failure();
  if (::testing::Test::HasFailure() || getenv("ZVK_KEEP_CAPTURE"))
    png_write(("/tmp/zvk_" + name + ".png").c_str(), {image.width, image.height, image.rgba});
  return image;
}

// The record written by the tools' writer, read back and given device buffers; its images stay
// in `cpu` and `gpu`, which the mesh reads from. Null (with a test failure) when either step fails.
inline rl_mesh* upload_mesh(const mesh_record_desc& desc, std::vector<uint8_t>* cpu, std::vector<uint8_t>* gpu) {
  memory_sink cpu_sink, gpu_sink;
  byte_writer cw(cpu_sink), gw(gpu_sink);
  if (!mesh_record_write(cw, gw, desc)) {
    ADD_FAILURE() << "mesh record: " << thread_scratch_text();
    return nullptr;
  }
  *cpu = cpu_sink.bytes();
  *gpu = gpu_sink.bytes();
  size_t cpu_pos = 0, gpu_pos = 0;
  rl_mesh_data* data = rl_mesh_read_both(cpu->data(), cpu->size(), &cpu_pos, gpu->data(), gpu->size(), &gpu_pos);
  if (data == nullptr) {
    ADD_FAILURE() << "mesh read: " << thread_scratch_text();
    return nullptr;
  }
  rl_mesh* mesh = rl_mesh_new();
  rl_mesh_create_buffers(mesh, data);
  return mesh;
}

}  // namespace render_test
