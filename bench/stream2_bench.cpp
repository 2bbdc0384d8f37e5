// Streaming 256 MB of containers (64 containers of four 1 MB prims) through the device threads,
// load then unload, against the limit: plain reads of the same files, one after another, each into
// its own buffer, the buffers together as large as the containers' slots. The files are synced and
// both sides make one untimed pass first, so every slot and buffer has been read into before timing
// (the first read into fresh pages costs far more than the reads that follow) and no write-back
// competes with the timed reads.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app/stream2.h"
#include "base/byte_stream.h"
#include "base/cfile.h"
#include "base/random.h"
#include "platform/os_file.h"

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
  std::vector<std::vector<uint8_t>> buffers;  // one per file, for the plain reads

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
    slots.init(4096, 4096, nullptr, classes, 1, "bench slots");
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
      // Synced, so no write-back of these pages is left to compete with the timed reads.
      int fd = os_file_open(paths.back().c_str(), OS_OPEN_WRITE);
      os_file_write_at(fd, sink.bytes().data(), sink.bytes().size(), 0);
      os_file_sync(fd);
      os_file_close(fd);
      containers.push_back(stream2_container_add(name.c_str(), 15, &slots));
      buffers.emplace_back(sink.bytes().size(), uint8_t{1});  // filled: its pages are in memory
    }
  }
  ~fixture() {
    stream2_shutdown();
    slots.destroy();
    cf_shutdown();
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  }
};

// Reads every file whole, each into its own buffer, with plain positioned reads; the bytes read.
int64_t plain_reads(fixture& f) {
  int64_t bytes = 0;
  for (int c = 0; c < CONTAINER_COUNT; ++c) {
    int fd = os_file_open(f.paths[c].c_str(), OS_OPEN_READ);
    bytes += os_file_read_at(fd, f.buffers[c].data(), f.buffers[c].size(), 0);
    os_file_close(fd);
  }
  return bytes;
}

// Loads every container through the devices and unloads them again; the bytes loaded, -1 on failure.
int64_t stream_all(fixture& f) {
  int64_t bytes = 0;
  for (stream2_container* c : f.containers) stream2_container_add_ref(c);
  for (stream2_container* c : f.containers) {
    if (!stream2_container_wait(c)) bytes = -1;
    if (bytes >= 0) bytes += c->cpu_bytes + c->gpu_bytes;
  }
  // wait took a second reference
  for (stream2_container* c : f.containers) stream2_container_release(c);
  for (stream2_container* c : f.containers) stream2_container_release(c);
  stream2_pump();
  return bytes;
}

fixture& bench_data() {
  static fixture f;
  static const bool warmed = plain_reads(f) > 0 && stream_all(f) > 0;
  if (!warmed) fprintf(stderr, "stream2 bench: the untimed first pass failed\n");
  return f;
}

// The anchor.
void stream2_plain_reads_into_separate_buffers(benchmark::State& state) {
  fixture& f = bench_data();
  int64_t bytes = 0;
  for (auto _ : state) bytes += plain_reads(f);
  state.SetBytesProcessed(bytes);
}
BENCHMARK(stream2_plain_reads_into_separate_buffers)->Unit(benchmark::kMillisecond)->UseRealTime();

void stream2_containers_through_devices(benchmark::State& state) {
  fixture& f = bench_data();
  int64_t bytes = 0;
  for (auto _ : state) {
    int64_t loaded = stream_all(f);
    if (loaded < 0) state.SkipWithError("a container failed to load");
    bytes += loaded;
  }
  state.SetBytesProcessed(bytes);
}
BENCHMARK(stream2_containers_through_devices)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
