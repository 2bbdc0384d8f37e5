#pragma once
// Wall-clock times of named steps run in order (the start-up hooks, the level start's phases), kept
// for the "-verbose" account and the start-up benchmark. The clock is the steady wall clock, never
// the game's stepped clock, so a run with a fixed frame time still reports real times.
#include <cstdint>

constexpr int STEP_TIMES_MAX = 96;

struct step_times {
  const char* names[STEP_TIMES_MAX] = {};  // literals, never copied
  int64_t us[STEP_TIMES_MAX] = {};
  int count = 0;
};

// Microseconds of the steady wall clock.
int64_t step_clock_us();
void step_times_clear(step_times* times);
// Adds the step's time, or to its earlier entry when the name is there already; false when the
// table is full (the time is dropped).
bool step_times_add(step_times* times, const char* name, int64_t us);
// The sum of the steps' times.
int64_t step_times_total(const step_times& times);
// One line per step: "zvk: WHAT "NAME": 1.234 ms", then "zvk: WHAT total: 12.345 ms".
void step_times_print(const step_times& times, const char* what);
