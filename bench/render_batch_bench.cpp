// 1,000 mesh instances of 10 meshes (boxes of vertex format 0, which carries the instance rows) and
// 5 materials drawn in one frame two ways: through the batched pass (reservation at visibility,
// layout, fill, build into instanced groups, the pass's draw) against the anchor, the same
// instances drawn one by one as the scene renderer did before the pass. On the null device the
// time per iteration is the CPU cost of one frame; counter draw_calls_per_frame counts the draws
// reaching the device (half the boxes have two sub-meshes, so the anchor makes 1,500). With a display (DISPLAY set) the
// same frame runs on the GL device and each iteration ends with a one-pixel read-back, so its time is the frame's
// milliseconds of CPU and GPU together.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "base/cfile.h"
#include "base/hash.h"
#include "base/mempool.h"
#include "platform/gfx/gfx_null_device.h"
#include "platform/gfx/gl/gl_device.h"
#include "render/core/camera.h"
#include "render/core/rl_context.h"
#include "render/core/rl_renderer.h"
#include "render/core/rl_shader_library.h"
#include "render/core/rl_state_manager.h"
#include "render/device/rl_gfx_device.h"
#include "render/resources/material.h"
#include "render/resources/mesh.h"
#include "render/resources/mesh_instance.h"
#include "render/resources/object_pool.h"
#include "render/scene/batched_pass.h"
#include "render/scene/compiled_group.h"
#include "render/scene/instance_stream.h"
#include "render/scene/scene.h"
#include "render/scene/scene_renderer.h"
#include "tests/build_paths.h"
#include "tools/mesh_writer.h"

namespace {

// The mesh, the material map and the grid place of an instance all follow from its index, so both
// ways of drawing get the same scene.
constexpr int INSTANCES = 1000;
constexpr int MESHES = 10;
constexpr int MATERIALS = 5;
constexpr uint32_t GL_SIZE = 256;

// Backend of the device made last. Both makers set it as they hand the backend to `rl_gfx_device`,
// and `end_frame` needs it for the read-back.
gfx_device* g_gfx = nullptr;

rl_device* make_null_device() {
  auto* device = new rl_gfx_device(g_gfx = new gfx_null_device());
  device->init(rl_display_settings{});
  return device;
}

// The address of this function also serves as the mode switch: the fixture and `run` compare
// `make` with it to decide on shaders, display checks and counters.
rl_device* make_gl_device() {
  gfx_gl_options options;
  auto* device = new rl_gfx_device(g_gfx = gfx_gl_device_create(options).release());
  rl_display_settings settings;
  settings.flags = DISPLAY_FLAG_SAVED_OPTIONS;
  settings.width = GL_SIZE;
  settings.height = GL_SIZE;
  device->init(settings);
  return device;
}

// Everything a frame needs, built once before the timed loop. A null `device` tells the destructor
// to do nothing; once it is set, the destructor uses `scene`, `scene_renderer` and `camera`
// without checking them.
struct frame_fixture {
  rl_renderer renderer;
  rl_device* device = nullptr;
  // Backs the three pools filled in the constructor. As a member it outlives the destructor's
  // body, where those pools are reset.
  static_mempool memory{1u << 20, "rl factory"};
  std::unique_ptr<uint8_t[]> shader_pool;
  rl_shader_library* library = nullptr;
  std::vector<std::vector<uint8_t>> images;
  std::vector<rl_mesh*> meshes;
  std::vector<rl_material*> materials;
  std::vector<uint32_t> handles;
  std::vector<uint32_t> pairs;
  std::vector<rl_material_map*> maps;
  std::unique_ptr<rl_mesh_instance[]> instances;
  rl_scene* scene = nullptr;
  rl_scene_renderer* scene_renderer = nullptr;
  rl_camera* camera = nullptr;
  rl_texture_handle texture;
  rl_color_target target;
  // Empty means the fixture can be used. `run` must check it before drawing a frame.
  std::string failure;

  explicit frame_fixture(rl_device* (*make)()) {
    renderer.device_creators[0] = make;
    if (!rl_bind_thread_context(&renderer) || !renderer.main_device->is_enabled()) {
      failure = "no device";
      return;
    }
    device = renderer.main_device;
    rl_state_tables_create(&renderer.tables, device);
    rl_renderer_create_vertex_formats(&renderer);
    rl_dynamic_rings_create(&renderer);
    rl_batched_pass_pool().init(&memory);
    rl_mesh_instance_stream_pool().init(&memory);
    rl_compiled_render_group_pool().init(&memory);
    // On the null device `library` stays null, and `end_frame` and the destructor take that as the
    // sign that no shaders or content files were opened.
    if (make == make_gl_device) load_shaders();
    texture = device->create_render_texture(GL_SIZE, GL_SIZE, 1, 8, 1);
    target = device->create_render_target_view(texture);
    rl_device_set_render_targets_cached(device, target, {});
    rl_device_set_viewport(device, {0, 0, int32_t(GL_SIZE), int32_t(GL_SIZE)});
    rl_state_set_screen_size(GL_SIZE, GL_SIZE);
    camera = rl_camera_new();
    matrix33 o;
    const vector3 eye{50.0f, 60.0f, -40.0f};
    // The view direction is (0, -60, 90), from above and in front towards the middle of the grid,
    // which spans 0 to 93 in x and z. Its farthest corner is about 154 from the eye, well within
    // the far distance of 400.
    matrix33_from_forward_up(o, vector3{50.0f, 0.0f, 50.0f} - eye, {0, 1, 0});
    camera->set_orientation(o);
    camera->set_position(eye);
    camera->far_distance = 400.0f;
    rl_camera_set(camera);
    make_assets();
    scene = new rl_scene;
    scene_renderer = rl_scene_renderer_new();
    scene->scene_renderer = scene_renderer;
    instances.reset(new rl_mesh_instance[INSTANCES]);
    for (int i = 0; i < INSTANCES; ++i) {
      rl_mesh_instance& c = instances[i];
      // As 5 divides 10, a mesh always meets the same map: mesh 7 comes only with map 2. That
      // leaves 10 combinations of 100 instances each for the batched pass to group.
      c.init(meshes[size_t(i % MESHES)], maps[size_t(i % MATERIALS)], 0);
      matrix43 t;
      matrix33_from_forward_up(t.orientation, {std::sin(0.1f * float(i)), 0.0f, std::cos(0.1f * float(i))}, {0, 1, 0});
      // Rows of 32, 3 units apart: instance 999 is in column 7 of row 31, at (21, 0, 93).
      t.position = {3.0f * float(i % 32), 0.0f, 3.0f * float(i / 32)};
      c.set_transform(t);
      c.layer_mask = 1;
      c.scene = scene;
    }
  }

  void load_shaders() {
    shader_pool.reset(new uint8_t[RL_SHADER_BASE_POOL_SIZE]);
    renderer.shader_base_pool.attach(shader_pool.get(), RL_SHADER_BASE_POOL_SIZE, "shader base mempool", 1, 8);
    cf_init(build_paths::data_dir().c_str());
    library = rl_shader_library::create();
    // A failure is only recorded here and the constructor runs on to its end, because the
    // destructor needs the scene and camera to exist once `device` is set.
    if (!library->load() || rl_shader_find("mat_rigid") < 0) failure = "no shaders: build the content first";
  }

  void make_assets() {
    images.reserve(2 * MESHES);  // the meshes keep pointing into these images
    for (int m = 0; m < MESHES; ++m) {
      mesh_record_desc box;
      const float half = 0.4f + 0.1f * float(m);
      // The last choice separates even from odd boxes, and so the half with two sub-meshes. One by
      // one that makes 500 x 1 + 500 x 2 = 1,500 draws.
      mesh_lit_box({-half, -half, -half}, {half, half, half}, m % 2 == 0 ? 0 : 3, &box);
      // Vertices are spread out to 32 bytes each, the original bytes first and zeros after them;
      // vertex 2 starts at byte 64. The source stride must not exceed 32, or a copy would run into
      // the next vertex and the last one past the end.
      std::vector<uint8_t> wide(size_t{box.vertex_count} * 32, 0);
      for (uint32_t v = 0; v < box.vertex_count; ++v)
        std::copy_n(&box.vertices[size_t{v} * box.vertex_stride], box.vertex_stride, &wide[size_t{v} * 32]);
      // Data, stride and format must change together, since the record is written from all three.
      box.vertices = wide;
      box.vertex_stride = 32;
      box.vertex_format = 0;
      memory_sink cpu, gpu;
      byte_writer cw(cpu), gw(gpu);
      mesh_record_write(cw, gw, box);
      images.push_back(cpu.bytes());
      // This reference survives the next `push_back` only because the reserve above covers all 20
      // images, two per mesh.
      std::vector<uint8_t>& c = images.back();
      images.push_back(gpu.bytes());
      std::vector<uint8_t>& g = images.back();
      size_t cp = 0, gp = 0;
      rl_mesh* mesh = rl_mesh_new();
      rl_mesh_create_buffers(mesh, rl_mesh_read_both(c.data(), c.size(), &cp, g.data(), g.size(), &gp));
      meshes.push_back(mesh);
    }
    for (int m = 0; m < MATERIALS; ++m) {
      material_param_block names;
      material_record_desc d;
      d.shader_crc = name_crc("mat_rigid");
      d.name_crc = name_crc(("bench material " + std::to_string(m)).c_str());
      d.textures = {{"white.tga", name_crc("Diffuse_map"), 0, 0}};
      // Names and values pair up by index, so both lists need the same order. Tint's first
      // component runs from 0.2 for material 0 to 1.0 for material 4, which keeps the materials
      // distinct.
      d.vector_names = {name_crc("Tint"), name_crc("Specular_Power")};
      d.vectors = {{0.2f * float(m + 1), 0.5f, 0.6f, 1.0f}, {8.0f, 0.3f, 0.0f, 0.0f}};
      memory_sink sink;
      byte_writer w(sink);
      material_record_write(w, d, names);
      std::vector<uint8_t> image = sink.bytes();
      size_t pos = 0;
      rl_material* material = rl_material_new();
      material->params = rl_material_read(image.data(), image.size(), &pos, names.bytes().data(), names.bytes().size());
      materials.push_back(material);
      handles.push_back(uint32_t(rl_material_library_add(material)));
    }
    // Two material numbers: the boxes split in two sub-meshes use both. The maps point into
    // `pairs`, which must not move.
    pairs.resize(2 * MATERIALS);
    for (int m = 0; m < MATERIALS; ++m) {
      // Each map takes its own material and the next one, wrapping at the end: map 0 holds handles
      // 0 and 1, map 4 holds handles 4 and 0.
      pairs[size_t(2 * m)] = handles[size_t(m)];
      pairs[size_t(2 * m + 1)] = handles[size_t((m + 1) % MATERIALS)];
      maps.push_back(rl_material_map_new(&pairs[size_t(2 * m)], 2));
    }
  }

  ~frame_fixture() {
    if (device == nullptr) return;
    // The instances go first, as they refer to the meshes, maps and scene released below.
    instances.reset();
    // Detached first, so the scene holds no pointer to a released renderer when its own release
    // runs.
    scene->scene_renderer = nullptr;
    scene_renderer->release();
    scene->release();
    for (rl_material_map* map : maps) rl_material_map_release(map);
    for (rl_mesh* mesh : meshes) rl_mesh_release(mesh);
    for (rl_material* material : materials) rl_material_release(material);
    camera->release();
    // The target is unbound and the change committed before its view and texture are released, so
    // the device no longer has them bound.
    rl_device_set_render_targets_cached(device, {}, {});
    rl_device_commit_state(device);
    device->release_render_target_view(target);
    device->release_render_texture(texture);
    rl_dynamic_rings_release(&renderer);
    rl_batched_pass_pool().reset();
    rl_mesh_instance_stream_pool().reset();
    rl_compiled_render_group_pool().reset();
    if (library != nullptr) {
      library->release();
      cf_shutdown();
    }
    rl_release_thread_context(&renderer);
    rl_renderer_destroy(&renderer);
    // Members are destroyed in reverse order, so `shader_pool` frees its memory before `renderer`
    // goes. Detaching here keeps the renderer's pool from pointing into freed memory.
    renderer.shader_base_pool.attach(nullptr, 0, "shader base mempool", 1, 8);
  }

  void begin_frame() {
    // Every frame starts the rings of the current parity from zero again, so one frame's dynamic
    // data does not pile up on that of the last.
    for (auto& ring : renderer.ring_offsets) ring[renderer.parity] = 0;
    rl_device_commit_state(device);
    const float black[4] = {0, 0, 0, 1};
    device->clear(black, 1, 1.0f, 0);
  }

  void end_frame() {
    rl_material_handle_unbind();
    // The read-back makes the CPU wait for the GPU to finish the frame, which brings the GPU's
    // work into the measured time. The null device skips it.
    if (g_gfx != nullptr && library != nullptr) {
      gfx_image pixel;
      gfx_gl_capture(g_gfx, &target, &pixel);
    }
  }

  void one_by_one() {
    begin_frame();
    for (int i = 0; i < INSTANCES; ++i) instances[i].draw(nullptr, nullptr, 0);
    end_frame();
  }

  // Three separate loops, because each stage needs the one before it complete: all instances
  // reserve room, `prepare` lays it out, and only then can they fill it. Creating and releasing
  // the pass is part of the measured cost.
  void batched() {
    begin_frame();
    rl_batched_pass* pass = rl_batched_pass::create();
    // `on_visible` is not handed the pass, so it is published here through the scene's renderer.
    // It is cleared again before the release, so no stale pointer remains between frames.
    scene_renderer->batched_pass = pass;
    for (int i = 0; i < INSTANCES; ++i) instances[i].on_visible(nullptr);
    pass->prepare();
    for (int i = 0; i < INSTANCES; ++i) instances[i].submit_batched(pass, nullptr);
    pass->build();
    pass->render(nullptr, camera, 1, false);
    scene_renderer->batched_pass = nullptr;
    pass->release();
    end_frame();
  }
};

// A running total since the device was made, so callers take differences. Any other backend gives
// 0. The static cast relies on both makers returning an `rl_gfx_device`.
uint64_t draws_of_device(rl_device* device) {
  auto* null = dynamic_cast<gfx_null_device*>(static_cast<rl_gfx_device*>(device)->gfx());
  return null != nullptr ? null->count(gfx_op::draw_indexed) : 0;
}

template <bool BATCHED>
void run(benchmark::State& state, rl_device* (*make)()) {
  if (make == make_gl_device && getenv("DISPLAY") == nullptr) {
    state.SkipWithError("no display: the GL frames are skipped");
    return;
  }
  // Must come before the fixture, which creates the GL device. It replaces a value already set and
  // stays in force for the rest of the process.
  if (make == make_gl_device) setenv("SDL_VIDEODRIVER", "x11", 1);
  frame_fixture f(make);
  if (!f.failure.empty()) {
    state.SkipWithError(f.failure.c_str());
    return;
  }
  // Taken after setup, so only draws from the loop count: 10 iterations of the anchor add 15,000,
  // reported as 1,500 per frame.
  const uint64_t draws_before = draws_of_device(f.device);
  for (auto _ : state) {
    if constexpr (BATCHED)
      f.batched();
    else
      f.one_by_one();
  }
  if (make == make_null_device)
    state.counters["draw_calls_per_frame"] =
        double(draws_of_device(f.device) - draws_before) / double(state.iterations());
}

void bm_render_batch_one_by_one_anchor_null(benchmark::State& state) { run<false>(state, make_null_device); }
void bm_render_batch_batched_null(benchmark::State& state) { run<true>(state, make_null_device); }
void bm_render_batch_one_by_one_anchor_gl(benchmark::State& state) { run<false>(state, make_gl_device); }
void bm_render_batch_batched_gl(benchmark::State& state) { run<true>(state, make_gl_device); }

}  // namespace

BENCHMARK(bm_render_batch_one_by_one_anchor_null)->Unit(benchmark::kMicrosecond);
BENCHMARK(bm_render_batch_batched_null)->Unit(benchmark::kMicrosecond);
BENCHMARK(bm_render_batch_one_by_one_anchor_gl)->Unit(benchmark::kMillisecond);
BENCHMARK(bm_render_batch_batched_gl)->Unit(benchmark::kMillisecond);
