// CRC throughput: our table-driven CRC against zlib's crc32 over the same bytes.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstring>
#include <iterator>
#include <vector>

#include "base/hash.h"
#include "base/random.h"

namespace {

// The generator is constructed with the same 1 on every call, so both CRC runs hash identical
// bytes for a given size. Each byte keeps the low 8 bits of one draw.
std::vector<uint8_t> make_buffer(size_t size) {
  std::vector<uint8_t> data(size);
  mt_random_generator gen(1);
  for (auto& b : data) b = static_cast<uint8_t>(gen.next());
  return data;
}

void bm_crc_buffer(benchmark::State& state) {
  auto data = make_buffer(static_cast<size_t>(state.range(0)));
  // The checksum is otherwise unused; DoNotOptimize keeps the compiler from dropping the call.
  for (auto _ : state) benchmark::DoNotOptimize(crc_buffer(data.data(), data.size(), 0));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

void bm_zlib_crc32(benchmark::State& state) {
  auto data = make_buffer(static_cast<size_t>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(crc32(0, data.data(), static_cast<uInt>(data.size())));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

const char* const NAMES[] = {"MaxSpeed",           "Door",  "weapon_pistol_01",      "ui_hud_player_left",
                             "TtWatchDog:FreeMem", "Havok", "zvk_ui_ingame_options", "Chunk_Name"};
// The lengths of NAMES in order, terminators left out: 100 bytes a pass. Summed by hand, so a
// changed name needs its term changed too, or both short runs report a wrong throughput.
constexpr size_t NAME_BYTES = 8 + 4 + 16 + 18 + 18 + 5 + 21 + 10;

void bm_name_crc_short(benchmark::State& state) {
  for (auto _ : state) {
    for (const char* name : NAMES) benchmark::DoNotOptimize(name_crc(name, 0));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * NAME_BYTES));
}

void bm_zlib_crc32_short(benchmark::State& state) {
  size_t lengths[std::size(NAMES)];
  // Measured before the timed loop, so zlib's side pays for no strlen, while name_crc gets just
  // the pointer.
  for (size_t i = 0; i < std::size(NAMES); ++i) lengths[i] = strlen(NAMES[i]);
  for (auto _ : state) {
    for (size_t i = 0; i < std::size(NAMES); ++i)
      benchmark::DoNotOptimize(crc32(0, reinterpret_cast<const Bytef*>(NAMES[i]), static_cast<uInt>(lengths[i])));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * NAME_BYTES));
}

}  // namespace

// The last argument, 1 << 20, is a 1 MiB buffer; bm_zlib_crc32 shares that size and 64 for direct
// comparison.
BENCHMARK(bm_crc_buffer)->Arg(64)->Arg(128)->Arg(256)->Arg(1 << 20);
BENCHMARK(bm_zlib_crc32)->Arg(64)->Arg(1 << 20);
BENCHMARK(bm_name_crc_short);
BENCHMARK(bm_zlib_crc32_short);
