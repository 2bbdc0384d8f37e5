/*
 * Measures each frame against the clock, turns it into limited and scaled game time, and hands
 * both lengths to the game clock. One tick drives it all: measure or take the fixed step, limit,
 * divide, publish into the record that readers get by reference, then add to the totals. The state
 * is plain data without locks; the atomic count that suspends play time is the exception.
 */
#include "base/frame_timer.h"

#include <atomic>
#include <cmath>

#include "base/clock.h"

namespace {

constexpr int64_t START_FRAME_US = 33333;
// The limits become whole microseconds: 1/300 s is 3333 and 0.1 s is 100000.
const int64_t MIN_FRAME_US = std::llround(FRAME_TIME_MIN * 1e6);
const int64_t MAX_FRAME_US = std::llround(FRAME_TIME_MAX * 1e6);
// Keeps the scaled frame time within range however small the divisor asked for.
constexpr float MIN_TIME_DIVISOR = 0.001f;

struct frame_measure {
  bool started = false;
  int64_t last_us = 0;
  int64_t samples_us[FRAME_RATE_SAMPLES] = {};
  int sample_next = 0;
  int sample_count = 0;
  // Totals kept in microseconds so short frames do not lose their fractions.
  uint64_t real_total_us = 0;
  uint64_t play_total_us = 0;
};

frame_timer g_timer;
frame_measure g_measure;
int64_t g_fixed_us = 0;
std::atomic<int32_t> g_play_time_suspend{0};

int64_t now_us() { return timer_get_time(1000000); }

// The real length of this frame, held to at least the minimum frame time by sleeping.
int64_t measure_frame() {
  if (g_fixed_us > 0) {
    clock_step(g_fixed_us);
    return g_fixed_us;
  }
  if (!g_measure.started) {
    g_measure.started = true;
    g_measure.last_us = now_us();
    return START_FRAME_US;
  }
  int64_t elapsed = now_us() - g_measure.last_us;
  if (elapsed < MIN_FRAME_US) {
    sleep_us(MIN_FRAME_US - elapsed);
    // Measured again because a sleep may last longer than asked.
    elapsed = now_us() - g_measure.last_us;
  }
  // Adding the elapsed time, instead of reading the clock again, lets no time slip between two
  // frames.
  g_measure.last_us += elapsed;
  return elapsed;
}

float frame_rate_from(int64_t real_us) {
  // A ring of the latest samples. Until it is full, the average covers just those stored: two
  // frames of 10000 and 30000 us give 2e6 / 40000 = 50 frames per second.
  g_measure.samples_us[g_measure.sample_next] = real_us;
  g_measure.sample_next = (g_measure.sample_next + 1) % FRAME_RATE_SAMPLES;
  if (g_measure.sample_count < FRAME_RATE_SAMPLES) ++g_measure.sample_count;
  int64_t sum = 0;
  for (int i = 0; i < g_measure.sample_count; ++i) sum += g_measure.samples_us[i];
  return sum > 0 ? static_cast<float>(g_measure.sample_count * 1e6 / static_cast<double>(sum)) : 0.0f;
}

}  // namespace

const frame_timer& frame_timer_get() { return g_timer; }

void frame_timer_tick() {
  ++g_timer.frame_count;
  int64_t real_us = measure_frame();
  // A stall of 250000 us counts as 100000 here; with a divisor of 2 the game then moves on by
  // 50000, while the real total still gains 250000.
  int64_t limited_us = real_us < MIN_FRAME_US ? MIN_FRAME_US : (real_us > MAX_FRAME_US ? MAX_FRAME_US : real_us);
  // A fixed step is taken as given, even outside the limits.
  if (g_fixed_us > 0) limited_us = real_us;
  bool paused = game_clock_paused();
  int64_t game_us = paused ? 0 : std::llround(static_cast<double>(limited_us) / g_timer.time_divisor);

  g_timer.real_frame_seconds = static_cast<float>(real_us * 1e-6);
  g_timer.frame_seconds = static_cast<float>(game_us * 1e-6);
  g_timer.frame_rate = frame_rate_from(real_us);

  game_clock_advance(game_us, real_us);
  g_measure.real_total_us += static_cast<uint64_t>(real_us);
  if (g_play_time_suspend.load() == 0) g_measure.play_total_us += static_cast<uint64_t>(limited_us);
  g_timer.total_elapsed_ms = g_measure.real_total_us / 1000;
  g_timer.play_time_ms = g_measure.play_total_us / 1000;
}

void frame_timer_set_fixed(int64_t microseconds) { g_fixed_us = microseconds > 0 ? microseconds : 0; }

int64_t frame_timer_fixed() { return g_fixed_us; }

void frame_timer_set_time_divisor(float divisor) {
  // The negated comparison also catches NaN.
  if (!(divisor > 0.0f) || !std::isfinite(divisor)) divisor = 1.0f;
  g_timer.time_divisor = divisor < MIN_TIME_DIVISOR ? MIN_TIME_DIVISOR : divisor;
}

void frame_timer_suspend_play_time() { ++g_play_time_suspend; }

void frame_timer_resume_play_time() { interlocked_decrement_to_zero(g_play_time_suspend); }

void frame_timer_reset() {
  g_timer = frame_timer{};
  g_measure = frame_measure{};
  g_fixed_us = 0;
  g_play_time_suspend = 0;
}
