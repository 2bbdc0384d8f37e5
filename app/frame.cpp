#include "app/frame.h"

#include <cmath>

#include "app/game_state.h"
#include "app/render_glue.h"
#include "app/system_event.h"
#include "platform/os_time.h"

namespace {

void no_op() {}
bool always_focused() { return true; }
void no_capture(bool) {}
void no_play_time(float) {}

const frame_clock k_default_clock = {os_performance_counter, os_performance_frequency, os_sleep_us};
const frame_hooks k_default_hooks = {no_op, always_focused, no_capture, no_op, no_play_time,
                                     no_op, no_op,          no_op,      render_handoff};

frame_clock g_clock = k_default_clock;
frame_hooks g_hooks = k_default_hooks;
frame_stats g_stats;
int64_t g_last_counter = 0;
bool g_had_focus = true;

double seconds_between(int64_t from, int64_t to) {
  int64_t frequency = g_clock.frequency();
  return frequency > 0 ? static_cast<double>(to - from) / static_cast<double>(frequency) : 0.0;
}

void track_focus() {
  bool focus = g_hooks.window_has_focus();
  if (focus == g_had_focus) return;
  g_had_focus = focus;
  g_hooks.input_capture(focus);
}

void queue_quit() {
  if (!quit_requested_flag) return;
  if (game_state_top() == GAME_STATE_QUIT || game_state_pending() == GAME_STATE_QUIT) return;
  game_state_switch(GAME_STATE_QUIT, true);
}

void limit_frame_time(int64_t now) {
  frame_limit_result limit = frame_limit(seconds_between(g_last_counter, now));
  g_last_counter = now;
  if (limit.sleep_seconds > 0.0) {
    g_clock.sleep_us(static_cast<int64_t>(std::ceil(limit.sleep_seconds * 1e6)));
    g_last_counter = g_clock.counter();
  }
  g_stats.frame_time = limit.frame_time;
}

}  // namespace

frame_limit_result frame_limit(double elapsed_seconds) {
  // NaN or a counter that ran backwards counts as no time at all.
  double elapsed = elapsed_seconds > 0.0 ? elapsed_seconds : 0.0;
  frame_limit_result result;
  result.sleep_seconds = elapsed < FRAME_TIME_MIN ? FRAME_TIME_MIN - elapsed : 0.0;
  double counted = elapsed < FRAME_TIME_MIN ? FRAME_TIME_MIN : elapsed > FRAME_TIME_MAX ? FRAME_TIME_MAX : elapsed;
  result.frame_time = static_cast<float>(counted);
  return result;
}

frame_clock& frame_clock_get() { return g_clock; }

frame_hooks& frame_hooks_get() { return g_hooks; }

const frame_stats& frame_stats_get() { return g_stats; }

void frame_timer_start() { g_last_counter = g_clock.counter(); }

void frame_run() {
  int64_t now = g_clock.counter();
  g_hooks.system_requests();
  track_focus();
  queue_quit();
  limit_frame_time(now);
  g_hooks.metrics_send();
  g_hooks.play_time_add(g_stats.frame_time);
  g_hooks.controls_update();
  game_state_process(GAME_STATE_PROCESS);
  g_hooks.videos_update();
  g_hooks.controller_reset();
  g_hooks.render_handoff();
  g_stats.frame_number++;
  g_stats.total_time += g_stats.frame_time;
}

void frame_reset() {
  g_clock = k_default_clock;
  g_hooks = k_default_hooks;
  g_stats = frame_stats{};
  g_last_counter = 0;
  g_had_focus = true;
}
