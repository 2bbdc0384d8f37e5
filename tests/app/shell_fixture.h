#pragma once
// Puts every module of the application shell back to its start (each test starts clean), and a
// clock the tests drive by hand.

#include <cstdint>
#include <cstdlib>

#include "app/calendar.h"
#include "app/difficulty.h"
#include "app/frame.h"
#include "app/game_state.h"
#include "app/gameflow.h"
#include "app/gameplay.h"
#include "app/level_flow.h"
#include "app/mission_flow.h"
#include "app/pause.h"
#include "app/render_glue.h"
#include "app/shutdown.h"
#include "app/startup.h"
#include "app/system_event.h"
#include "app/upgrades.h"
#include "base/clock.h"
#include "tests/build_paths.h"

namespace shell_test {

// Microsecond ticks; sleeping advances the clock.
inline int64_t g_now_us = 1000;
inline int64_t fake_now(void*) { return g_now_us; }
inline void fake_sleep(void*, int64_t us) { g_now_us += us; }
inline const clock_source FAKE_CLOCK = {fake_now, fake_sleep, nullptr};

inline void reset_shell() {
  render_glue_reset();
  game_state_reset_all();
  frame_reset();
  pause_hooks_reset();
  pause_counters_reset();
  startup_hooks_clear();
  shutdown_hooks_clear();
  world_passes_clear();
  gameplay_popups_clear();
  app_set_pump(nullptr);
  app_set_message_box(nullptr);
  quit_requested_flag = false;
  system_event_take();
  g_now_us = 1000;
  clock_set_source(&FAKE_CLOCK);
  timer_init();
  game_clock_reset();
  gameflow_reset();
  difficulty_reset();
  upgrades_reset();
  level_flow_reset();
  clock_reset();
  mission_flow_reset();
  // Start-up finds the demo tables that the build puts beside the tests.
  setenv("ZVK_DATA", build_paths::data_dir().c_str(), 1);
}

}  // namespace shell_test
