#pragma once
// The planner's record of each non-player character (ai/planner/planner.h runs it): its goal
// candidates, its current and previous goals, the plan's head (the steps come from the planner's
// pool), the executor's phase and timers, the suspended actions and the vehicle picked to drive at.
// Records only: the per-character AI record embeds it (ai/records/npc_ai_record.h).

#include <cstdint>

#include "base/timestamp.h"
#include "world/object_handle.h"

class npc;
class ai_action;
class ai_goal;

constexpr int AI_SUSPENDED_ACTIONS_MAX = 8;
constexpr int AI_GOAL_CANDIDATES = 5;

enum ai_candidate_status : int {
  AI_CANDIDATE_UNTRIED = 0,
  AI_CANDIDATE_SATISFIED = 1,
  AI_CANDIDATE_REFUSED = 2,  // its before_planning answered false
  AI_CANDIDATE_NO_PLAN = 3,
};

enum ai_executor_phase : int {
  AI_PHASE_NONE = 0,
  AI_PHASE_ENTER = 1,
  AI_PHASE_UPDATE = 2,
  AI_PHASE_EXIT = 3,
};

// Bits of ai_planner_state::flags.
constexpr uint8_t AI_PLANNER_LOCKED = 0x1;      // the running step may not be interrupted
constexpr uint8_t AI_PLANNER_REPLAN = 0x2;      // a replan is requested
constexpr uint8_t AI_PLANNER_REEVALUATE = 0x4;  // the next replan rates the goals anew
constexpr uint8_t AI_PLANNER_STEP_RAN = 0x8;    // a step phase ran this frame
constexpr uint8_t AI_PLANNER_THOUGHT = 0x10;    // the think call ran; cleared once queued

struct ai_goal_candidate {
  int32_t priority = 0;
  const ai_goal* goal = nullptr;
  int32_t status = AI_CANDIDATE_UNTRIED;
};

struct ai_suspended_action {
  const ai_action* action = nullptr;
  timestamp until;
};

struct ai_plan_entry {
  const ai_action* action = nullptr;
  ai_plan_entry* next = nullptr;
  ai_plan_entry* previous = nullptr;
};

// Bits of ai_drive_at::flags.
constexpr uint8_t AI_DRIVE_AT_FROM_TRAFFIC = 0x4;  // picked by the driving avoidance among the cars in its way

// The vehicle a tank's driver has picked to drive at, held while its timer runs.
struct ai_drive_at {
  object_handle object = OBJECT_HANDLE_NONE;
  timestamp until;
  uint8_t flags = 0;
};

struct ai_planner_state {
  npc* owner = nullptr;
  ai_suspended_action suspended[AI_SUSPENDED_ACTIONS_MAX];
  int32_t suspended_count = 0;
  int32_t suspended_latest = 0;
  int32_t phase = AI_PHASE_NONE;
  uint8_t flags = 0;
  ai_goal_candidate candidates[AI_GOAL_CANDIDATES];
  const ai_goal* current_goal = nullptr;
  const ai_goal* previous_goal = nullptr;
  ai_plan_entry* plan = nullptr;  // the head: the step that runs now
  const ai_action* previous_action = nullptr;
  const ai_action* entered_action = nullptr;
  timestamp step_timer;
  timestamp goal_start;
  int32_t step_ticks = -1;
  int32_t last_step_ms = -1;
  timestamp reevaluate_timer;
  ai_drive_at drive_at;
};
