#pragma once
// The program's frame timer: written once a frame by frame_timer_tick on the main thread,
// before the world update, and read everywhere during it.

#include <cstdint>

constexpr float FRAME_TIME_MIN = 1.0f / 300.0f;
constexpr float FRAME_TIME_MAX = 0.1f;
// Both frame times before the first measured frame.
constexpr float FRAME_TIME_START = 1.0f / 30.0f;
constexpr int FRAME_RATE_SAMPLES = 16;

struct frame_timer {
  uint32_t frame_count = 0;
  // Game frame time: the measured frame limited to FRAME_TIME_MIN..FRAME_TIME_MAX and divided
  // by the time divisor; 0 while the game clock is paused.
  float frame_seconds = FRAME_TIME_START;
  // Measured, not limited, scaled or paused.
  float real_frame_seconds = FRAME_TIME_START;
  // Frames per second over the last FRAME_RATE_SAMPLES real frames.
  float frame_rate = 1.0f / FRAME_TIME_START;
  // Slow-motion factor (2 runs the game at half speed).
  float time_divisor = 1.0f;
  // Real time over all ticks, and play time (the limited frame time, not while suspended).
  uint64_t total_elapsed_ms = 0;
  uint64_t play_time_ms = 0;
};

// The current state (read-only for everyone but the tick).
const frame_timer& frame_timer_get();
// The game frame time in seconds.
inline float frame_time_step() { return frame_timer_get().frame_seconds; }

// Increments the frame counter, measures the frame through the clock source, sleeps until
// FRAME_TIME_MIN has passed, stores the game and real frame times and the rate, then advances
// the game clock and the totals. The first tick only starts the measurement.
void frame_timer_tick();
// Fixed frame time: from the next tick every frame lasts exactly `microseconds` (0 or below:
// measured frames again). Nothing is measured or waited for, and the stepped clock
// (clock_set_stepped_source) moves on by that time at each tick, so a run repeats exactly
// whatever the machine's speed. frame_timer_reset goes back to measured frames.
void frame_timer_set_fixed(int64_t microseconds);
int64_t frame_timer_fixed();
// Divisors of 0 or below (or not finite) count as 1; the smallest kept is 0.001.
void frame_timer_set_time_divisor(float divisor);
// Raise and lower (never below 0) the count that stops the play-time total.
void frame_timer_suspend_play_time();
void frame_timer_resume_play_time();
// Back to the state before the first frame.
void frame_timer_reset();
