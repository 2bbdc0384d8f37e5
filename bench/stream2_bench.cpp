// Streaming 256 MB of containers (64 containers of four 1 MB prims) through the device threads,
// load then unload, against the limit: one plain sequential read of the same files.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/stream2.h"
#include "base/byte_stream.h"
#include "base/cfile.h"
#include "base/random.h"
#include "bench/bench_read.h"

namespace {

constexpr int CONTAINER_COUNT = 64;
constexpr int PRIMS = 4;
constexpr uint32_t CPU_PART = 768 * 1024;
constexpr uint32_t GPU_PART = 256 * 1024;  // 4 MB per container

bool load_prim(const char*, stream2_container*, void*, uint32_t, void*, uint32_t) { return true; }
void unload_prim(const char*, stream2_container*) {}

struct fixture {
  std::string folder;
  std::vector<std::string> paths;
  std::vector<stream2_container*> containers;
  stream2_slot_allocator slots;
  std::vector<uint8_t> buffer;

  fixture() {
    char pattern[] = "/tmp/zvk_bench_XXXXXX";
    folder = mkdtemp(pattern) ? pattern : "/tmp";
    std::vector<uint8_t> bytes(CPU_PART);
    mt_random_generator rng(7);
    for (uint8_t& b : bytes) b = static_cast<uint8_t>(rng.next());
    cf_init(folder.c_str());
    stream2_init(false);
    const stream2_ext_pair pairs[] = {{".cchk_pc", ".gchk_pc"}};
    stream_type_register(2, "Chunks", 16, 16, load_prim, unload_prim, pairs, 1);
    const stream2_slot_class classes[] = {{PRIMS * CPU_PART, PRIMS * GPU_PART, CONTAINER_COUNT}};
    slots.init(16, 16, nullptr, classes, 1, "bench slots");
    for (int c = 0; c < CONTAINER_COUNT; ++c) {
      std::vector<std::string> names;
      std::vector<stream2_file_prim> prims;
      for (int p = 0; p < PRIMS; ++p) names.push_back("c" + std::to_string(c) + "_" + std::to_string(p) + ".cchk_pc");
      for (int p = 0; p < PRIMS; ++p)
        prims.push_back({names[p].c_str(), 2, bytes.data(), CPU_PART, bytes.data(), GPU_PART});
      memory_sink sink;
      stream2_file_write(sink, prims.data(), PRIMS);
      std::string name = "bench_" + std::to_string(c);
      paths.push_back(folder + "/" + name + ".str2_pc");
      cfile* f = cf_open(paths.back().c_str(), "wb");
      cf_write(sink.bytes().data(), sink.bytes().size(), f);
      cf_close(f);
      containers.push_back(stream2_container_add(name.c_str(), 15, &slots));
    }
    buffer.resize(PRIMS * (CPU_PART + GPU_PART) + 4096);
  }
  ~fixture() {
    stream2_shutdown();
    slots.destroy();
    cf_shutdown();
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  }
};

fixture& bench_data() {
  static fixture f;
  return f;
}

void stream2_plain_sequential_read(benchmark::State& state) {
  fixture& f = bench_data();
  int64_t bytes = 0;
  for (auto _ : state) {
    for (const std::string& path : f.paths) bytes += bench_read_file(path.c_str(), f.buffer);
  }
  state.SetBytesProcessed(bytes);
}
BENCHMARK(stream2_plain_sequential_read)->Unit(benchmark::kMillisecond)->UseRealTime();

void stream2_containers_through_devices(benchmark::State& state) {
  fixture& f = bench_data();
  int64_t bytes = 0;
  for (auto _ : state) {
    for (stream2_container* c : f.containers) stream2_container_add_ref(c);
    for (stream2_container* c : f.containers) {
      if (!stream2_container_wait(c)) state.SkipWithError("a container failed to load");
      bytes += c->cpu_bytes + c->gpu_bytes;
    }
    // wait took a second reference
    for (stream2_container* c : f.containers) stream2_container_release(c);
    for (stream2_container* c : f.containers) stream2_container_release(c);
    stream2_pump();
  }
  state.SetBytesProcessed(bytes);
}
BENCHMARK(stream2_containers_through_devices)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
