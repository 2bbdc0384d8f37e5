// One recorded frame of 2,000 draws with typical state churn (draws sorted into runs by material;
// each material names a vertex and pixel shader, a vertex format, three textures and a state word
// with its blend and depth settings; meshes change every draw) sent to the null device two ways:
// through the device's state cache, which sends only what differs from what the device holds,
// against the anchor, a pass-through that sends every state before every draw. Both decode the
// state word through the same tables and upload the world transform per draw. Counters:
// calls_per_frame (back-end calls reaching the device); the time per iteration is one frame.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "base/random.h"
#include "platform/gfx/gfx_null_device.h"
#include "render/core/rl_context.h"
#include "render/core/rl_renderer.h"
#include "render/core/rl_state_word.h"
#include "render/device/rl_gfx_device.h"

namespace {

constexpr int DRAWS = 2000;
constexpr int MATERIALS = 60;
constexpr int MESHES = 400;

struct material {
  rl_vertex_shader_handle vertex_shader;
  rl_pixel_shader pixel_shader;
  uint32_t vertex_format;
  rl_texture_handle textures[3];
  rl_state_word word;
};

struct mesh {
  rl_buffer_handle vertices, indices;
  uint32_t stride;
};

struct draw_record {
  int material;
  int mesh;
  float world[12];
};

// Opaque, alpha-blended, additive, decal (stencil marking) and alpha-tested words.
constexpr rl_state_word WORDS[] = {0x7F800100u | 3 << 13, 0x7F800045u, 0x7F800041u, 0x7F800205u | 3 << 13, 0xC0000115u};

gfx_null_device* g_gfx = nullptr;
rl_device* make_device() {
  auto* device = new rl_gfx_device(g_gfx = new gfx_null_device());
  device->init(rl_display_settings{});
  return device;
}

struct frame_fixture {
  rl_renderer renderer;
  rl_device* device = nullptr;
  std::vector<material> materials;
  std::vector<mesh> meshes;
  std::vector<draw_record> draws;

  frame_fixture() {
    renderer.device_creators[0] = make_device;
    rl_bind_thread_context(&renderer);
    device = renderer.main_device;
    rl_state_tables_create(&renderer.tables, device);
    rl_renderer_create_vertex_formats(&renderer);
    mt_random_generator random(2024);
    for (int i = 0; i < MATERIALS; ++i) {
      material m;
      m.vertex_shader = device->create_vertex_shader(nullptr, 0, 0);
      m.pixel_shader = device->create_pixel_shader(nullptr, 0);
      m.vertex_format = i % 3 == 0 ? 2 : i % 3 == 1 ? 0 : 18;
      for (rl_texture_handle& texture : m.textures) texture = device->create_texture(256, 256, 9, 5, 1, 0, nullptr);
      // Most materials share the common environment map in slot 2.
      if (i % 4 != 0) m.textures[2] = materials.empty() ? m.textures[2] : materials[0].textures[2];
      uint32_t pick = random.next() % 10;
      m.word = WORDS[pick < 6 ? 0 : pick < 8 ? 1 : pick < 9 ? 3 : (pick & 1) ? 2 : 4];
      materials.push_back(m);
    }
    for (int i = 0; i < MESHES; ++i) {
      mesh m;
      m.vertices = device->create_vertex_buffer(nullptr, 4096, 0);
      m.indices = device->create_index_buffer(nullptr, 2048, 2, 0);
      m.stride = 32;
      meshes.push_back(m);
    }
    // Runs of 1..40 draws of one material, as a sorted draw list gives them.
    while (draws.size() < DRAWS) {
      int chosen = static_cast<int>(random.next() % MATERIALS);
      int run = 1 + static_cast<int>(random.next() % 40);
      for (int i = 0; i < run && draws.size() < DRAWS; ++i) {
        draw_record d{chosen, static_cast<int>(random.next() % MESHES), {}};
        for (int k = 0; k < 12; ++k) d.world[k] = random.unit_float();
        draws.push_back(d);
      }
    }
  }

  ~frame_fixture() {
    rl_release_thread_context(&renderer);
    rl_renderer_destroy(&renderer);
  }
};

frame_fixture& fixture() {
  static frame_fixture f;
  return f;
}

void draw_mesh(rl_device* device, const draw_record& d) {
  device->set_vs_float_constants(16, d.world, 3);
  device->draw_indexed(2, 0, 0, 128, 0, 40);
}

void frame_through_cache(frame_fixture& f) {
  rl_device* device = f.device;
  rl_device_reset_state(device);
  for (const draw_record& d : f.draws) {
    const material& m = f.materials[d.material];
    const mesh& geometry = f.meshes[d.mesh];
    rl_draw_set_state(&m.word, true);
    rl_state_apply(&m.word, &f.renderer, true);
    rl_state_select_rasterizer(&f.renderer);
    rl_device_set_vertex_shader_cached(device, m.vertex_shader);
    rl_device_set_pixel_shader_cached(device, m.pixel_shader);
    rl_device_set_vertex_format_cached(device, f.renderer.vertex_formats[m.vertex_format]);
    for (uint32_t slot = 0; slot < 3; ++slot) rl_device_set_texture_cached(device, slot, m.textures[slot]);
    rl_device_set_stream_cached(device, 0, geometry.vertices, 0, geometry.stride, 1, false);
    rl_device_set_index_buffer_cached(device, geometry.indices);
    rl_device_commit_state(device);
    draw_mesh(device, d);
  }
}

// The anchor: the same decoding, every binding of the draw sent before it.
void frame_pass_through(frame_fixture& f) {
  rl_device* device = f.device;
  const rl_state_tables& tables = f.renderer.tables;
  device->set_render_targets(device->get_default_color_target(), device->get_default_depth_target());
  device->set_viewport({0, 0, 1280, 720}, 0.0f, 1.0f);
  device->set_scissor_rect({0, 0, 0, 0});
  for (const draw_record& d : f.draws) {
    const material& m = f.materials[d.material];
    const mesh& geometry = f.meshes[d.mesh];
    rl_state_word w = m.word;
    uint32_t depth_mode = rl_word_depth_mode(w);
    uint32_t variant = rl_word_blend_variant(w);
    if (variant == 0) variant = depth_mode == 7 || depth_mode == 8 ? 1 : 5;
    bool tests_one = depth_mode == 1 || depth_mode == 7 || depth_mode == 8;
    bool tests_reference = !tests_one && rl_word_blend_mode(w) == 21;
    device->set_alpha_test(tests_one || tests_reference, tests_one         ? 1
                                                         : tests_reference ? rl_word_alpha_reference(w)
                                                                           : 0);
    device->set_depth_stencil_state(tables.depth_stencil[depth_mode * 5 + rl_word_depth_variant(w)],
                                    rl_depth_mode_stencil_reference(depth_mode));
    device->set_blend_state(tables.blend[rl_word_blend_mode(w) * 8 + variant]);
    uint32_t selector = rl_word_cull_selector(w);
    uint32_t cull_index = selector == 3 ? 0 : selector == 2 ? 1 : 2;
    device->set_rasterizer_state(tables.rasterizer[cull_index * 4 + 24 * rl_word_depth_bias(w)]);
    device->set_vertex_shader(m.vertex_shader);
    device->set_pixel_shader(m.pixel_shader);
    device->set_vertex_format(f.renderer.vertex_formats[m.vertex_format]);
    for (uint32_t slot = 0; slot < 3; ++slot) {
      device->set_texture(slot, m.textures[slot]);
      device->set_sampler_state(slot, tables.sampler_pair[rl_word_sampler_set(w)]);
    }
    device->set_stream_source(0, 1, geometry.vertices, 0, geometry.stride, false);
    device->set_index_buffer(geometry.indices);
    draw_mesh(device, d);
  }
}

void run(benchmark::State& state, void (*frame)(frame_fixture&)) {
  frame_fixture& f = fixture();
  frame(f);  // one untimed frame brings the cache to its steady state
  g_gfx->reset_counts();
  for (auto _ : state) frame(f);
  state.counters["calls_per_frame"] = double(g_gfx->total_calls()) / double(state.iterations());
  state.counters["draws"] = DRAWS;
}

void bm_render_frame_pass_through_anchor(benchmark::State& state) { run(state, frame_pass_through); }
void bm_render_frame_state_cache(benchmark::State& state) { run(state, frame_through_cache); }

}  // namespace

BENCHMARK(bm_render_frame_pass_through_anchor)->Unit(benchmark::kMicrosecond);
BENCHMARK(bm_render_frame_state_cache)->Unit(benchmark::kMicrosecond);
