// The benchmarks' entry: the game's registrations first, as the game's main makes them, then the
// benchmark library's own run. The automobile class registers before them with room for 128 cars
// (the game's pool holds 32): the vehicle frame benchmark drives a fleet of 50, the AI drivers
// benchmark 100. Navigation's questions about characters and vehicles get the AI's answers, as
// the game installs them.
#include <benchmark/benchmark.h>

#include <cstdio>

#include "base/message.h"
#include "game/game_registry.h"
#include "game/nav_agent_wiring.h"
#include "vehicles/vehicle_classes.h"

constexpr int BENCH_AUTOMOBILE_CAPACITY = 128;

int main(int argc, char** argv) {
  if (!vehicle_classes_register(BENCH_AUTOMOBILE_CAPACITY) || !game_register() || !nav_agent_wiring_install()) {
    fprintf(stderr, "zvk_bench: %s\n", thread_scratch_text());
    return 1;
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
