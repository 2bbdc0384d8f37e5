#pragma once
// The run's counts of what the planning AI did, for the game's exit line, its tests and the bench:
// the replans granted (all of them and the most in one frame), the plans adopted by goal, the path
// requests granted with the paths found and not found, and the awareness facts written. Reset with
// the level's AI state.

#include <cstdint>

constexpr int AI_RUN_GOALS_MAX = 32;

struct ai_run_goal_count {
  const char* name = nullptr;  // the goal's display name (the goal outlives the run)
  int32_t plans = 0;
};

struct ai_run_counts {
  int64_t replans_granted = 0;
  int32_t replans_most_in_frame = 0;
  ai_run_goal_count goals[AI_RUN_GOALS_MAX];
  int32_t goal_count = 0;
  int32_t goals_dropped = 0;  // plans of goals beyond the table's room
  int64_t path_requests = 0;
  int64_t paths_found = 0;
  int64_t paths_failed = 0;
  int64_t facts_written = 0;
};

// A copy taken under the counts' lock.
ai_run_counts ai_run_counts_get();
void ai_run_counts_reset();
// A replan was granted; `granted_this_frame` counts it with the frame's earlier grants.
void ai_run_count_replan(int granted_this_frame);
// A plan for the goal of that name was adopted.
void ai_run_count_plan(const char* goal_name);
// A granted path request, and whether it found a path.
void ai_run_count_path(bool found);
// A new awareness fact.
void ai_run_count_fact();
// The goal's adopted plans (0 for a name never counted).
int32_t ai_run_plans_of(const ai_run_counts& counts, const char* goal_name);
