/*
 * Reads the monotonic clock in nanoseconds for measuring and the wall clock in milliseconds, and
 * sleeps for whole durations.
 */
#include "platform/os_time.h"

#include <ctime>

int64_t os_performance_counter() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
}

int64_t os_performance_frequency() { return 1000000000LL; }

uint64_t os_system_time_ms() {
  timespec ts;
  clock_gettime(CLOCK_REALTIME, &ts);
  return static_cast<uint64_t>(ts.tv_sec) * 1000ULL + static_cast<uint64_t>(ts.tv_nsec / 1000000);
}

void os_sleep_us(int64_t microseconds) {
  if (microseconds <= 0) return;
  timespec ts{static_cast<time_t>(microseconds / 1000000), static_cast<long>((microseconds % 1000000) * 1000)};
  // When a signal interrupts it, nanosleep writes the time left into ts, so the loop sleeps only
  // the rest.
  while (nanosleep(&ts, &ts) != 0) {
  }
}
