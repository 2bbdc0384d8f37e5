/*
 * Builds the one-line summary of script activity from two kinds of figures.
 * script_exit_counts_take stores the state counts and the running mission's name, and
 * script_exit_line_text later prints them beside totals that it reads live at that moment. The
 * taking therefore has to come first; without it the line shows zero counts and "none" for the
 * level's end.
 */
#include "script/script_exit_line.h"

#include <cstdio>

#include "app/missions.h"
#include "base/text.h"
#include "script/mission_flow.h"
#include "script/script_atoms.h"
#include "script/script_events.h"
#include "script/script_listeners.h"
#include "script/script_load.h"
#include "script/script_runtime.h"
#include "script/script_state.h"

namespace {

// Kept by value, so changes to the scripts after the taking don't reach the printed line.
script_state_counts g_at_level_end;
char g_running_at_end[MISSION_NAME_SIZE] = "none";

// The three largest of the counts, at most (only counts above 0), largest first (the lower index
// first between equals): their indices into `top`, and how many.
int top_three(const int* counts, int n, int top[3]) {
  // Each round picks the largest count not yet taken. Counts {0, 4, 1, 4} give the indices 1, 3,
  // 2: the strict comparison keeps index 1 ahead of its equal at 3, and index 0 is never picked.
  int found = 0;
  for (int round = 0; round < 3; ++round) {
    int best = -1;
    for (int i = 0; i < n; ++i) {
      bool taken = false;
      for (int j = 0; j < found; ++j) taken = taken || top[j] == i;
      if (!taken && counts[i] > 0 && (best < 0 || counts[i] > counts[best])) best = i;
    }
    // No count above 0 is left, so further rounds would find nothing either.
    if (best < 0) break;
    top[found++] = best;
  }
  return found;
}

// " (most: id 27 x4, id 13 x1)" for the ids raised most.
void most_raised(char* out, size_t size) {
  const script_event_statistics& s = script_events_statistics();
  int ids[3] = {};
  const int shown = top_three(s.of_id, SCRIPT_EVENT_IDS, ids);
  // With nothing raised the text stays empty, and the caller's %s adds nothing to the line.
  out[0] = 0;
  int at = 0;
  for (int i = 0; i < shown; ++i)
    at += std::snprintf(out + at, size - static_cast<size_t>(at), "%s%d x%d", i ? ", " : " (most: id ", ids[i],
                        s.of_id[ids[i]]);
  if (shown > 0) std::snprintf(out + at, size - static_cast<size_t>(at), ")");
}

// " (most: timer_elapsed x4, human_dead x1)" for the atoms matched most.
void most_matched(char* out, size_t size) {
  const script_event_statistics& s = script_events_statistics();
  int counts[SCRIPT_MATCHED_ATOMS] = {};
  // Copied into a plain array because top_three works on bare counts; the indices it returns fit
  // matched_atoms as well, and equal counts go to the atom that matched first.
  for (int i = 0; i < s.matched_atom_count; ++i) counts[i] = s.matched_atoms[i].count;
  int top[3] = {};
  const int shown = top_three(counts, s.matched_atom_count, top);
  out[0] = 0;
  int at = 0;
  for (int i = 0; i < shown; ++i) {
    const char* name = script_event_name(s.matched_atoms[top[i]].atom);
    at += std::snprintf(out + at, size - static_cast<size_t>(at), "%s%s x%d", i ? ", " : " (most: ", name ? name : "?",
                        counts[top[i]]);
  }
  if (shown > 0) std::snprintf(out + at, size - static_cast<size_t>(at), ")");
}

}  // namespace

void script_exit_counts_take() {
  g_at_level_end = script_state_counts_now();
  const mission_record* running = mission_current();
  // The name is copied rather than pointed to, so it doesn't depend on the mission record later.
  str_ncopy(g_running_at_end, running ? running->name : "none", sizeof g_running_at_end);
}

bool script_exit_line_text(char* out, size_t size) {
  const script_load_counts& load = script_load_totals();
  // If no script file was read there is nothing to report: the result is false and `out` is left
  // unwritten.
  if (load.files == 0 || size == 0) return false;
  const script_state_counts& c = g_at_level_end;
  const script_runtime_statistics& run = script_runtime_totals();
  const mission_flow_figures& missions = mission_flow_figures_get();
  char raised[96], matched[192];
  most_raised(raised, sizeof raised);
  most_matched(matched, sizeof matched);
  std::snprintf(
      out, size,
      "zvk: scripts: %d files read, %d built, %d dropped; at the level's end %d templates, %d waiting, %d running, "
      "%d timers in use; %d runs started, %d actions run; %d events raised%s, %d matched%s; "
      "listener pool peak %d of %d; missions %d started, %d succeeded, %d failed, running at the level's end: %s",
      load.files, load.built, load.dropped, c.templates, c.waiting, c.running, c.timers[0] + c.timers[1] + c.timers[2],
      run.scripts_started, run.actions_run, script_events_statistics().raised, raised,
      script_events_statistics().matched, matched, script_listeners_peak(), SCRIPT_LISTENER_POOL_SIZE, missions.started,
      missions.succeeded, missions.failed, g_running_at_end);
  return true;
}
