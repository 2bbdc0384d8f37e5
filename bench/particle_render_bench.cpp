// The particles' render side for one frame on the null device: the render preparation of 64 effect
// instances holding about 2,000 particles in all (15 simulated with three tail points each and 18
// parametric an instance: 960 and 1,152), the hand-off that files their draw records, and the
// particle renderer's draw of every filed record ("particle_render_frame"), against the anchor:
// the same number of billboard vertices written with a plain loop ("particle_vertices_anchor").
// Measured (RelWithDebInfo, 8 cores at a load average of 28, mean of 3; all 64 instances in view,
// 123 records filed, 2,052 live particles): the frame 157 us wall (main thread 34 us, render
// thread 122 us) against the anchor's 26.6 us, a ratio of about 6.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <vector>

#include "effects/vfx/effect_instance.h"
#include "effects/vfx/effect_template.h"
#include "effects/vfx/emitters.h"
#include "effects/vfx/particle_manager.h"
#include "effects/vfx/render_preparation.h"
#include "platform/gfx/gfx_null_device.h"
#include "render/core/rl_context.h"
#include "render/core/rl_renderer.h"
#include "render/core/rl_state_tables.h"
#include "render/device/rl_gfx_device.h"
#include "render/scene/particle_passes.h"
#include "render/scene/particle_renderer.h"
#include "render/scene/particle_vertices.h"
#include "render/scene/render_world.h"
#include "tools/effect_writer.h"

namespace {

constexpr float FRAME = 1.0f / 30.0f;
constexpr int INSTANCES = 64;
constexpr int SIMULATED = 900;
constexpr int PARAMETRIC = 1100;

rl_device* make_null_device() {
  auto* device = new rl_gfx_device(new gfx_null_device(gfx_null_d3d10_profile()));
  rl_display_settings settings;
  settings.flags = DISPLAY_FLAG_SAVED_OPTIONS;
  device->init(settings);
  return device;
}

// One effect's share: a simulated emitter with three tail points a particle and a parametric one.
effect_desc frame_desc() {
  effect_desc d;
  d.duration = 1000.0f;
  effect_desc_emitter s;
  effect_emitter_set(&s, "lifetime", {1000});
  effect_emitter_set(&s, "max_particles", {(SIMULATED + INSTANCES - 1) / INSTANCES});
  effect_emitter_set(&s, "tail_length", {3});
  effect_emitter_set(&s, "spread", {0.8, 0.8});
  s.curves[VFX_CURVE_EMISSION_RATE].values = {0, 100000};
  s.curves[VFX_CURVE_SPEED].values = {0, 2};
  d.emitters.push_back(s);
  effect_desc_emitter p;
  effect_emitter_set(&p, "simulated", {0});
  effect_emitter_set(&p, "lifetime", {1000});
  effect_emitter_set(&p, "max_particles", {(PARAMETRIC + INSTANCES - 1) / INSTANCES});
  p.curves[VFX_CURVE_EMISSION_RATE].values = {0, 100000};
  d.emitters.push_back(p);
  return d;
}

void particle_render_frame(benchmark::State& state) {
  rl_renderer renderer;
  renderer.device_creators[0] = make_null_device;
  if (!rl_bind_thread_context(&renderer)) {
    state.SkipWithError("no null device");
    return;
  }
  rl_state_tables_create(&renderer.tables, renderer.main_device);
  rl_renderer_create_vertex_formats(&renderer);
  vfx_manager_set_limits(PARTICLE_SYSTEM_LIMITS);
  vfx_system_init();
  vfx_random_seed(3);
  const std::vector<uint8_t> file = effect_file_write(frame_desc());
  vfx_effect_template* t = effect_template_load("bench.cefct_pc", file.data(), file.size(), nullptr, 0);
  std::vector<effect_instance*> instances;
  for (int k = 0; t && k < INSTANCES; ++k)
    if (effect_instance* i = effect_instance_create(t)) instances.push_back(i);
  for (int warm = 0; warm < 3; ++warm)
    for (effect_instance* i : instances) {
      i->time += FRAME;
      effect_instance_advance(i, FRAME);
      i->visible = true;
    }
  int64_t live = 0;
  for (effect_instance* i : instances) live += i->live_particles;
  double main_us = 0.0, render_us = 0.0;
  rl_particle_renderer* pr = rl_particle_renderer::get();
  camera_view_clear();  // every instance in view: the hand-off files them all
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    rl_particle_renderer_reset_frame_pools();
    for (effect_instance* i : instances) effect_instance_prepare_render(i);
    vfx_render_handoff();
    const auto prepared = std::chrono::steady_clock::now();
    int32_t vertices = 0;
    for (const particle_draw_list& list : pr->lists)
      for (int32_t n = 0; n < list.count; ++n) vertices += rl_particle_draw_system(list.items[n], nullptr, 0);
    const auto drawn = std::chrono::steady_clock::now();
    main_us += std::chrono::duration<double, std::micro>(prepared - start).count();
    render_us += std::chrono::duration<double, std::micro>(drawn - prepared).count();
    benchmark::DoNotOptimize(vertices);
  }
  const double n = double(state.iterations() > 0 ? state.iterations() : 1);
  state.counters["live"] = double(live);
  state.counters["filed"] = double(vfx_render_snapshots());
  state.counters["main_us"] = main_us / n;
  state.counters["render_us"] = render_us / n;
  state.SetItemsProcessed(int64_t(state.iterations()) * live);
  camera_view_reset();
  for (effect_instance* i : instances) effect_instance_destroy(i);
  if (t) effect_template_release(t);
  rl_particle_renderer_shutdown();
  rl_release_thread_context(&renderer);
  rl_renderer_destroy(&renderer);
}
BENCHMARK(particle_render_frame)->Unit(benchmark::kMicrosecond);

// Four billboard vertices a particle: position, colour, size and corner, written field by field.
void particle_vertices_anchor(benchmark::State& state) {
  const uint32_t size = particle_vertex_size(PARTICLE_TYPE_BILLBOARD, true);
  constexpr int PARTICLES = SIMULATED + PARAMETRIC;
  std::vector<uint8_t> out(size_t(PARTICLES) * 4 * size);
  for (auto _ : state) {
    uint8_t* at = out.data();
    for (int k = 0; k < PARTICLES; ++k) {
      const float p[8] = {float(k), 1.0f, 2.0f, 1.0f, 0.5f, 0.25f, 1.0f, 0.3f};
      for (int c = 0; c < 4; ++c) {
        std::memcpy(at, p, sizeof p);
        const float corner[2] = {float(c >> 1), float(c & 1)};
        std::memcpy(at + sizeof p, corner, sizeof corner);
        at += size;
      }
    }
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * PARTICLES);
}
BENCHMARK(particle_vertices_anchor)->Unit(benchmark::kMicrosecond);

}  // namespace
