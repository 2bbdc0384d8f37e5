// The benchmarks' entry: the game's registrations first, as the game's main makes them, then the
// benchmark library's own run.
#include <benchmark/benchmark.h>

#include <cstdio>

#include "base/message.h"
#include "game/game_registry.h"

int main(int argc, char** argv) {
  if (!game_register()) {
    fprintf(stderr, "zvk_bench: %s\n", thread_scratch_text());
    return 1;
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
