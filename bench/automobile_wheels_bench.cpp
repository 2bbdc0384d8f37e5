// The automobile's wheels against the kit's (the anchor): 50 cars with the game's drive-train
// parts on the kit vehicle bench's rolling height field, 600 steps of 1/60 s after settling (see
// bench_automobile_fleet.h). One fleet stands on the game's wheel collision and its sub-stepped
// suspension, with rays (AI handling) or sphere casts (the player's handling); the anchor fleet on
// the kit's default ray collision and spring suspension. Each pair is stepped side by side.
// Counters: both times, the game's / the kit's time, the mean distance a car covers, and the cost
// of one wheel cast alone (every wheel of the settled fleet cast 100 times) in microseconds.
#include "bench/bench_automobile_fleet.h"

namespace {

using automobile_fleet::CARS;
using automobile_fleet::fleet;
using automobile_fleet::STEPS;
using automobile_fleet::wheel_kind;

constexpr int CAST_ROUNDS = 100;

// The mean time of one wheel cast over every wheel of the settled fleet, in microseconds.
template <class F>
double cast_microseconds(F& scene) {
  int casts = 0;
  const double start = bench_thread_seconds();
  for (int round = 0; round < CAST_ROUNDS; ++round)
    for (auto& v : scene.cars)
      for (int w = 0; w < v->wheel_count(); ++w) {
        kit_vehicle_cast_result result;
        static_cast<kit_vehicle_ray_wheel_collide*>(v->wheel_collide())->cast_wheel(*v, scene.world, w, &result);
        ++casts;
      }
  return casts > 0 ? (bench_thread_seconds() - start) * 1e6 / casts : 0.0;
}

template <wheel_kind WHEELS>
void game_against_kit(benchmark::State& state) {
  kit_system_init(kit_system_info{});
  g_vehicle_tweaks.automobile_max_forward_slip_no_shift = 3.0f;
  double game_total = 0.0, kit_total = 0.0;
  for (auto _ : state) {
    fleet<true, WHEELS> game;
    fleet<true> kit;
    game.settle();
    kit.settle();
    state.counters["cast_us_game"] = cast_microseconds(game);
    state.counters["cast_us_kit"] = cast_microseconds(kit);
    game_total = kit_total = 0.0;
    bench_paired_steps(game, kit, STEPS, &game_total, &kit_total, [&] {
      game.moved();
      kit.moved();
    });
    state.SetIterationTime(game_total);
    state.counters["distance_game"] = game.mean_distance();
    state.counters["distance_kit"] = kit.mean_distance();
  }
  state.counters["game_ms"] = game_total * 1e3;
  state.counters["kit_ms"] = kit_total * 1e3;
  state.counters["game_over_kit"] = kit_total > 0.0 ? game_total / kit_total : 0.0;
  state.counters["game_us_per_wheel_step"] = game_total * 1e6 / (double(CARS) * 4.0 * STEPS);
  kit_system_shutdown();
}

void bm_automobile_wheels_rays(benchmark::State& state) { game_against_kit<automobile_fleet::GAME_RAY_WHEELS>(state); }
void bm_automobile_wheels_spheres(benchmark::State& state) {
  game_against_kit<automobile_fleet::GAME_SPHERE_WHEELS>(state);
}

}  // namespace

BENCHMARK(bm_automobile_wheels_rays)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();
BENCHMARK(bm_automobile_wheels_spheres)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();
