#pragma once
// Time sources: the high-resolution timer, sleeps, and the game and real clocks that
// timestamps count on. The counter and the sleep go through a replaceable source so tests
// drive time without waiting.

#include <atomic>
#include <cstdint>

// Where time comes from. `now_us` is a monotonic microsecond counter; `sleep_us` waits (a test
// source advances its own counter instead).
struct clock_source {
  int64_t (*now_us)(void* user);
  void (*sleep_us)(void* user, int64_t microseconds);
  void* user;
};

// Replaces the source (null restores the performance counter and the real sleep). The timer
// must be set up again afterwards: a zero point from another source means nothing.
void clock_set_source(const clock_source* source);
// Installs the stepped source: its time stands still but for clock_step, and its sleeps return at
// once. Every reading of the timer then follows the frames, not the machine's speed, so a run
// with a fixed frame time repeats exactly. The counter starts again at 0.
void clock_set_stepped_source();
// Moves the stepped source on (whichever source is installed; only the stepped one reads it).
void clock_step(int64_t microseconds);

// Start-up: the timer's zero point is now.
void timer_init();
// Real time since timer_init in units per second (1000: milliseconds, 1000000: microseconds);
// 0 before the timer is set up.
int64_t timer_get_time(int64_t units_per_second);
// timer_get_time(units_per_second) - start.
int64_t timer_elapsed(int64_t start, int64_t units_per_second);

// Suspend the calling thread (through the clock source).
void sleep_ms(int32_t milliseconds);
void sleep_us(int64_t microseconds);

// The game clock (pauses) and the real clock (always runs), in milliseconds wrapped into
// 0..1,800,000,000. Both start at 0.
constexpr int32_t CLOCK_WRAP_MS = 1800000000;

uint32_t game_clock_ms();
uint32_t real_clock_ms();
// Moves both clocks on by one frame's time; the game part is dropped while paused.
void game_clock_advance(int64_t game_us, int64_t real_us);
// Interlocked pause count: while above 0 only the real clock advances. Resume never takes the
// count below 0.
void game_clock_pause();
void game_clock_resume();
bool game_clock_paused();
// Both clocks back to 0 and the pause count cleared (a new session, or a test).
void game_clock_reset();

// Lowers an interlocked count unless it is already 0; returns the new value.
int32_t interlocked_decrement_to_zero(std::atomic<int32_t>& count);
