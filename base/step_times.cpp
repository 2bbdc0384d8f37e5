/*
 * Keeps a small table of step names and microseconds, read from a clock that never runs backwards.
 * Entries stay in the order their names were first added.
 */
#include "base/step_times.h"

#include <chrono>
#include <cstdio>
#include <cstring>

int64_t step_clock_us() {
  const auto now = std::chrono::steady_clock::now().time_since_epoch();
  return std::chrono::duration_cast<std::chrono::microseconds>(now).count();
}

void step_times_clear(step_times* times) { times->count = 0; }

// Names are compared by text, so a repeated step adds to its entry even when the table is full.
// The pointer itself is stored, so the name must outlive the table.
bool step_times_add(step_times* times, const char* name, int64_t us) {
  if (!name) return false;
  for (int i = 0; i < times->count; ++i) {
    if (std::strcmp(times->names[i], name) != 0) continue;
    times->us[i] += us;
    return true;
  }
  if (times->count >= STEP_TIMES_MAX) return false;
  times->names[times->count] = name;
  times->us[times->count] = us;
  ++times->count;
  return true;
}

int64_t step_times_total(const step_times& times) {
  int64_t total = 0;
  for (int i = 0; i < times.count; ++i) total += times.us[i];
  return total;
}

void step_times_print(const step_times& times, const char* what) {
  for (int i = 0; i < times.count; ++i)
    std::printf("zvk: %s \"%s\": %.3f ms\n", what, times.names[i], times.us[i] / 1e3);
  std::printf("zvk: %s total: %.3f ms\n", what, step_times_total(times) / 1e3);
}
