#pragma once
// One frame of the main loop: timer, system requests, focus, quit request, frame-time limits,
// metrics and play time, controls, the game-state machine, videos, controller records and the
// hand-off to the render thread. Each outside service is a hook the frame calls.

#include <cstdint>

constexpr double FRAME_TIME_MIN = 1.0 / 300.0;
constexpr double FRAME_TIME_MAX = 0.1;
constexpr float FRAME_TIME_BEFORE_FIRST = 1.0f / 30.0f;

struct frame_limit_result {
  double sleep_seconds;  // how long to wait so the frame lasts at least the minimum
  float frame_time;      // the frame time the game sees: elapsed held within the limits
};

// The frame-time limits: a frame lasts at least 1/300 s and counts at most 0.1 s.
frame_limit_result frame_limit(double elapsed_seconds);

// The clock the frame reads (the performance counter by default; tests drive their own).
struct frame_clock {
  int64_t (*counter)();
  int64_t (*frequency)();
  void (*sleep_us)(int64_t microseconds);
};
frame_clock& frame_clock_get();

struct frame_hooks {
  void (*system_requests)();             // system-level state requests
  bool (*window_has_focus)();            // focus tracking
  void (*input_capture)(bool captured);  // release or restore the input capture
  void (*metrics_send)();                // pending metrics events
  void (*play_time_add)(float seconds);  // the play-time counters
  void (*controls_update)();             // before the states' logic
  void (*videos_update)();
  void (*controller_reset)();            // per-frame controller records
  void (*render_handoff)();
};
// The hooks of the frame (every field non-null; the defaults do nothing, the hand-off
// defaults to render_handoff).
frame_hooks& frame_hooks_get();

struct frame_stats {
  float frame_time = FRAME_TIME_BEFORE_FIRST;  // seconds of the current frame
  uint32_t frame_number = 0;                   // frames run since start
  double total_time = 0.0;                     // sum of the frame times
};
const frame_stats& frame_stats_get();

// Starts the frame timer (just before the first frame).
void frame_timer_start();
void frame_run();

// Default clock, hooks, statistics and focus (start-up and tests).
void frame_reset();
