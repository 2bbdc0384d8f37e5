// Breaking glass: 20 panes of 5 x 5 m, each struck near its middle and broken into close to its
// 300 shards (ring cut, jitter, clip against the pane, triangulation, shard records and the skinned
// batches of 64), against the floor: the base library's clip of the same final shard triangles
// against the pane's rectangle and the triangulation of each clipped polygon, with nothing else.
// Each iteration breaks the 20 panes and releases them; the counters give the shards and the
// milliseconds per pane. Measured on the sanitizer build (-O1, a loaded machine): 292 shards and
// 0.79 ms of CPU a pane, the breaking about 6.5x the floor's CPU time (15.7 ms against 2.4 ms for
// the 20 panes); the clip and triangulation are the small part, the ring cut, shard records and
// skinned batches the rest.
#include <benchmark/benchmark.h>

#include <vector>

#include "base/clock.h"
#include "base/geometry.h"
#include "base/mempool.h"
#include "base/random.h"
#include "effects/glass.h"
#include "render/resources/object_pool.h"
#include "render/resources/skin_instance.h"

namespace {

constexpr int PANES = 20;
constexpr float SIDE = 5.0f;

glass_pane_desc window() {
  glass_pane_desc d;
  d.box_min = {-SIDE * 0.5f, -0.01f, -SIDE * 0.5f};
  d.box_max = {SIDE * 0.5f, 0.01f, SIDE * 0.5f};
  return d;
}

struct glass_setup {
  static_mempool memory{1u << 20, "rl factory"};
  glass_setup() {
    rl_skin_bone_pools_set_pages(RL_SKIN_LARGE_PAGES, RL_SKIN_SMALL_PAGES);
    rl_skin_bone_pools_create();
    rl_skin_instance_pool().init(&memory);
    game_clock_reset();
    glass_reset();
  }
  ~glass_setup() {
    glass_reset();
    rl_skin_instance_pool().reset();
    rl_skin_bone_pools_destroy();
  }
};

// Breaks one pane and releases it; its shard count.
int break_one(int i) {
  const vector3 hit{0.05f * static_cast<float>(i % 5), 0.0f, 0.04f * static_cast<float>(i % 3)};
  glass_pane* pane = glass_pane_create(window(), hit, {0.0f, 0.0f, 0.0f});
  if (!pane) return 0;
  glass_update();
  const int shards = pane->in_use ? pane->shard_count : 0;
  glass_reset();
  return shards;
}

void glass_break_panes(benchmark::State& state) {
  glass_setup setup;
  random_seed(7);
  int64_t shards = 0;
  for (auto _ : state) {
    for (int i = 0; i < PANES; ++i) shards += break_one(i);
  }
  state.counters["shards_per_pane"] =
      benchmark::Counter(static_cast<double>(shards) / static_cast<double>(state.iterations() * PANES));
  state.counters["ms_per_pane"] = benchmark::Counter(static_cast<double>(state.iterations() * PANES),
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(glass_break_panes)->Unit(benchmark::kMillisecond);

// The floor: the final shard triangles of the same 20 panes, clipped and triangulated alone.
void glass_clip_floor(benchmark::State& state) {
  std::vector<vector2> triangles;
  {
    glass_setup setup;
    random_seed(7);
    for (int i = 0; i < PANES; ++i) {
      const vector3 hit{0.05f * static_cast<float>(i % 5), 0.0f, 0.04f * static_cast<float>(i % 3)};
      glass_pane* pane = glass_pane_create(window(), hit, {0.0f, 0.0f, 0.0f});
      if (!pane) continue;
      glass_update();
      const glass_shard* s = pane->shards;
      for (int n = 0; pane->in_use && n < pane->shard_count; ++n, s = s->next)
        for (int c = 0; c < 3; ++c) triangles.push_back({s->points[c].x, s->points[c].z});  // the pane spans x and z
      glass_reset();
    }
  }
  const vector2 rect[4] = {{-SIDE * 0.5f, SIDE * 0.5f},
                           {SIDE * 0.5f, SIDE * 0.5f},
                           {SIDE * 0.5f, -SIDE * 0.5f},
                           {-SIDE * 0.5f, -SIDE * 0.5f}};
  for (auto _ : state) {
    int made = 0;
    for (size_t t = 0; t + 2 < triangles.size(); t += 3) {
      vector2 clipped[POLYGON_MAX_POINTS];
      const int n = polygon_clip_convex(3, &triangles[t], 4, rect, clipped, POLYGON_MAX_POINTS);
      if (n < 3) continue;
      vector3 polygon[POLYGON_MAX_POINTS];
      int indices[3 * POLYGON_MAX_POINTS];
      for (int i = 0; i < n; ++i) polygon[i] = {clipped[i].x, clipped[i].y, 0.0f};
      made += polygon_triangulate(n, polygon, indices);
    }
    benchmark::DoNotOptimize(made);
  }
  state.counters["triangles"] = benchmark::Counter(static_cast<double>(triangles.size() / 3));
}
BENCHMARK(glass_clip_floor)->Unit(benchmark::kMillisecond);

}  // namespace
