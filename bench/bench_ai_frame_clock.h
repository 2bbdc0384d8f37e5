#pragma once
// The AI's share of each gameplay frame in a demo session, on the wall clock: a world pass watcher
// adds up the time of the AI and navigation passes (each pass runs from its start to the next
// pass's start; a lower slot begins a frame), and the mean and 99th percentile of the frames kept.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "app/gameplay.h"
#include "bench/bench_demo_scene.h"

struct bench_ai_frame_clock {
  std::chrono::steady_clock::time_point pass_start;
  bool in_ai_pass = false;
  double frame_ms = 0.0;
  int last_slot = WORLD_PASS_SLOT_COUNT;

  // Called by the pass watcher; true when the pass begins a new frame, the one before taking
  // `*ended_ms` of AI time.
  bool watch(world_pass_slot slot, const char* name, double* ended_ms) {
    const auto now = std::chrono::steady_clock::now();
    if (in_ai_pass) frame_ms += std::chrono::duration<double, std::milli>(now - pass_start).count();
    const bool ended = slot < last_slot;
    if (ended) {
      *ended_ms = frame_ms;
      frame_ms = 0.0;
    }
    last_slot = slot;
    in_ai_pass = bench_is_ai_pass(name);
    pass_start = std::chrono::steady_clock::now();
    return ended;
  }
};

struct bench_frame_spread {
  double mean_ms = 0.0;
  double p99_ms = 0.0;
};

inline bench_frame_spread bench_frame_times_spread(const double* frame_ms, int frames) {
  bench_frame_spread out;
  if (frames <= 0) return out;
  std::vector<double> times(frame_ms, frame_ms + frames);
  std::sort(times.begin(), times.end());
  double sum = 0.0;
  for (double t : times) sum += t;
  out.mean_ms = sum / frames;
  out.p99_ms = times[static_cast<size_t>(std::min(frames - 1, frames * 99 / 100))];
  return out;
}

// The session's frames as the benchmark's time (their mean) with the mean and 99th percentile in
// `*out`; false, the benchmark skipped, when the session did not run.
inline bool bench_report_frames(benchmark::State& state, bool ran, const double* frame_ms, int frames,
                                bench_frame_spread* out) {
  if (!ran || frames == 0) {
    state.SkipWithError("the demo session did not run");
    return false;
  }
  *out = bench_frame_times_spread(frame_ms, frames);
  for (auto _ : state) state.SetIterationTime(out->mean_ms / 1000.0);
  return true;
}
