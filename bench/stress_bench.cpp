// A full stress pass (budget lifted) over a tower of 1,000 pieces (10 x 10 x 10 linked boxes,
// its lowest layer anchored) against a breadth-first walk over the same piece graph from the
// same supports (the anchor, "stress_graph_walk"): the walk is the pass's floor.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/bench_chunks.h"
#include "destruction/building_runtime.h"
#include "destruction/chunk_registry.h"
#include "destruction/destroyable_shape.h"
#include "destruction/destruction_queue.h"
#include "destruction/stress.h"
#include "destruction/zvk_mover.h"
#include "physics/shape_registry.h"
#include "platform/physics/kit_system.h"
#include "tools/chunk_writer.h"

namespace {

// Both benchmarks work on one tower, which a static fixture builds, loads and anchors on first
// use, before the timing loop starts. The walk reads piece flags and link lists from the shape's
// state and writes only to its own buffers. The pass registers the same mover and updates until no
// work is left. A failed load or shape creation leaves the mover without a shape, and both
// benchmarks then skip.
constexpr int SIDE = 10;

struct stress_fixture {
  chunk_files files;
  std::vector<uint8_t> cpu, gpu;
  zvk_mover mover;
  stress_fixture() {
    chunk_desc d;
    d.materials = {"concrete"};
    // The y_z_x order matters to the anchoring below, which takes pieces 0 to 99 (SIDE * SIDE) as
    // the lowest layer.
    d.destroyables.push_back(bench::box_grid(SIDE, SIDE, SIDE, "tower", bench::grid_order::y_z_x, true));
    d.instances.push_back({0x100, "tower", 0, true});
    chunk_write(d, &files);
    // Another benchmark in the same process may have started the kit already; the registries are
    // set up here only together with it.
    if (!kit_system_is_started()) {
      kit_system_init(kit_system_info{});
      shape_registry_init();
      chunk_registry_init();
    }
    cpu = files.cpu;
    gpu = files.gpu;
    if (!chunk_load_callback("stress_tower.cchk_pc", nullptr, cpu.data(), static_cast<uint32_t>(cpu.size()), gpu.data(),
                             static_cast<uint32_t>(gpu.size())))
      return;
    const destroyable_base* base = chunk_find_by_name("stress_tower")->destroyables[0];
    mover.shape = destroyable_shape_create(base, 77);
    if (!mover.shape) return;
    for (uint32_t i = 0; i < base->piece_count; ++i) destroyable_shape_set_piece(mover.shape, i, true);
    destroyable_shape_update(mover.shape);
    // The lowest layer stands on the world; every link holds whatever it carries.
    for (uint32_t i = 0; i < SIDE * SIDE; ++i) mover.shape->state->pieces[i].flags |= PIECE_ANCHORED;
    for (uint32_t l = 0; l < base->link_count; ++l) mover.shape->state->links[l] = 1 << 30;
    building_runtime_of(&mover)->marks |= BUILDING_HAS_WORLD_ANCHORS;
    stress_hooks_get().random_range = [](int32_t min, int32_t) { return min; };
    stress_hooks_get().shake = [](float) {};
  }
};

stress_fixture& shared() {
  static stress_fixture f;
  return f;
}

void stress_graph_walk(benchmark::State& state) {
  stress_fixture& f = shared();
  if (!f.mover.shape) return state.SkipWithError("no shape");
  const zvk_destroyable_shape* shape = f.mover.shape;
  const uint32_t count = shape->base->piece_count;
  std::vector<uint8_t> seen(count);
  std::vector<uint16_t> open;
  open.reserve(count);
  for (auto _ : state) {
    std::fill(seen.begin(), seen.end(), 0);
    open.clear();
    // The index is 16 bits wide like the queue's entries, so the loop needs a piece count of at
    // most 65,535 to end.
    for (uint16_t p = 0; p < count; ++p)
      if (shape->state->pieces[p].flags & PIECE_ANCHORED) {
        seen[p] = 1;
        open.push_back(p);
      }
    // The vector is queue and record in one: the index moves forward and nothing is popped. The
    // seen marks let a piece in once, so the reserved room suffices and the final size is the
    // number of pieces reached.
    for (size_t at = 0; at < open.size(); ++at) {
      const destroyable_piece_state& ps = shape->state->pieces[open[at]];
      const uint16_t* list = shape->state->link_lists + ps.link_list;
      for (uint8_t k = 0; k < ps.intact_links; ++k) {
        const destroyable_link& l = shape->base->links[list[k]];
        const uint16_t other = static_cast<uint16_t>(l.piece_a) == open[at] ? static_cast<uint16_t>(l.piece_b)
                                                                            : static_cast<uint16_t>(l.piece_a);
        if (seen[other]) continue;
        seen[other] = 1;
        open.push_back(other);
      }
    }
    benchmark::DoNotOptimize(open.size());
  }
}

void stress_full_pass(benchmark::State& state) {
  stress_fixture& f = shared();
  if (!f.mover.shape) return state.SkipWithError("no shape");
  stress_set_budget_override(1 << 30);
  for (auto _ : state) {
    stress_register(&f.mover, false, false);
    int frames = 0;
    // At least one update runs before the test; the loop ends once nothing is current and the
    // queue ring is empty.
    do {
      stress_update();
      ++frames;
    } while (stress_current() || stress_ring_count(RING_QUEUE));
    destruction_queue_reset();
    benchmark::DoNotOptimize(frames);
  }
  // The override outlives this function, so the lifted budget must not stay set for later
  // benchmarks.
  stress_set_budget_override(0);
}

BENCHMARK(stress_graph_walk);
BENCHMARK(stress_full_pass);

}  // namespace
