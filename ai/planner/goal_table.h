#pragma once
// The 104 goals every non-player character chooses among, in registration order (the order
// decides ties in the rating): each desires one condition bit and carries its display name.
// Their evaluations and hooks belong to the goal evaluators and the behaviours; until one is
// installed for a goal, it rates -1 (never a candidate), never refuses and does nothing when its
// plan is found. Several goals share a desired bit and differ only in those operations.

#include <cstdint>

#include "ai/planner/planner_types.h"

constexpr int AI_GOAL_ROWS = 104;

// Where a goal's evaluation is built: the planner's goal evaluators, or a later behaviour.
enum ai_goal_source : uint8_t { AI_GOAL_SRC_PLANNER = 0, AI_GOAL_SRC_LATER = 1 };

struct ai_goal_row {
  const char* class_name;
  const char* display_name;
  uint8_t desired_bit;
  bool own_before_planning;
  bool own_plan_found;
  uint8_t source;
};

const ai_goal_row* ai_goal_row_at(int index);
// The index of the goal whose class is `class_name`, -1 when none is.
int ai_goal_row_find(const char* class_name);
// Whether `goal` is the registered goal of the class (false for null or an unknown class).
bool ai_goal_of_class(const ai_goal* goal, const char* class_name);

// The operations of one goal, installed by whoever builds its evaluation (null: the default).
struct ai_goal_hooks {
  int (*evaluate)(npc* n, const ai_world_state& current);
  bool (*before_planning)(ai_goal_context& context, npc* n);
  void (*on_plan_found)(npc* n, const ai_goal_context& context);
};
// False for a bad index.
bool ai_goal_hooks_set(int index, const ai_goal_hooks& hooks);
void ai_goal_hooks_clear();
// Whether an evaluation is installed for the goal (false for a bad index).
bool ai_goal_hooks_installed(int index);

// Registers the goals in order (a second call builds nothing). False, with a message, when the
// registry did not take all of them.
bool ai_goal_table_build();
// Takes them out again (the registry is empty after it).
void ai_goal_table_release();
