/*
 * Keeps one process-wide set of counters that planner code adds to, each update and reset under
 * one mutex. Readers get a whole copy, so its totals belong to the same moment.
 */
#include "ai/planner/ai_run_counts.h"

#include <algorithm>
#include <cstring>

#include <mutex>

namespace {

ai_run_counts g_counts;
// The characters may think on the job workers: every count is taken under the lock.
std::mutex g_lock;
using counts_guard = std::lock_guard<std::mutex>;

}  // namespace

ai_run_counts ai_run_counts_get() {
  counts_guard hold(g_lock);
  return g_counts;
}

void ai_run_counts_reset() {
  counts_guard hold(g_lock);
  g_counts = ai_run_counts{};
}

void ai_run_count_replan(int granted_this_frame) {
  counts_guard hold(g_lock);
  ++g_counts.replans_granted;
  g_counts.replans_most_in_frame = std::max(g_counts.replans_most_in_frame, granted_this_frame);
}

// Names are matched by their text, but the pointer itself is stored, so the string must outlive
// the counts and their copies.
void ai_run_count_plan(const char* goal_name) {
  if (!goal_name) return;
  counts_guard hold(g_lock);
  for (int i = 0; i < g_counts.goal_count; ++i)
    if (std::strcmp(g_counts.goals[i].name, goal_name) == 0) {
      ++g_counts.goals[i].plans;
      return;
    }
  // With 32 names stored, a plan for a 33rd counts as dropped; stored names go on counting.
  if (g_counts.goal_count == AI_RUN_GOALS_MAX) {
    ++g_counts.goals_dropped;
    return;
  }
  g_counts.goals[g_counts.goal_count++] = {goal_name, 1};
}

void ai_run_count_path(bool found) {
  counts_guard hold(g_lock);
  ++g_counts.path_requests;
  ++(found ? g_counts.paths_found : g_counts.paths_failed);
}

void ai_run_count_fact() {
  counts_guard hold(g_lock);
  ++g_counts.facts_written;
}

// Takes no lock, since it reads the caller's copy.
int32_t ai_run_plans_of(const ai_run_counts& counts, const char* goal_name) {
  for (int i = 0; i < counts.goal_count; ++i)
    if (goal_name && std::strcmp(counts.goals[i].name, goal_name) == 0) return counts.goals[i].plans;
  return 0;
}
