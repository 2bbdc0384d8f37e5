/*
 * Serves wrapping millisecond time through a swappable function pointer and turns a held input
 * into repeat ticks against a time the caller passes in.
 */
#include "base/input_clock.h"

#include <atomic>

#include "platform/os_time.h"

namespace {

uint32_t counter_ms() { return static_cast<uint32_t>(os_performance_counter() / (os_performance_frequency() / 1000)); }

std::atomic<input_clock_fn> g_clock{counter_ms};

}  // namespace

uint32_t input_time_ms() { return g_clock.load()(); }

void input_set_clock(input_clock_fn clock) { g_clock.store(clock ? clock : counter_ms); }

bool input_repeat_step(input_repeat* repeat, bool on, uint32_t now) {
  if (!on) {
    repeat->active = false;
    return false;
  }
  if (!repeat->active) {
    repeat->active = true;
    repeat->next = now + INPUT_REPEAT_FIRST_MS;
    return true;
  }
  if (!input_time_reached(now, repeat->next)) return false;
  // Counted from now, so a late frame gives one tick, not a burst.
  repeat->next = now + INPUT_REPEAT_NEXT_MS;
  return true;
}
