// The automobile's wheels against the kit's (the anchor): 50 cars with the game's drive-train
// parts on the demo territory's ground (the zone "demo_08_08" read by the game's terrain loader;
// bench_automobile_fleet.h), 600 steps of 1/60 s after settling. One fleet stands on the game's
// wheel collision and its sub-stepped suspension, with rays (AI handling) or sphere casts (the
// player's handling); the anchor fleet on the kit's default ray collision and spring suspension.
// Each pair is stepped side by side. Counters: both times, the game's / the kit's time (in all and
// per step at the minimum and the median, with the load), the mean distance a car covers, and the
// cost of one wheel cast alone (every wheel of the settled fleet cast 100 times) in microseconds,
// with the kit's own sphere sweep from the anchor's wheels beside it.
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
  double game_total = 0.0, kit_total = 0.0;
  automobile_fleet::side_by_side<fleet<true, WHEELS, automobile_fleet::DEMO_GROUND>,
                                 fleet<true, automobile_fleet::KIT_WHEELS, automobile_fleet::DEMO_GROUND>>(
      state, &game_total, &kit_total, [&](auto& game, auto& kit) {
        state.counters["cast_us_game"] = cast_microseconds(game);
        state.counters["cast_us_kit"] = cast_microseconds(kit);
        // The kit's own sphere sweep from the same wheels: what a sweep costs in the kit alone.
        for (auto& v : kit.cars)
          static_cast<kit_vehicle_ray_wheel_collide*>(v->wheel_collide())->use_sphere_casts = true;
        state.counters["cast_us_kit_sphere"] = cast_microseconds(kit);
        for (auto& v : kit.cars)
          static_cast<kit_vehicle_ray_wheel_collide*>(v->wheel_collide())->use_sphere_casts = false;
      });
  state.counters["game_us_per_wheel_step"] = game_total * 1e6 / (double(CARS) * 4.0 * STEPS);
}

void bm_automobile_wheels_rays(benchmark::State& state) { game_against_kit<automobile_fleet::GAME_RAY_WHEELS>(state); }
void bm_automobile_wheels_spheres(benchmark::State& state) {
  game_against_kit<automobile_fleet::GAME_SPHERE_WHEELS>(state);
}

}  // namespace

BENCHMARK(bm_automobile_wheels_rays)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();
BENCHMARK(bm_automobile_wheels_spheres)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();
