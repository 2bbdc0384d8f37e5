#include "script/script_exit_line.h"

#include <cstdio>

#include "app/missions.h"
#include "base/text.h"
#include "script/mission_flow.h"

#include "script/script_events.h"
#include "script/script_listeners.h"
#include "script/script_load.h"
#include "script/script_runtime.h"
#include "script/script_state.h"

namespace {

script_state_counts g_at_level_end;
char g_running_at_end[MISSION_NAME_SIZE] = "none";

// The ids raised most, at most three, most first (the lower id first between equals).
int most_raised(int ids[3]) {
  const script_event_statistics& s = script_events_statistics();
  int found = 0;
  for (int round = 0; round < 3; ++round) {
    int best = -1;
    for (int id = 0; id < SCRIPT_EVENT_IDS; ++id) {
      bool taken = false;
      for (int i = 0; i < found; ++i) taken = taken || ids[i] == id;
      if (!taken && s.of_id[id] > 0 && (best < 0 || s.of_id[id] > s.of_id[best])) best = id;
    }
    if (best < 0) break;
    ids[found++] = best;
  }
  return found;
}

}  // namespace

void script_exit_counts_take() {
  g_at_level_end = script_state_counts_now();
  const mission_record* running = mission_current();
  str_ncopy(g_running_at_end, running ? running->name : "none", sizeof g_running_at_end);
}

bool script_exit_line_text(char* out, size_t size) {
  const script_load_counts& load = script_load_totals();
  if (load.files == 0 || size == 0) return false;
  const script_state_counts& c = g_at_level_end;
  const script_runtime_statistics& run = script_runtime_totals();
  const mission_flow_figures& missions = mission_flow_figures_get();
  int ids[3] = {};
  const int shown = most_raised(ids);
  char most[96] = "";
  int at = 0;
  for (int i = 0; i < shown; ++i)
    at += std::snprintf(most + at, sizeof most - static_cast<size_t>(at), "%s%d x%d", i ? ", " : " (most: id ", ids[i],
                        script_events_statistics().of_id[ids[i]]);
  if (shown > 0) std::snprintf(most + at, sizeof most - static_cast<size_t>(at), ")");
  std::snprintf(
      out, size,
      "zvk: scripts: %d files read, %d built, %d dropped; at the level's end %d templates, %d waiting, %d running, "
      "%d timers in use; %d runs started, %d actions run; %d events raised%s; listener pool peak %d of %d; "
      "missions %d started, %d succeeded, %d failed, running at the level's end: %s",
      load.files, load.built, load.dropped, c.templates, c.waiting, c.running, c.timers[0] + c.timers[1] + c.timers[2],
      run.scripts_started, run.actions_run, script_events_statistics().raised, most, script_listeners_peak(),
      SCRIPT_LISTENER_POOL_SIZE, missions.started, missions.succeeded, missions.failed, g_running_at_end);
  return true;
}

void script_exit_line() {
  char line[640];
  if (script_exit_line_text(line, sizeof line)) std::printf("%s\n", line);
}
