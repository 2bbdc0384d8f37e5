/*
 * Stores times as wrapped milliseconds and compares them by folding the difference into half the
 * range either way. The public functions read the game or the real clock and pass it to shared
 * helpers, so both families follow the same arithmetic. A timestamp does not record its clock, so
 * it must be read with the family that set it.
 */
#include "base/timestamp.h"

#include "base/random.h"

namespace {

// Into 0..TIMESTAMP_WRAP - 1.
int32_t wrap(int64_t ms) {
  // The remainder keeps the sign of ms, so -5 gives -5 here and becomes 1,799,999,995 below.
  int64_t r = ms % TIMESTAMP_WRAP;
  return static_cast<int32_t>(r < 0 ? r + TIMESTAMP_WRAP : r);
}

// A difference folded into [-HALF_RANGE, HALF_RANGE): a half range or more counts the other way.
int32_t fold(int64_t difference) { return wrap(difference + TIMESTAMP_HALF_RANGE) - TIMESTAMP_HALF_RANGE; }

// The sum is taken in 64 bits, so it cannot overflow, and the wrapped result never collides with
// the unset -1. Delays must stay under half the range: 1,000,000,000 ms would read as 800,000,000
// ms ago.
void set_on(timestamp& t, uint32_t clock, int64_t ms) { t.value = wrap(static_cast<int64_t>(clock) + ms); }

int32_t time_left_on(const timestamp& t, uint32_t clock) {
  if (t.value < 0) return TIMESTAMP_WRAP;
  // With t = 100 and the clock at 1,799,999,900, the difference of -1,799,999,800 folds to 200 ms
  // left across the wrap.
  return fold(static_cast<int64_t>(t.value) - clock);
}

// The negation of the time left, so "reached" agrees with "since >= 0" at every difference.
int32_t time_since_on(const timestamp& t, uint32_t clock) {
  if (t.value < 0) return -TIMESTAMP_WRAP;
  return -time_left_on(t, clock);
}

}  // namespace

void timestamp_set(timestamp& t, int32_t ms) { set_on(t, game_clock_ms(), ms); }

void timestamp_set_random(timestamp& t, int32_t min_ms, int32_t max_ms) {
  set_on(t, game_clock_ms(), random_int_range(min_ms, max_ms));
}

bool timestamp_valid(const timestamp& t) { return t.value >= 0; }

bool timestamp_elapsed(const timestamp& t) { return t.value >= 0 && time_left_on(t, game_clock_ms()) <= 0; }

int32_t timestamp_time_left(const timestamp& t) { return time_left_on(t, game_clock_ms()); }

int32_t timestamp_time_since(const timestamp& t) { return time_since_on(t, game_clock_ms()); }

void timestamp_shift(timestamp& t, int32_t ms) {
  // Unset timestamps stay unset. Moving 100 earlier by 300 wraps to 1,799,999,800, and a negative
  // ms moves the time later.
  if (t.value >= 0) t.value = wrap(static_cast<int64_t>(t.value) - ms);
}

void timestamp_percent_set(timestamp_percent& timer, int32_t ms) {
  timestamp_set(timer.time, ms);
  timer.duration = ms;
}

float timestamp_percent_left(const timestamp_percent& timer) {
  if (!timestamp_valid(timer.time)) return 1.0f;
  int32_t left = timestamp_time_left(timer.time);
  // Also keeps a zero or negative duration away from the division below.
  if (left <= 0 || timer.duration <= 0) return 0.0f;
  // More time left than the duration, as after a shift to a later time, still counts as full.
  if (left >= timer.duration) return 1.0f;
  return static_cast<float>(left) / static_cast<float>(timer.duration);
}

int32_t timestamp_percent_elapsed_ms(const timestamp& t, int32_t duration) {
  if (!timestamp_valid(t)) return 0;
  // Not clamped: for a duration of 2000, 500 ms left gives 1500, and 300 ms past the end gives
  // 2300.
  return static_cast<int32_t>(static_cast<int64_t>(duration) - timestamp_time_left(t));
}

void timestamp_set_real(timestamp& t, int32_t ms) { set_on(t, real_clock_ms(), ms); }

bool timestamp_elapsed_real(const timestamp& t) { return t.value >= 0 && time_left_on(t, real_clock_ms()) <= 0; }

int32_t timestamp_time_left_real(const timestamp& t) { return time_left_on(t, real_clock_ms()); }

int32_t timestamp_time_since_real(const timestamp& t) { return time_since_on(t, real_clock_ms()); }
