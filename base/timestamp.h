#pragma once
// Millisecond timestamps on the game clock (which pauses) or the real clock. A set timestamp
// lies in 0..1,800,000,000 and two times compare within half that range across the wrap: a
// difference of 900,000,000 ms or more counts the other way. -1 means unset; an unset
// timestamp never elapses.

#include <cstdint>

#include "base/clock.h"

constexpr int32_t TIMESTAMP_WRAP = CLOCK_WRAP_MS;
constexpr int32_t TIMESTAMP_HALF_RANGE = TIMESTAMP_WRAP / 2;

struct timestamp {
  int32_t value = -1;
};

// A timestamp with the duration it was set for, for fraction queries.
struct timestamp_percent {
  timestamp time;
  int32_t duration = 0;
};

// t = game clock + ms (wrapped); 0 ms elapses at once.
void timestamp_set(timestamp& t, int32_t ms);
// t = game clock + random_int_range(min_ms, max_ms).
void timestamp_set_random(timestamp& t, int32_t min_ms, int32_t max_ms);
bool timestamp_valid(const timestamp& t);
// Set and reached by the game clock.
bool timestamp_elapsed(const timestamp& t);
// Milliseconds until t, negative once passed; TIMESTAMP_WRAP when unset.
int32_t timestamp_time_left(const timestamp& t);
// Milliseconds since t, negative before it; -TIMESTAMP_WRAP when unset.
int32_t timestamp_time_since(const timestamp& t);
// Moves a set timestamp earlier by ms.
void timestamp_shift(timestamp& t, int32_t ms);

// time = game clock + ms, duration = ms.
void timestamp_percent_set(timestamp_percent& timer, int32_t ms);
// Fraction of the duration still to run: 1.0 when unset, 0.0 once elapsed.
float timestamp_percent_left(const timestamp_percent& timer);
// Milliseconds since the start of a duration that ends at t (0 when unset).
int32_t timestamp_percent_elapsed_ms(const timestamp& t, int32_t duration);

// The same on the real clock, which runs while the game clock is paused.
void timestamp_set_real(timestamp& t, int32_t ms);
bool timestamp_elapsed_real(const timestamp& t);
int32_t timestamp_time_left_real(const timestamp& t);
int32_t timestamp_time_since_real(const timestamp& t);
