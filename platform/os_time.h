#pragma once
// Monotonic performance counter and sleeps (the platform's QueryPerformanceCounter and Sleep).

#include <cstdint>

// Counter ticks since an arbitrary start; os_performance_frequency() ticks per second.
int64_t os_performance_counter();
int64_t os_performance_frequency();
// Milliseconds of wall-clock time (seeds generators).
uint64_t os_system_time_ms();
void os_sleep_us(int64_t microseconds);
