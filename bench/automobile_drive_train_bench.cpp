// The automobile's drive-train parts against the kit's default parts (the anchor): 50 demo cars
// driving circles on the kit vehicle bench's gently rolling height field, 600 steps of 1/60 s
// after 90 steps of settling. Both fleets get the demo car's chassis box, mass, wheel places and
// radius, springs, tyre friction, engine curve, gears and brakes; one runs the game's driver input,
// steering (steering wheel with inertia, counter-steer), engine (RPM rates, limiter, curve),
// transmission (per-gear shift lists, lockout) and brakes (the rolling stopped by the pedal), the
// other the kit's defaults of the same roles. Both have a quarter throttle and half steering.
// Counters: "distance" (metres a car covers, mean) of each fleet, the times and the game's / the
// kit's time.
#include "bench/bench_automobile_fleet.h"

namespace {

using automobile_fleet::fleet;
using automobile_fleet::STEPS;

template <bool GAME>
void circles(benchmark::State& state) {
  kit_system_init(kit_system_info{});
  g_vehicle_tweaks.automobile_max_forward_slip_no_shift = 3.0f;
  for (auto _ : state) {
    state.PauseTiming();
    {
      fleet<GAME> scene;
      scene.settle();
      for (int s = 0; s < STEPS; ++s) {
        state.ResumeTiming();
        scene.step();
        state.PauseTiming();
        scene.moved();
      }
      state.counters["distance"] = scene.mean_distance();
    }
    state.ResumeTiming();
  }
  kit_system_shutdown();
}

void bm_automobile_game_parts(benchmark::State& state) { circles<true>(state); }
void bm_automobile_kit_parts(benchmark::State& state) { circles<false>(state); }

// Both fleets in one run, their steps in turn, each timed on the thread's CPU clock.
void bm_automobile_parts_side_by_side(benchmark::State& state) {
  kit_system_init(kit_system_info{});
  g_vehicle_tweaks.automobile_max_forward_slip_no_shift = 3.0f;
  double game_total = 0.0, kit_total = 0.0;
  for (auto _ : state) {
    fleet<true> game;
    fleet<false> kit;
    game.settle();
    kit.settle();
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
  kit_system_shutdown();
}

}  // namespace

BENCHMARK(bm_automobile_kit_parts)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(bm_automobile_game_parts)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(bm_automobile_parts_side_by_side)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();
