// The detour groups' per-frame cost on the demo zone's foot mesh: 1,000 footprints (a car park of
// 100 vehicles, 300 crates and 600 standing characters), then a third of them moving. Each of 600
// frames runs the obstacles' share (the moving third's footprints released and built anew where
// they now stand, at most 11 a frame as the obstacle pass allows) and the group pass; the figures
// are the mean and 99th percentile per frame against a budget of 0.25 ms. The anchor rebuilds
// every group from scratch each frame from the same footprints (cluster, trace and block all).
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "ai/nav_blocked_links.h"
#include "ai/nav_detour_footprints.h"
#include "ai/nav_detour_groups.h"
#include "ai/nav_obstacles.h"
#include "base/random.h"
#include "bench/bench_side_by_side.h"
#include "bench/nav_bench_scene.h"

namespace {

using nav_bench::nav_scene;

constexpr int VEHICLES = 100, CRATES = 300, CHARACTERS = 600;
constexpr int OBSTACLES = VEHICLES + CRATES + CHARACTERS;
constexpr int FRAMES = 600;
constexpr int BUILDS_PER_FRAME = 11;
constexpr double BUDGET_S = 0.25e-3;

struct placed {
  vector3 position;
  float half_x, half_z, height, margin;
  uint8_t flags;
};

// A footprint as the footprints are built for an upright box: its square (turned by none) widened
// at the corners by the margin.
uint16_t build(const placed& p) {
  const uint16_t i = nav_detours().take();
  if (i == NAV_LIST_NONE) return i;
  nav_detour& d = nav_detours()[i];
  const float x0 = p.position.x - p.half_x - p.margin, x1 = p.position.x + p.half_x + p.margin;
  const float z0 = p.position.z - p.half_z - p.margin, z1 = p.position.z + p.half_z + p.margin;
  d.flags = p.flags;
  d.vertex_count = 4;
  d.vertices[0] = {x0, z0};
  d.vertices[1] = {x0, z1};
  d.vertices[2] = {x1, z1};
  d.vertices[3] = {x1, z0};
  d.box_min = {x0, p.position.y, z0};
  d.box_max = {x1, p.position.y + p.height, z1};
  d.group = nullptr;
  d.jitter = {};
  return i;
}

struct detour_scene {
  std::vector<placed> things;
  std::vector<nav_obstacle> obstacles;

  explicit detour_scene(const nav_scene& s) {
    random_seed(1234);
    // The car park: rows of vehicles 3 m apart side by side, 6 m nose to tail, at the first point.
    const vector3 park = s.points[0];
    for (int k = 0; k < VEHICLES; ++k)
      things.push_back(
          {park + vector3{3.0f * (k % 10), 0.0f, 6.0f * (k / 10)}, 1.0f, 2.25f, 1.6f, 0.6f, NAV_DETOUR_VEHICLE});
    // Crates in heaps of three and characters in groups of six around points of the mesh.
    for (int k = 0; k < CRATES; ++k) {
      const vector3 at =
          s.points[1 + k / 3] + vector3{random_float_range(-1.0f, 1.0f), 0.0f, random_float_range(-1.0f, 1.0f)};
      things.push_back({at, 0.5f, 0.5f, 1.0f, 0.6f, 0});
    }
    for (int k = 0; k < CHARACTERS; ++k) {
      const vector3 at =
          s.points[101 + k / 6] + vector3{random_float_range(-1.5f, 1.5f), 0.0f, random_float_range(-1.5f, 1.5f)};
      things.push_back({at, 0.25f, 0.25f, 1.9f, 0.3125f, 0});
    }
    obstacles.resize(OBSTACLES);
  }

  void reset_tables() {
    nav_detour_footprints_reset();
    nav_detour_groups_reset();
    for (int k = 0; k < OBSTACLES; ++k) obstacles[k].detour = build(things[k]);
  }

  // Every third obstacle moves: at most 11 of them a frame lose their footprint and get one where
  // they now stand, as the obstacle pass would build them.
  int cursor = 0;
  void move_some() {
    for (int n = 0; n < BUILDS_PER_FRAME; ++n) {
      const int k = 3 * (cursor++ % (OBSTACLES / 3));
      placed& p = things[k];
      p.position.x += random_float_range(-0.6f, 0.6f);
      p.position.z += random_float_range(-0.6f, 0.6f);
      nav_detour_release(&obstacles[k], false);
      obstacles[k].detour = build(p);
    }
  }

  // The anchor's frame: every group freed and made again from the same footprints.
  void rebuild_all() {
    while (nav_detour_group* g = nav_detour_groups_first()) nav_detour_group_free(g, nullptr);
    for (;;) {
      bool formed = false;
      nav_detour_group* g = nav_detour_cluster(nullptr, &formed);
      if (!formed) break;
      if (g) nav_detour_group_block_cells(g);
      if (!g && nav_detour_groups_in_use() == NAV_DETOUR_GROUPS) break;
    }
  }
};

void nav_detour_passes_vs_rebuilding_every_group(benchmark::State& state) {
  nav_scene& s = nav_bench::nav_bench_scene(1000);
  if (!s.ok || static_cast<int>(s.points.size()) < 201) {
    state.SkipWithError("the demo zone's mesh did not load");
    return;
  }
  detour_scene scene(s);
  std::vector<double> ours, anchor;
  for (auto _ : state) {
    ours.clear();
    anchor.clear();
    scene.reset_tables();
    // Settle: the passes group the resting scene before anything moves.
    for (int f = 0; f < FRAMES; ++f) nav_detour_groups_update();
    for (int f = 0; f < FRAMES; ++f) {
      const double t0 = bench_thread_seconds();
      scene.move_some();
      nav_detour_groups_update();
      ours.push_back(bench_thread_seconds() - t0);
    }
    const int groups = nav_detour_groups_in_use();
    for (int f = 0; f < FRAMES / 10; ++f) {
      const double t0 = bench_thread_seconds();
      scene.rebuild_all();
      anchor.push_back(bench_thread_seconds() - t0);
    }
    state.SetIterationTime(bench_mean(ours) * FRAMES);
    state.counters["groups"] = groups;
  }
  const double mean = bench_mean(ours), p99 = bench_percentile(ours, 0.99), rebuild = bench_mean(anchor);
  state.counters["frame_mean_ms"] = mean * 1e3;
  state.counters["frame_p99_ms"] = p99 * 1e3;
  state.counters["budget_ms"] = BUDGET_S * 1e3;
  state.counters["rebuild_mean_ms"] = rebuild * 1e3;
  state.counters["rebuild_over_ours"] = mean > 0.0 ? rebuild / mean : 0.0;
  state.counters["cell_links"] = nav_detour_cell_links_in_use();
  state.counters["load"] = bench_load_average();
}
BENCHMARK(nav_detour_passes_vs_rebuilding_every_group)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
