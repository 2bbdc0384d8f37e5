// The fracture pass's island search over a building of 1,000 pieces (10 x 10 x 10 linked boxes)
// after a slab cut through its middle: the 200 pieces beside the cut are queued and the search
// finds the held lower half and the free upper half. The anchor ("fracture_anchor_bfs") is a plain
// breadth-first search from the same 200 pieces over the same intact-link graph with a visited
// array. Each iteration queues the pieces again and clears the search's marks. Measured: the
// island search about 2.5x the anchor (it also keeps the work ring, marks, held pieces and the
// fragment summary).
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/bench_chunks.h"
#include "destruction/chunk_registry.h"
#include "destruction/destroyable_shape.h"
#include "destruction/fracture.h"
#include "destruction/request_handlers.h"
#include "destruction/zvk_mover.h"
#include "physics/shape_registry.h"
#include "platform/physics/kit_system.h"
#include "tools/chunk_writer.h"

namespace {

constexpr int N = 10;

struct fixture {
  chunk_files files;
  std::vector<uint8_t> cpu, gpu;
  zvk_mover building;
  std::vector<uint32_t> cut;
  fixture() {
    chunk_desc d;
    d.materials = {"concrete"};
    d.destroyables.push_back(bench::box_grid(N, N, N, "block", bench::grid_order::y_z_x, true));
    chunk_write(d, &files);
    kit_system_init(kit_system_info{});
    shape_registry_init();
    chunk_registry_init();
    cpu = files.cpu;
    gpu = files.gpu;
    if (!chunk_load_callback("island.cchk_pc", nullptr, cpu.data(), static_cast<uint32_t>(cpu.size()), gpu.data(),
                             static_cast<uint32_t>(gpu.size())))
      return;
    const destroyable_base* base = chunk_find_by_name("island")->destroyables[0];
    zvk_destroyable_shape* shape = destroyable_shape_create(base, 1);
    if (!shape) return;
    for (uint32_t i = 0; i < base->piece_count; ++i) destroyable_shape_set_piece(shape, i, true);
    building.shape = shape;
    // The slab cut: every link between the layers y = 4 and y = 5 breaks.
    for (uint32_t link = 0; link < base->link_count; ++link) {
      const destroyable_link& l = base->links[link];
      const float ya = base->pieces[l.piece_a].position.y, yb = base->pieces[l.piece_b].position.y;
      if ((ya < 5.0f) != (yb < 5.0f)) {
        destroyable_shape_break_link(link, shape);
        cut.push_back(static_cast<uint32_t>(l.piece_a));
        cut.push_back(static_cast<uint32_t>(l.piece_b));
      }
    }
  }
  ~fixture() { building.shape = nullptr; }
};

fixture& get() {
  static fixture* f = new fixture();
  return *f;
}

void fracture_island_search(benchmark::State& state) {
  fixture& f = get();
  zvk_destroyable_shape* shape = f.building.shape;
  if (!shape) return state.SkipWithError("no building");
  fracture_entry entry;
  entry.building = &f.building;
  size_t found = 0;
  for (auto _ : state) {
    for (uint32_t piece : f.cut) destroyable_shape_queue_piece(shape, piece);
    fracture_split(&entry);
    found = entry.pieces.size();
    for (uint16_t piece : entry.pieces) shape->state->pieces[piece].flags &= ~(PIECE_STATE_VISITED | PIECE_STATE_FREE);
    benchmark::DoNotOptimize(found);
  }
  if (found != 500) state.SkipWithError("the search did not find the upper half");
}
BENCHMARK(fracture_island_search);

void fracture_anchor_bfs(benchmark::State& state) {
  fixture& f = get();
  const zvk_destroyable_shape* shape = f.building.shape;
  if (!shape) return state.SkipWithError("no building");
  const uint32_t n = shape->base->piece_count;
  std::vector<uint8_t> visited(n);
  std::vector<uint16_t> queue;
  queue.reserve(n);
  size_t found = 0;
  for (auto _ : state) {
    std::fill(visited.begin(), visited.end(), 0);
    queue.clear();
    for (uint32_t start : f.cut) {
      if (visited[start]) continue;
      visited[start] = 1;
      queue.push_back(static_cast<uint16_t>(start));
      for (size_t i = queue.size() - 1; i < queue.size(); ++i) {
        const destroyable_piece_state& p = shape->state->pieces[queue[i]];
        for (int k = 0; k < p.intact_links; ++k) {
          const destroyable_link& l = shape->base->links[shape->state->link_lists[p.link_list + k]];
          const uint16_t other = static_cast<uint16_t>(l.piece_a) == queue[i] ? static_cast<uint16_t>(l.piece_b)
                                                                              : static_cast<uint16_t>(l.piece_a);
          if (visited[other]) continue;
          visited[other] = 1;
          queue.push_back(other);
        }
      }
    }
    found = queue.size();
    benchmark::DoNotOptimize(found);
  }
  if (found != 1000) state.SkipWithError("the search did not visit every piece");
}
BENCHMARK(fracture_anchor_bfs);

}  // namespace
