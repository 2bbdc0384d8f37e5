// 1,000 bullet hits spread over 32 streamed demo cars through vehicle_apply_damage (the scales,
// the stimulus every 2000 ms, the parts collected within the hit's radius, the hit points and the
// thresholds, the lights near the hit; the parts' damage hook left empty), against the same 1,000
// hit points run through the part box-distance loop alone (the anchor).
//
// Closing note (default preset, side by side on the thread's CPU clock, five runs at a load of 24
// to 28): the 1,000 hits take 159-168 us at best (0.16 us a hit; median 0.20-0.32 us) against 74-86
// us for the distance loop alone, about 2.0 to 2.1 times.
#include <benchmark/benchmark.h>

#include "bench/bench_side_by_side.h"
#include "bench/vehicle_bench_fixture.h"
#include "physics/rigid_body.h"
#include "vehicles/vehicle.h"
#include "vehicles/vehicle_damage.h"
#include "vehicles/vehicle_parts.h"
#include "vehicles/vehicle_tweaks.h"

namespace {

using vehicle_bench::CARS;
using vehicle_bench::fixture;
using vehicle_bench::shared;

constexpr int HITS = 1000;
constexpr float HIT_RADIUS = 0.2f;
constexpr int32_t HIT_AMOUNT = 10;
// Enough hit points that no car starts smoking while the benchmark runs.
constexpr int32_t CAR_HIT_POINTS = 1 << 30;

// The hit points: around each car's box, on its sides and roof, spread along its length.
vector3 hit_point(const vehicle* v, int i) {
  const float along = static_cast<float>(i % 9) * 0.5f - 2.0f;
  const float side = (i & 1) ? 0.9f : -0.9f;
  const float up = (i % 3 == 0) ? 1.4f : 0.6f;
  return vector3_to_world(vector3{side, up, along}, v->position, v->orientation);
}

// Streams the cars in for one benchmark and out again after it.
struct streamed_cars {
  explicit streamed_cars(fixture* f) : cars(f->cars) {
    for (vehicle* v : cars) {
      v->stream_in_out(true);
      v->max_hit_points = v->hit_points = CAR_HIT_POINTS;
    }
  }
  ~streamed_cars() {
    for (vehicle* v : cars) v->stream_in_out(false);
    physics_entity_remove_flush();
  }
  std::vector<vehicle*>& cars;
};

// The 1,000 hits through the damage code (the cars' hit points are restored by the caller).
void bullet_hits(fixture* f) {
  const vector3 normal{0.0f, 1.0f, 0.0f};
  for (int i = 0; i < HITS; ++i) {
    vehicle* v = f->cars[static_cast<size_t>(i % CARS)];
    const vector3 at = hit_point(v, i / CARS);
    const vector3 impulse{0.0f, 0.0f, 100.0f};
    vehicle_apply_damage(v, nullptr, nullptr, VEHICLE_DAMAGE_BULLET, &at, &normal, HIT_RADIUS, HIT_AMOUNT, &impulse,
                         false);
  }
}

// The anchor: the same hit points against every part's box, nothing else.
void part_distances(fixture* f) {
  const float limit = HIT_RADIUS * HIT_RADIUS;
  int near = 0;
  for (int i = 0; i < HITS; ++i) {
    vehicle* v = f->cars[static_cast<size_t>(i % CARS)];
    const vector3 at = hit_point(v, i / CARS);
    for (uint32_t p = 0; p < v->model.part_count; ++p)
      if (vehicle_part_distance_sq_to_point(at, &v->model.parts[p], v) < limit) ++near;
  }
  benchmark::DoNotOptimize(near);
}

// Non-player damage at its full amount while the benchmark runs.
struct full_npc_damage {
  full_npc_damage() : saved(g_vehicle_tweaks.damage_multiplier_npc_vehicle) {
    g_vehicle_tweaks.damage_multiplier_npc_vehicle = 1.0f;
  }
  ~full_npc_damage() { g_vehicle_tweaks.damage_multiplier_npc_vehicle = saved; }
  float saved;
};

void vehicle_damage_bullet_hits(benchmark::State& state) {
  fixture* f = shared(state);
  if (!f) return;
  streamed_cars streamed(f);
  full_npc_damage full;
  for (auto _ : state) {
    bullet_hits(f);
    for (vehicle* v : f->cars) v->hit_points = CAR_HIT_POINTS;
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * HITS);
}
BENCHMARK(vehicle_damage_bullet_hits)->Unit(benchmark::kMicrosecond);

void vehicle_damage_part_distances(benchmark::State& state) {
  fixture* f = shared(state);
  if (!f) return;
  streamed_cars streamed(f);
  for (auto _ : state) part_distances(f);
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * HITS);
}
BENCHMARK(vehicle_damage_part_distances)->Unit(benchmark::kMicrosecond);

// Both in one round: the hits through the damage code, then the distance loop alone.
void vehicle_damage_side_by_side(benchmark::State& state) {
  fixture* f = shared(state);
  if (!f) return;
  streamed_cars streamed(f);
  full_npc_damage full;
  bench_side_by_side sides;
  for (auto _ : state) {
    sides.round(
        state, [&] { bullet_hits(f); }, [&] { part_distances(f); });
    for (vehicle* v : f->cars) v->hit_points = CAR_HIT_POINTS;
  }
  sides.report(state);
}
BENCHMARK(vehicle_damage_side_by_side)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
