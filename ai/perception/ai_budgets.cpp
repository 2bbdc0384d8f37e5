/*
 * Limits the queries of each kind per frame and adapts the limits to demand. Queries call
 * ai_budget_take, and ai_budgets_update then closes the frame, adjusts the limit and zeroes the
 * count.
 */
#include "ai/perception/ai_budgets.h"

namespace {

ai_query_budget g_budgets[AI_BUDGET_COUNT];

void starting_budgets(ai_query_budget* out) {
  out[AI_BUDGET_CHARACTER_SENSING] = ai_budget_make(8, 4, 100, 4, 6);
  out[AI_BUDGET_BUILDING_SCAN] = ai_budget_make(8, 3, 100, 1, 2);
  out[AI_BUDGET_SHOT_CHECK] = ai_budget_make(6, 3, 100, 1, 2);
  out[AI_BUDGET_COMBAT] = ai_budget_make(6, 3, 100, 1, 2);
  // Set afterwards because ai_budget_make returns a whole record and would overwrite it.
  out[AI_BUDGET_COMBAT].maximum = AI_BUDGET_COMBAT_MAXIMUM;
}

const bool G_STARTED = [] {
  starting_budgets(g_budgets);
  return true;
}();

}  // namespace

ai_query_budget ai_budget_make(int32_t raise_after, int32_t lower_below, int32_t window, int32_t minimum,
                               int32_t start) {
  ai_query_budget b;
  b.raise_after = raise_after;
  b.lower_below = lower_below;
  b.window = window;
  b.minimum = minimum;
  b.budget = start;
  return b;
}

void ai_budget_update(ai_query_budget* b) {
  if (!b) return;
  if (b->used > b->budget) {
    ++b->streak;
    if (b->streak > b->longest_streak) b->longest_streak = b->streak;
  } else {
    b->streak = 0;
  }
  // The shot check starts at 2: six frames in a row with more requests raise it to 3.
  if (b->longest_streak >= b->raise_after) {
    if (b->maximum <= 0 || b->budget < b->maximum) ++b->budget;
    b->used = b->streak = b->window_frames = b->longest_streak = 0;
  } else if (b->window_frames > b->window) {
    if (b->longest_streak < b->lower_below && b->budget > b->minimum) {
      --b->budget;
      b->streak = 0;
    }
    // An unbroken streak survives the window's end and can still reach raise_after.
    b->longest_streak = b->window_frames = b->used = 0;
  } else {
    b->used = 0;
    ++b->window_frames;
  }
}

bool ai_budget_take(ai_query_budget* b) {
  if (!b) return true;
  // Refused requests count too; otherwise `used` could never exceed the budget and no streak would
  // start.
  ++b->used;
  return b->used <= b->budget;
}

ai_query_budget* ai_budget(ai_budget_kind kind) {
  // Null for an unknown kind, which ai_budget_take treats as unlimited.
  return G_STARTED && kind >= 0 && kind < AI_BUDGET_COUNT ? &g_budgets[kind] : nullptr;
}

void ai_budgets_reset() { starting_budgets(g_budgets); }

void ai_budgets_update() {
  for (ai_query_budget& b : g_budgets) ai_budget_update(&b);
}
