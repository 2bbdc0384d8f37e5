/*
 * Reads and sleeps go through one replaceable source, g_source, while the game and real clocks are
 * separate totals that move only by what game_clock_advance is given. The timer subtracts a zero
 * point taken by timer_init, so it reads 0 before that call and again after a change of source.
 * The totals stay in microseconds and are cut to wrapped milliseconds only on reading, so
 * fractions of a millisecond add up across frames.
 */
#include "base/clock.h"

#include <atomic>

#include "platform/os_time.h"

namespace {

int64_t platform_now_us(void*) {
  // Split the division so the multiply cannot overflow for any counter value.
  int64_t ticks = os_performance_counter();
  int64_t frequency = os_performance_frequency();
  // 25,000,003 ticks at 10,000,000 per second give 2000000 + 500000 = 2,500,000.
  return ticks / frequency * 1000000 + ticks % frequency * 1000000 / frequency;
}

void platform_sleep_us(void*, int64_t microseconds) { os_sleep_us(microseconds); }

constexpr clock_source PLATFORM_SOURCE = {platform_now_us, platform_sleep_us, nullptr};

// The stepped source's counter: read from any thread, moved on by the main thread's frame tick.
std::atomic<int64_t> g_stepped_us{0};
int64_t stepped_now_us(void*) { return g_stepped_us.load(); }
void stepped_sleep_us(void*, int64_t) {}
constexpr clock_source STEPPED_SOURCE = {stepped_now_us, stepped_sleep_us, nullptr};

clock_source g_source = PLATFORM_SOURCE;
bool g_timer_started = false;
int64_t g_timer_start_us = 0;

// Microsecond totals; the millisecond clocks are derived and wrapped on reading.
std::atomic<int64_t> g_game_us{0};
std::atomic<int64_t> g_real_us{0};
std::atomic<int32_t> g_pause_count{0};

uint32_t wrapped_ms(int64_t microseconds) { return static_cast<uint32_t>(microseconds / 1000 % CLOCK_WRAP_MS); }

}  // namespace

void clock_set_source(const clock_source* source) {
  // The struct is copied, but `user` stays the caller's pointer and must remain valid while
  // installed.
  g_source = source ? *source : PLATFORM_SOURCE;
  g_timer_started = false;
  g_timer_start_us = 0;
}

void clock_set_stepped_source() {
  g_stepped_us = 0;
  clock_set_source(&STEPPED_SOURCE);
}

void clock_step(int64_t microseconds) {
  if (microseconds > 0) g_stepped_us += microseconds;
}

void timer_init() {
  g_timer_start_us = g_source.now_us(g_source.user);
  g_timer_started = true;
}

int64_t timer_get_time(int64_t units_per_second) {
  if (!g_timer_started || units_per_second <= 0) return 0;
  int64_t us = g_source.now_us(g_source.user) - g_timer_start_us;
  // At 60 units per second, 2,500,000 us gives 2 * 60 + 500000 * 60 / 1000000 = 150.
  return us / 1000000 * units_per_second + us % 1000000 * units_per_second / 1000000;
}

int64_t timer_elapsed(int64_t start, int64_t units_per_second) { return timer_get_time(units_per_second) - start; }

void sleep_ms(int32_t milliseconds) { sleep_us(static_cast<int64_t>(milliseconds) * 1000); }

void sleep_us(int64_t microseconds) {
  if (microseconds > 0) g_source.sleep_us(g_source.user, microseconds);
}

uint32_t game_clock_ms() { return wrapped_ms(g_game_us.load()); }

uint32_t real_clock_ms() { return wrapped_ms(g_real_us.load()); }

void game_clock_advance(int64_t game_us, int64_t real_us) {
  if (real_us > 0) g_real_us += real_us;
  if (game_us > 0 && g_pause_count.load() == 0) g_game_us += game_us;
}

void game_clock_pause() { ++g_pause_count; }

// A surplus resume leaves the count at 0, so the next pause still takes effect.
void game_clock_resume() { interlocked_decrement_to_zero(g_pause_count); }

bool game_clock_paused() { return g_pause_count.load() > 0; }

void game_clock_reset() {
  g_game_us = 0;
  g_real_us = 0;
  g_pause_count = 0;
}

int32_t interlocked_decrement_to_zero(std::atomic<int32_t>& count) {
  int32_t value = count.load();
  // A failed exchange reloads `value`, so the zero test always sees the current count. On success
  // `value` keeps the old count, hence the - 1 below.
  while (value > 0 && !count.compare_exchange_weak(value, value - 1)) {
  }
  return value > 0 ? value - 1 : 0;
}
