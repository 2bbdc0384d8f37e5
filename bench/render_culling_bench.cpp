// The visibility manager's pass over 10,000 and 100,000 mesh-instance-sized entities scattered
// over a 2 km square (the scene's quadtree, one camera at the square's south edge looking north
// across it, 1 km far plane) against a brute-force loop that tests every entity's bounds against
// the same frustum (the anchor), which lists the entities it finds visible as the pass lists them.
// Both report microseconds per pass, the entities tested and the entities found visible; after its
// runs the pass's list must hold exactly the entities brute force lists (else the case reports an
// error). No renderer runs: no GPU query records are made and no occluders are listed, so the pass
// measures the walk, containment and the per-entity tests. The quadtree's sectors come from one
// shared pool, so one scene lives at a time: each size builds its own. The quadtree's depth limit
// is the render world's 10; ZVK_CULL_DEPTH=N tries other cell sizes.
//
// On a quiet machine (load 1-3, CPU time, `taskset -c 3`, five rounds, brute force / pass, min /
// median): the pass alone 13.0 / 15.7x at 10,000 and 14.6 / 21.3x at 100,000; with its marks 10.3 /
// 13.7x and 6.5 / 8.5x. With the marks at 100,000, 64 % of the samples (`perf record -e cpu-clock`)
// sit on the loads waiting for the listed entities' own cache lines (the prefetch of the entity a few
// records ahead stalls once every line-fill buffer is busy): the pass then runs at the core's memory
// parallelism, one line per visible entity, which the hand-off (its mask, stamp and `on_visible` on
// the entity itself) needs. Writing neither mask nor stamp (a trial) left the time unchanged.
//
// This round (load 8-13 on 8 cores, CPU time, `taskset -c 5`, five interleaved rounds of the build
// before and after in one run, brute force / pass in each round, min / median): with cut subtrees
// of up to 96 records listed as one cell, the records of a cell tested against its one
// bounds-reading view alone (a single open plane's form kept in registers), the answers kept by the
// records' shape (flags, render flags, list, kind, read in one load) and their plane test's outcome
// and shared by cells of the same views, and stretches of records of one shape taking that answer
// without the checks: the pass with its marks went from 5.9x to 12.5x (median; min 3.9 -> 10.2x) at
// 10,000 (33.8 -> 19.2 us) and from 6.4x to 9.3x (min 4.3 -> 7.9x) at 100,000 (390 -> 297 us);
// the pass alone from 6.6x to 12.1x (31.6 -> 18.4 us) and from 9.8x to 19.0x (255 -> 144 us). Brute
// force in the same runs: 197-360 us and 2,501-4,830 us. At 100,000 the marks take about half the
// pass (one cache line of each of the 25,268 listed entities: its table pointer for `on_visible`,
// its mask and stamp); loading the entities 12, 16 or 32 records ahead, or writing the marks in
// chunks of 16 to 64 after their entities were asked for, gave nothing beyond the noise. By
// instruction count (callgrind, one warm pass; brute force with its list 2,252,696 at 10,000 and
// 22,776,955 at 100,000): with marks 584,622 -> 266,001 (3.9 -> 8.5x) and 3,834,285 -> 1,806,892
// (5.9 -> 12.6x); alone 562,097 -> 276,540 and 3,638,386 -> 1,922,870. Brute force is sensitive to
// the entities' order in memory: with the entities allocated in rows of position its branches
// become predictable and it ran in 1,343-1,432 us at 100,000 instead of 2,504-2,817 (tried, not
// kept: the scene keeps its entities in the order they were made, as a level's are).
//
// The buckets are packed by the hand-off step (as the game does it, before any pass), never by the
// pass itself: the render thread's walk must not move record arrays the main thread writes into.
// Measured with that change (load 3.6-10 on 8 cores, CPU time, `taskset -c 6`, five interleaved
// rounds of the build before and after, brute force / pass in each run, min / median; times are
// min / median): the pass alone 30.2 / 32.6 -> 29.8 / 43.1 us at 10,000 and 224 / 240 -> 243 / 255
// us at 100,000; with its marks 31.2 / 32.7 -> 32.1 / 33.0 us (6.0 / 6.8x -> 5.8 / 6.1x) and
// 356 / 364 -> 356 / 385 us (6.7 / 7.6x -> 4.6 / 6.8x; brute force varied 2,390-3,520 us). The
// spread is the load's: by instruction count (callgrind, one warm pass with its marks and the
// bench's counters) 591,140 -> 589,948 at 10,000 and 3,841,095 -> 3,839,863 at 100,000, the same
// work less the per-bucket check the walk dropped; 488 and 524 cells as before.
//
// Round before (load 9-14 on 8 cores, CPU time, `taskset -c 5`, five interleaved rounds of the
// build before and after, brute force / pass in each run, min / median): with each plane's values
// formed from plane forms kept as the walk starts (the corner as centre plus sign times half
// extents, both points' values in one pair of doubles, no corner index decoded per test), the pass
// alone went from 5.8 / 5.9x to 6.0 / 6.3x at 10,000 (33.8 -> 31.4 us, medians) and from 9.2 /
// 9.8x to 10.7 / 11.0x at 100,000 (257 -> 237 us); with its marks from 5.2 / 5.4x to 5.3 / 5.9x
// (36.9 -> 32.5 us) and from 5.8 / 6.3x to 7.1 / 8.0x (397 -> 348 us; brute force itself varied
// 2,440-3,400 us with the load). By instruction count (callgrind): 10,000: pass 641,000 -> 564,000
// (3.5 -> 4.0x the anchor's 2.24 million), with marks 663,000 -> 586,000; 100,000: pass 4.14 ->
// 3.65 million (5.5 -> 6.2x), with marks 4.34 -> 3.85 million. Tried and dropped, no gain: the
// plain run's inputs kept in locals (same count, times within the noise). Left: at 10,000 the
// walk (~177,000 per pass) and the records of cut sectors; at 100,000 the marks' cache line per
// listed entity (~110 us).
//
// Earlier round (load 7-8 on 8 cores, CPU time, `taskset -c 5`, five interleaved rounds of the
// build before and after, brute force / pass in each run, min / median): with the 256 m buckets'
// packed runs (a subtree inside every view is one cell: 488 cells instead of 1,171 at 10,000),
// the kept flag answer, the inlined per-record steps, the marks written as they are made and the
// paired plane values, the pass alone went from 1.9 / 3.3x to 5.8 / 5.9x at 10,000 (62 -> 34 us)
// and from 4.1 / 5.2x to 9.5 / 10.1x at 100,000 (409 -> 242 us at best); with its marks from
// 1.5 / 3.0x to 5.5 / 5.5x (64 -> 36 us) and from 3.5 / 4.1x to 6.3 / 6.4x (580 -> 305 us at
// best). By instruction count (callgrind, the anchor's 213-216 per test plus 11 of loop per
// entity): 10,000: pass 843,000 -> 642,000 (2.7 -> 3.5x), with marks 915,000 -> 663,000;
// 100,000: pass 5.47 -> 4.14 million (4.2 -> 5.5x), with marks 6.20 -> 4.32 million. The times
// beat the counts since the records are read in runs. Left: the walk over ~900 sector tests and
// ~1,060 records in sectors cut by a plane at 10,000 (a third of the instructions each), and the
// marks' one cache line per listed entity (table pointer, mask and stamp; `on_visible` needs the
// table pointer, so a mask array beside the entities would not spare the touch). Tried here and
// dropped, no gain: buckets of 512 m or 128 m, loading the entities 16 or 32 records ahead.
//
// Earlier rounds:
// Measured on a busy 8-core machine (load 18-27), CPU time, brute force / pass in the same run:
// with the entities read through their pointers (one run), 4.7x at 10,000 and 6.3x at 100,000;
// with the sectors' records and the marks left for after the walk (eleven runs), the pass alone
// 2.4-5.2x (median 3.7x) at 10,000 and 9.7-16.4x (median 12.6x) at 100,000, the pass with its
// marks 2.2-3.9x (median 3.0x) and 5.8-10.8x (median 8.4x). At 10,000 the walk over ~1,200 cells
// of 32 m outweighs the entities: with 128 m cells (ZVK_CULL_DEPTH=8) the pass is 5.0-8.4x there.
// A later round (load ~25, minimum of 15 repetitions, CPU time): the pass 54-63 us against brute
// force 217-286 us (3.6-5.3x). Tried and dropped, no gain beyond the noise: testing each cell's
// entities as the walk lists it (80-89 us: the separate output pass overlaps its loads better),
// one-cache-line cells with the sectors' walk fields first, and a flags-only entity test for cells
// whose views read no bounds. By instruction count (callgrind) the pass is about 840,000 per run
// against 2.1 million for brute force: the walk costs about 230 per sector and each record about
// 190 (its views' test 100, listing and marking 90).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "base/mempool.h"
#include "base/message.h"
#include "render/core/camera.h"
#include "render/core/frustum.h"
#include "render/core/frustum_tests.h"
#include "render/scene/quadtree.h"
#include "render/scene/scene.h"
#include "render/scene/scene_renderer.h"
#include "render/scene/visibility.h"

namespace {

constexpr float HALF_SQUARE = 1000.0f;

// The quadtree's depth limit: the render world's 10, or ZVK_CULL_DEPTH to try other cell sizes.
int32_t culling_depth_limit() {
  const char* named = std::getenv("ZVK_CULL_DEPTH");
  const int32_t depth = named != nullptr ? int32_t(std::atoi(named)) : 10;
  return depth >= 1 && depth <= RL_QUADTREE_DEPTH_LIMIT ? depth : 10;
}

struct bench_entity final : rl_scene_entity {
  void release() override {}
};

struct culling_scene {
  static_mempool memory{8u << 20, "rl factory"};
  rl_scene* scene = nullptr;
  rl_camera* camera = nullptr;
  std::vector<std::unique_ptr<bench_entity>> entities;
  std::vector<rl_scene_entity*> output_storage;
  rl_entity_list output;

  explicit culling_scene(int count) {
    if (!rl_quadtree_sector_pool().init(&memory)) std::fprintf(stderr, "sector pool: %s\n", thread_scratch_text());
    scene = rl_scene_new();
    for (rl_partition_system*& p : scene->partitions) p = rl_quadtree_new();
    static_cast<rl_quadtree*>(scene->partitions[0])->depth_limit = culling_depth_limit();
    uint32_t seed = 2024;
    auto next = [&seed] {
      seed = seed * 1664525u + 1013904223u;
      return float(seed >> 8) / float(1 << 24);
    };
    for (int i = 0; i < count; ++i) {
      entities.push_back(std::make_unique<bench_entity>());
      bench_entity* e = entities.back().get();
      e->kind = RL_KIND_INSTANCE;
      e->visibility_list = RL_LIST_INSTANCES;
      bounding_volume local;
      const float half = 0.5f + 2.0f * next();
      local.half_extents = {half, half, half};
      local.radius = vector3_length(local.half_extents);
      e->set_local_bounds(local);
      e->set_position({(next() * 2.0f - 1.0f) * HALF_SQUARE, half, (next() * 2.0f - 1.0f) * HALF_SQUARE});
      rl_scene_add_entity(scene, e);
    }
    // The game's hand-off packs the partitions' buckets; the walk reads the packs.
    for (rl_partition_system* p : scene->partitions) rl_quadtree_pack_stale(dynamic_cast<rl_quadtree*>(p));
    camera = rl_camera_new();
    camera->set_position({0.0f, 20.0f, -HALF_SQUARE});
    camera->near_distance = 0.1f;
    camera->far_distance = 1000.0f;
    view_frustum_build_fov(camera->frustum, camera->transform.orientation, camera->transform.position, 90.0f, 60.0f,
                           0.1f, 1000.0f);
    view_frustum_build_fov(camera->far_frustum, camera->transform.orientation, camera->transform.position, 90.0f, 60.0f,
                           0.1f, 3000.0f);
    output_storage.resize(size_t(count));
    output.entities = output_storage.data();
    output.capacity = int32_t(output_storage.size());
    rl_visibility_manager* m = rl_visibility_manager_of(scene);
    if (m == nullptr) std::fprintf(stderr, "no visibility manager: %s\n", thread_scratch_text());
  }
  ~culling_scene() {
    if (scene != nullptr) scene->release();  // the partitions let go of the entities first
    if (camera != nullptr) camera->release();
    rl_quadtree_sector_pool().reset();
  }
};

culling_scene& bench_scene(int count) {
  static std::unique_ptr<culling_scene> s;
  static int built = 0;
  if (built != count) {
    s.reset();
    s = std::make_unique<culling_scene>(count);
    built = count;
  }
  return *s;
}

// Every entity's bounds against the frustum, the visible ones listed (the set the pass lists).
int brute_force_list(culling_scene& s, rl_scene_entity** out) {
  const view_frustum& frustum = s.camera->frustum;
  int visible = 0;
  for (const auto& e : s.entities) {
    if ((e->flags & RL_ENTITY_BOUNDS_DIRTY) != 0) rl_scene_entity_refresh_world_bounds(e.get());
    if (!view_frustum_sphere_box_outside(e->world_bounds, frustum)) out[visible++] = e.get();
  }
  return visible;
}

void bm_anchor_brute_force_frustum(benchmark::State& state) {
  culling_scene& s = bench_scene(int(state.range(0)));
  std::vector<rl_scene_entity*> listed(s.entities.size());
  int visible = 0;
  for (auto _ : state) {
    visible = brute_force_list(s, listed.data());
    benchmark::DoNotOptimize(listed.data());
  }
  state.counters["tested"] = double(s.entities.size());
  state.counters["visible"] = visible;
}
BENCHMARK(bm_anchor_brute_force_frustum)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

// The pass: walk, per-entity tests from the sectors' records and the output lists. What it writes on
// the listed entities (layer masks, stamps, `on_visible`) waits in the mark list; the anchor writes
// nothing, so this is the like-for-like figure.
void visibility_pass(benchmark::State& state, bool with_marks) {
  culling_scene& s = bench_scene(int(state.range(0)));
  rl_visibility_manager* m = rl_visibility_manager_of(s.scene);
  if (m == nullptr) {
    state.SkipWithError("no visibility manager");
    return;
  }
  m->outputs[RL_LIST_INSTANCES] = &s.output;
  rl_visibility_set_frustums(m, s.camera);
  for (auto _ : state) {
    s.output.count = 0;
    if (with_marks)
      m->compute(s.scene, s.camera);
    else
      m->compute_lists(s.scene, s.camera);
    benchmark::DoNotOptimize(s.output.count);
  }
  m->apply_marks();
  // The pass must list what brute force lists.
  std::vector<rl_scene_entity*> expected(s.entities.size());
  expected.resize(size_t(brute_force_list(s, expected.data())));
  std::vector<rl_scene_entity*> listed(s.output.entities, s.output.entities + s.output.count);
  std::sort(expected.begin(), expected.end());
  std::sort(listed.begin(), listed.end());
  if (listed != expected) state.SkipWithError("the pass and brute force list different entities");
  int64_t tested = 0;
  for (int32_t c = 0; c < m->cell_count; ++c)
    tested += m->cells[c].items != nullptr ? m->cells[c].item_count : m->cells[c].node->entity_count;
  state.counters["tested"] = double(tested);
  state.counters["visible"] = s.output.count;
  state.counters["cells"] = m->cell_count;
}

void bm_visibility_pass(benchmark::State& state) { visibility_pass(state, false); }
BENCHMARK(bm_visibility_pass)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

// The same with the marks written on the entities, as the renderer's frame runs it.
void bm_visibility_pass_and_marks(benchmark::State& state) { visibility_pass(state, true); }
BENCHMARK(bm_visibility_pass_and_marks)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

}  // namespace
