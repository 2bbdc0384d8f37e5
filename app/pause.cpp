#include "app/pause.h"

#include <atomic>

#include "base/clock.h"
#include "base/frame_timer.h"
#include "base/hook_table.h"
#include "base/message.h"
#include "services/audio_services.h"

namespace {

// Play time and the game clock stop in the base library; sounds have no owner yet.
const pause_hooks DEFAULT_HOOKS = {frame_timer_suspend_play_time, frame_timer_resume_play_time, game_clock_pause,
                                   game_clock_resume};
pause_hooks g_hooks = DEFAULT_HOOKS;

std::atomic<int> g_game_pause{0};
std::atomic<int> g_render_pause{0};
std::atomic<int> g_gameplay_pause{0};

void stop_game_time(bool music) {
  g_hooks.play_time_suspend();
  g_hooks.game_clock_pause();
  audio_services_get().sounds_pause(music);
}

void start_game_time(bool music) {
  g_hooks.play_time_resume();
  g_hooks.game_clock_resume();
  audio_services_get().sounds_resume(music);
}

// Raises a counter; true when it left 0.
bool raise(std::atomic<int>& counter) { return counter.fetch_add(1) == 0; }

// Lowers a counter that is above 0; *last is set when it reached 0.
bool lower(std::atomic<int>& counter, const char* name, bool* last) {
  int value = counter.load();
  while (value > 0) {
    if (counter.compare_exchange_weak(value, value - 1)) {
      *last = value == 1;
      return true;
    }
  }
  msg_set("%s is not paused", name);
  return false;
}

// A pause counter whose first raise stops the game time and whose last lowering starts it.
void time_pause(std::atomic<int>& counter, bool music) {
  if (raise(counter)) stop_game_time(music);
}

bool time_resume(std::atomic<int>& counter, const char* name) {
  bool last = false;
  if (!lower(counter, name, &last)) return false;
  if (last) start_game_time(true);
  return true;
}

}  // namespace

HOOK_TABLE_DEFINE(pause_hooks, g_hooks, DEFAULT_HOOKS);

pause_hooks& pause_hooks_get() { return g_hooks; }

void pause_hooks_reset() { g_hooks = DEFAULT_HOOKS; }

void game_pause(bool pause_music) { time_pause(g_game_pause, pause_music); }

bool game_resume() { return time_resume(g_game_pause, "game"); }

int game_pause_count() { return g_game_pause.load(); }

// The flag is kept for callers; the render pause never stops the music.
void render_pause(bool flag) { time_pause(g_render_pause, false); }

bool render_resume() { return time_resume(g_render_pause, "render"); }

int render_pause_count() { return g_render_pause.load(); }

void gameplay_pause_raise() { g_gameplay_pause.fetch_add(1); }

bool gameplay_pause_lower() {
  bool last = false;
  return lower(g_gameplay_pause, "gameplay", &last);
}

int gameplay_pause_count() { return g_gameplay_pause.load(); }

void pause_counters_reset() {
  g_game_pause = 0;
  g_render_pause = 0;
  g_gameplay_pause = 0;
}
