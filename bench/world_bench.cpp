// object_from_handle over a full world table against std::unordered_map<uint32_t, object*> holding
// the same handles (the anchor), 1,000,000 lookups per iteration in a scattered order.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <unordered_map>
#include <vector>

#include "base/message.h"
#include "bench/bench_wiring.h"
#include "world/object_classes.h"
#include "world/object_type_registry.h"
#include "world/prop_keys.h"
#include "world/world.h"
#include "world/world_module.h"

namespace {

constexpr int LOOKUPS = 1000000;
// Handles made before a zone counts as full: number 6,999 still goes to zones[0], number 7,000 to
// zones[1]. Four zones cover indices up to 27,999.
constexpr int PER_ZONE = 7000;

struct full_world {
  std::vector<object_handle> handles;
  std::vector<uint32_t> order;
  std::unordered_map<uint32_t, object*> map;

  full_world() {
    // On failure handles and order stay empty, so both benchmarks loop over nothing and the
    // objects counter reads 0.
    if (!bench_wiring_install() || !world_module_init()) {
      fprintf(stderr, "world: %s\n", thread_scratch_text());
      return;
    }
    world* w = &world_main();
    const char* zone_names[] = {"bench_06_07", "bench_07_07", "bench_08_07", "bench_09_07"};
    world_zone* zones[4];
    for (int i = 0; i < 4; ++i) zones[i] = world_zone_add(w, zone_names[i]);
    const world_class_row* rows = world_class_rows();
    for (int c = 0; c < WORLD_CLASS_COUNT; ++c) {
      // Creates objects of one class until object_create returns null, then moves on to the next
      // class.
      for (;;) {
        world_zone* zone = zones[handles.size() / PER_ZONE];
        vector3 at = zone_center_from_name(zone->name);
        prop_block block;
        float xyz[3] = {at.x, at.y, at.z};
        prop_block_set_value(&block, pk_just_pos.hash, xyz, sizeof xyz);
        object* obj = object_create(w, object_type_id(rows[c].name), &block, zone, OBJECT_HANDLE_NONE);
        if (!obj) break;
        handles.push_back(obj->handle);
      }
    }
    map.reserve(handles.size());
    // Storing the pointers object_from_handle gives makes both sides add up the same values.
    for (object_handle handle : handles) map.emplace(handle, object_from_handle(w, handle));
    uint32_t state = 12345;
    order.resize(LOOKUPS);
    // The fixed seed repeats the same order every run. state keeps the full 32-bit value and only
    // the index is reduced, so an index may come up more than once.
    for (uint32_t& index : order) index = (state = state * 1664525u + 1013904223u) % handles.size();
  }
};

// Built on the first call and shared by both benchmarks, which call it ahead of their timed loops.
full_world& table() {
  static full_world instance;
  return instance;
}

void bm_object_from_handle(benchmark::State& state) {
  full_world& t = table();
  const world* w = &world_main();
  for (auto _ : state) {
    uintptr_t sum = 0;
    // Summing the pointers gives every lookup a used result, so the compiler can't drop the loop.
    for (uint32_t index : t.order) sum += reinterpret_cast<uintptr_t>(object_from_handle(w, t.handles[index]));
    benchmark::DoNotOptimize(sum);
  }
  state.counters["objects"] = static_cast<double>(t.handles.size());
  state.SetItemsProcessed(state.iterations() * LOOKUPS);
}

void bm_unordered_map_lookup(benchmark::State& state) {
  full_world& t = table();
  for (auto _ : state) {
    uintptr_t sum = 0;
    for (uint32_t index : t.order) {
      auto found = t.map.find(t.handles[index]);
      // A missing handle would add 0 to the sum.
      sum += reinterpret_cast<uintptr_t>(found == t.map.end() ? nullptr : found->second);
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * LOOKUPS);
}

}  // namespace

BENCHMARK(bm_unordered_map_lookup)->Unit(benchmark::kMillisecond);
BENCHMARK(bm_object_from_handle)->Unit(benchmark::kMillisecond);
