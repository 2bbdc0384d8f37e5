#pragma once
// The adaptive per-frame query budgets: callers count every query they run and skip it once the
// count passes the budget; each frame the budget grows after a long enough over-budget streak and
// shrinks (not below its minimum) after a quiet window. A budget may have a maximum (0: none); the
// combat budget has one, since sustained demand would otherwise raise it without end.

#include <cstdint>

struct ai_query_budget {
  int32_t raise_after = 0;  // frames of over-budget streak that raise it
  int32_t lower_below = 0;  // a window's longest streak below this lowers it
  int32_t window = 0;       // frames
  int32_t minimum = 0;
  int32_t budget = 0;
  int32_t used = 0;  // this frame
  int32_t streak = 0;
  int32_t window_frames = 0;
  int32_t longest_streak = 0;
  int32_t maximum = 0;  // the budget never grows past it; 0: no maximum
};

enum ai_budget_kind : int {
  AI_BUDGET_CHARACTER_SENSING,  // the awareness update's sensing of characters
  AI_BUDGET_BUILDING_SCAN,
  AI_BUDGET_SHOT_CHECK,
  AI_BUDGET_COMBAT,  // the combat behaviours' point searches (the sidestep)
  AI_BUDGET_COUNT
};

// A budget with its numbers (raise after, lower below, window, minimum, starting budget).
ai_query_budget ai_budget_make(int32_t raise_after, int32_t lower_below, int32_t window, int32_t minimum,
                               int32_t start);
// The combat budget's maximum.
constexpr int32_t AI_BUDGET_COMBAT_MAXIMUM = 8;
// One frame's adaptation.
void ai_budget_update(ai_query_budget* b);
// Counts one query; true when it is still within this frame's budget (null: always).
bool ai_budget_take(ai_query_budget* b);
// The four budgets of the game, and their starting state.
ai_query_budget* ai_budget(ai_budget_kind kind);
void ai_budgets_reset();
void ai_budgets_update();
