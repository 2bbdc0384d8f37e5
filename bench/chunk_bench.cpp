// Loading a chunk of 1,000 pieces through the stream type's load callback (file read, destroyable
// read, shape registration and child shapes, then the unload) against the floor: copying the same
// bytes (the anchor, "chunk_copy_floor").
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "destruction/chunk_registry.h"
#include "physics/shape_registry.h"
#include "platform/physics/kit_system.h"
#include "tools/chunk_writer.h"

namespace {

// Both benchmarks draw on one fixture, which builds the chunk in memory, starts the physics kit
// and then the two registries. One times plain copies of its two buffers, the other the load
// callback on copies of them, and both report throughput over the same byte total, so the rates
// compare directly.
constexpr int SIDE = 10;  // 10 x 10 x 10 pieces

struct fixture {
  chunk_files files;
  fixture() {
    chunk_desc d;
    d.materials = {"concrete", "glass"};
    chunk_destroyable_desc block;
    block.groups.push_back({"block", matrix33()});
    for (int x = 0; x < SIDE; ++x)
      for (int y = 0; y < SIDE; ++y)
        for (int z = 0; z < SIDE; ++z) {
          chunk_piece_desc p;
          p.position = {x + 0.5f, y + 0.5f, z + 0.5f};
          // Glass falls where the coordinate sum is a multiple of 7, as at (0, 0, 0) or (3, 4, 0).
          p.material = (x + y + z) % 7 ? "concrete" : "glass";
          block.pieces.push_back(p);
          // Links to the neighbours below in each axis (a lattice of 2,700 links).
          const int i = (x * SIDE + y) * SIDE + z;
          // The index matches the push order above, z running fastest: piece (1, 2, 3) is 123 and
          // links to 23, 113 and 122. The tests skip the low faces, which have no neighbour below.
          if (x) block.links.push_back({i, i - SIDE * SIDE, 1.0f});
          if (y) block.links.push_back({i, i - SIDE, 1.0f});
          if (z) block.links.push_back({i, i - 1, 1.0f});
        }
    d.destroyables.push_back(block);
    chunk_write(d, &files);
    kit_system_init(kit_system_info{});
    shape_registry_init();
    chunk_registry_init();
  }
};

fixture& shared() {
  // Built on the first call, which both benchmarks make before their timed loop, so setup runs
  // once a process and stays unmeasured.
  static fixture f;
  return f;
}

void chunk_copy_floor(benchmark::State& state) {
  fixture& f = shared();
  std::vector<uint8_t> cpu(f.files.cpu.size()), gpu(f.files.gpu.size());
  for (auto _ : state) {
    memcpy(cpu.data(), f.files.cpu.data(), cpu.size());
    memcpy(gpu.data(), f.files.gpu.data(), gpu.size());
    benchmark::DoNotOptimize(cpu.data());
    benchmark::DoNotOptimize(gpu.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(cpu.size() + gpu.size()));
}
BENCHMARK(chunk_copy_floor);

void chunk_load_callback_1000_pieces(benchmark::State& state) {
  fixture& f = shared();
  // The callback gets writable pointers, so it works on copies and the shared files stay as
  // written.
  std::vector<uint8_t> cpu(f.files.cpu), gpu(f.files.gpu);
  for (auto _ : state) {
    if (!chunk_load_callback("bench.cchk_pc", nullptr, cpu.data(), static_cast<uint32_t>(cpu.size()), gpu.data(),
                             static_cast<uint32_t>(gpu.size()))) {
      state.SkipWithError("the chunk did not load");
      break;
    }
    state.PauseTiming();
    // Unloaded with the clock stopped, so only the load is timed; the next iteration loads the
    // same name again.
    chunk_unload_callback("bench.cchk_pc", nullptr);
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(cpu.size() + gpu.size()));
}
BENCHMARK(chunk_load_callback_1000_pieces);

}  // namespace
