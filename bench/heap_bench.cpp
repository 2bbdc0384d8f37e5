// The interface heap against malloc under script-like churn: about 9,000 live blocks of 16 to 96
// bytes; each step frees a random block and takes a new one of a random size in its place, or
// resizes it (one step in eight). Both run the same steps.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

#include "base/heap_manager.h"
#include "base/random.h"

namespace {

constexpr size_t LIVE = 9000;
constexpr size_t STEPS = 1 << 16;

struct churn_step {
  uint32_t slot;
  uint32_t size;
  bool resize;
};

const std::vector<churn_step>& steps() {
  static const std::vector<churn_step> made = [] {
    std::vector<churn_step> out(STEPS);
    mt_random_generator rng(5);
    for (auto& step : out) {
      step.slot = rng.next() % LIVE;
      step.size = 16 + rng.next() % 81;
      step.resize = rng.next() % 8 == 0;
    }
    return out;
  }();
  return made;
}

template <typename Heap>
void run_churn(benchmark::State& state, Heap heap) {
  const std::vector<churn_step>& plan = steps();
  std::vector<void*> live(LIVE);
  for (size_t i = 0; i < LIVE; ++i) live[i] = heap.take(16 + i % 81);
  for (auto _ : state) {
    for (const churn_step& step : plan) {
      void*& block = live[step.slot];
      if (step.resize) {
        block = heap.resize(block, step.size);
      } else {
        heap.give_back(block);
        block = heap.take(step.size);
      }
    }
    benchmark::DoNotOptimize(live.data());
  }
  for (void* block : live) heap.give_back(block);
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * STEPS));
}

struct ui_heap_calls {
  void* take(size_t size) { return ui_alloc_realloc(nullptr, size); }
  void* resize(void* block, size_t size) { return ui_alloc_realloc(block, size); }
  void give_back(void* block) { ui_alloc_realloc(block, 0); }
};

struct malloc_calls {
  void* take(size_t size) { return malloc(size); }
  void* resize(void* block, size_t size) { return realloc(block, size); }
  void give_back(void* block) { free(block); }
};

void bm_ui_alloc_churn(benchmark::State& state) {
  ui_alloc_reset();
  run_churn(state, ui_heap_calls{});
}

void bm_malloc_churn(benchmark::State& state) { run_churn(state, malloc_calls{}); }

}  // namespace

BENCHMARK(bm_ui_alloc_churn);
BENCHMARK(bm_malloc_churn);
