// hash_table against std::unordered_map, locked_pool against malloc/free, with the same keys and counts.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <unordered_map>
#include <vector>

#include "base/hash_table.h"
#include "base/locked_pool.h"

namespace {

// The 5,000 keys fill 5000 / 7280, about 69 %, of the slots. The unordered_map reserves for the
// same number, so it does not rehash while being timed.
constexpr uint32_t SLOTS = 7280;
constexpr uint32_t KEYS = 5000;  // a well-filled handle index

// A linear congruential sequence modulo 2^32; the first key is 87628868. The increment is odd and
// the multiplier less one is divisible by four, so no value repeats within 2^32 steps. The keys
// are therefore distinct, and no emplace is dropped as a duplicate.
std::vector<uint32_t> handle_keys() {
  std::vector<uint32_t> keys(KEYS);
  uint32_t state = 12345;
  for (auto& key : keys) key = state = state * 1664525u + 1013904223u;
  return keys;
}

void bm_hash_table_insert(benchmark::State& state) {
  auto keys = handle_keys();
  auto table = std::make_unique<uint_data_hash_table<uint32_t, SLOTS>>();
  for (auto _ : state) {
    table->clear();
    for (uint32_t i = 0; i < KEYS; ++i) table->insert(keys[i], i);
    benchmark::DoNotOptimize(table->count());
  }
  state.SetItemsProcessed(state.iterations() * KEYS);
}

void bm_unordered_map_insert(benchmark::State& state) {
  auto keys = handle_keys();
  std::unordered_map<uint32_t, uint32_t> map;
  map.reserve(SLOTS);
  for (auto _ : state) {
    // clear() destroys the nodes, so from the second round on the time includes freeing 5,000 of
    // them as well as allocating them again.
    map.clear();
    for (uint32_t i = 0; i < KEYS; ++i) map.emplace(keys[i], i);
    benchmark::DoNotOptimize(map.size());
  }
  state.SetItemsProcessed(state.iterations() * KEYS);
}

void bm_hash_table_find(benchmark::State& state) {
  auto keys = handle_keys();
  auto table = std::make_unique<uint_data_hash_table<uint32_t, SLOTS>>();
  for (uint32_t i = 0; i < KEYS; ++i) table->insert(keys[i], i);
  for (auto _ : state) {
    uint32_t sum = 0;
    // Measures hits only: the result is dereferenced unchecked, so every key must have been
    // inserted above. The sum, 0 + 1 + ... + 4999 = 12497500, fits in 32 bits.
    for (uint32_t key : keys) sum += *table->find(key);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * KEYS);
}

void bm_unordered_map_find(benchmark::State& state) {
  auto keys = handle_keys();
  std::unordered_map<uint32_t, uint32_t> map;
  map.reserve(SLOTS);
  for (uint32_t i = 0; i < KEYS; ++i) map.emplace(keys[i], i);
  for (auto _ : state) {
    uint32_t sum = 0;
    for (uint32_t key : keys) sum += map.find(key)->second;
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * KEYS);
}

constexpr int RECORDS = 256;
struct record44 {
  char bytes[44];
};

void bm_locked_pool_take_free(benchmark::State& state) {
  auto pool = std::make_unique<locked_pool_of<record44, RECORDS>>("bench");
  record44* held[RECORDS];
  for (auto _ : state) {
    // All 256 records are out before the first goes back, so each round takes as many as the pool
    // was sized for.
    for (auto& record : held) record = pool->take();
    for (auto* record : held) pool->free(record);
    benchmark::DoNotOptimize(held[0]);
  }
  state.SetItemsProcessed(state.iterations() * RECORDS);
}

void bm_malloc_free(benchmark::State& state) {
  void* held[RECORDS];
  for (auto _ : state) {
    for (auto& record : held) {
      record = malloc(sizeof(record44));
      // Without this the compiler may remove a malloc whose block is only ever freed.
      benchmark::DoNotOptimize(record);
    }
    for (auto* record : held) free(record);
  }
  state.SetItemsProcessed(state.iterations() * RECORDS);
}

}  // namespace

BENCHMARK(bm_hash_table_insert);
BENCHMARK(bm_unordered_map_insert);
BENCHMARK(bm_hash_table_find);
BENCHMARK(bm_unordered_map_find);
BENCHMARK(bm_locked_pool_take_free);
BENCHMARK(bm_malloc_free);
