// Reading every entry of a 64 MB archive through the file layer, stored and compressed, against
// the raw limits on the same bytes: one sequential read of the file, and zlib and libdeflate
// inflate of the same streams straight from memory (libdeflate is the anchor for compressed reads).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <libdeflate.h>
#include <string>
#include <vector>
#include <zlib.h>

#include "base/byte_stream.h"
#include "base/cfile.h"
#include "base/packfile.h"
#include "base/packfile_writer.h"
#include "base/random.h"
#include "bench/bench_read.h"
#include "platform/os_file.h"

namespace {

constexpr uint32_t ENTRY_COUNT = 256;
constexpr uint32_t ENTRY_SIZE = 256 * 1024;  // 64 MB in all

struct fixture {
  std::string folder;
  std::string stored;
  std::string compressed;
  std::vector<std::string> names;
  std::vector<uint8_t> buffer = std::vector<uint8_t>(ENTRY_SIZE);

  fixture() {
    char pattern[] = "/tmp/zvk_bench_XXXXXX";
    folder = mkdtemp(pattern) ? pattern : "/tmp";
    // Half words from a small vocabulary, half noise: compresses about 2:1 like game data.
    std::vector<uint8_t> data(size_t{ENTRY_COUNT} * ENTRY_SIZE);
    mt_random_generator rng(1);
    static const char* const words[] = {"mesh ", "anim ", "rig ", "zone ", "cell ", "light ", "road ", "human "};
    for (size_t i = 0; i < data.size();) {
      uint32_t r = rng.next();
      if (r & 1) {
        for (const char* w = words[(r >> 1) & 7]; *w && i < data.size(); ++w) data[i++] = static_cast<uint8_t>(*w);
      } else {
        data[i++] = static_cast<uint8_t>(r >> 8);
      }
    }
    std::vector<packfile_input> inputs(ENTRY_COUNT);
    for (uint32_t i = 0; i < ENTRY_COUNT; ++i) names.push_back("data\\entry_" + std::to_string(i) + ".bin");
    for (uint32_t i = 0; i < ENTRY_COUNT; ++i)
      inputs[i] = {names[i].c_str(), data.data() + size_t{i} * ENTRY_SIZE, ENTRY_SIZE};
    stored = write(inputs, 0, "stored.qpf_pc");
    compressed = write(inputs, PACKFILE_WRITE_COMPRESS_ENTRIES, "compressed.qpf_pc");
  }
  ~fixture() {
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  }

  std::string write(const std::vector<packfile_input>& inputs, uint32_t flags, const char* name) {
    std::string path = folder + "/" + name;
    cfile* f = cf_open(path.c_str(), "wb");
    packfile_write(*f, inputs.data(), ENTRY_COUNT, flags);
    cf_close(f);
    return path;
  }
};

fixture& bench_data() {
  static fixture f;
  return f;
}

void plain_sequential_read(benchmark::State& state) {
  fixture& f = bench_data();
  int64_t bytes = 0;
  for (auto _ : state) bytes += bench_read_file(f.stored.c_str(), f.buffer);
  state.SetBytesProcessed(bytes);
}

// Opens and reads every entry by name; with argument 1 each pass also mounts and unmounts the archive.
void read_all_entries(benchmark::State& state, const std::string& path) {
  fixture& f = bench_data();
  int64_t bytes = 0;
  bool remount = state.range(0);
  packfile* p = remount ? nullptr : packfile_mount(path.c_str(), PACKFILE_GROUP_MAIN, 0);
  for (auto _ : state) {
    if (remount) p = packfile_mount(path.c_str(), PACKFILE_GROUP_MAIN, 0);
    for (const std::string& name : f.names) {
      cfile* file = cf_open(name.c_str(), "rb");
      bytes += static_cast<int64_t>(cf_read(f.buffer.data(), cf_get_size(file), file));
      cf_close(file);
    }
    if (remount) packfile_unmount(p);
  }
  if (!remount) packfile_unmount(p);
  state.SetBytesProcessed(bytes);
}

void packfile_read_stored(benchmark::State& state) {
  cf_init("/nonexistent");
  read_all_entries(state, bench_data().stored);
}

void packfile_read_compressed(benchmark::State& state) {
  cf_init("/nonexistent");
  read_all_entries(state, bench_data().compressed);
}

// Expands every stream of the compressed archive, already in memory, with `expand(in, size, out)`
// answering the bytes made.
template <typename Expand>
void raw_inflate(benchmark::State& state, Expand expand) {
  fixture& f = bench_data();
  os_file_map map;
  os_map_file(f.compressed.c_str(), &map);
  packfile* p = packfile_load_preloaded_from_memory(map.data, map.size, "raw", PACKFILE_GROUP_CACHE);
  byte_reader header(map.data + 28, 4);
  const uint8_t* block = map.data + header.u32();
  int64_t bytes = 0;
  for (auto _ : state) {
    for (uint32_t i = 0; i < ENTRY_COUNT; ++i) {
      const packfile_entry* e = packfile_entry_at(p, i);
      bytes += static_cast<int64_t>(expand(block + e->data_offset, e->stored_size, f.buffer.data()));
    }
  }
  packfile_unmount(p);
  os_unmap_file(&map);
  state.SetBytesProcessed(bytes);
}

// zlib with its own allocator.
void raw_zlib_inflate(benchmark::State& state) {
  raw_inflate(state, [](const uint8_t* in, uint32_t size, uint8_t* out) {
    z_stream s{};
    inflateInit(&s);
    s.next_in = const_cast<Bytef*>(in);
    s.avail_in = size;
    s.next_out = out;
    s.avail_out = ENTRY_SIZE;
    inflate(&s, Z_FINISH);
    inflateEnd(&s);
    return s.total_out;
  });
}

// libdeflate's one-shot decoder (the anchor for whole compressed entries).
void raw_libdeflate_inflate(benchmark::State& state) {
  libdeflate_decompressor* decompressor = libdeflate_alloc_decompressor();
  raw_inflate(state, [decompressor](const uint8_t* in, uint32_t size, uint8_t* out) {
    size_t made = 0;
    libdeflate_zlib_decompress(decompressor, in, size, out, ENTRY_SIZE, &made);
    return made;
  });
  libdeflate_free_decompressor(decompressor);
}

}  // namespace

BENCHMARK(plain_sequential_read)->Unit(benchmark::kMillisecond);
BENCHMARK(packfile_read_stored)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(raw_zlib_inflate)->Unit(benchmark::kMillisecond);
BENCHMARK(raw_libdeflate_inflate)->Unit(benchmark::kMillisecond);
BENCHMARK(packfile_read_compressed)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
