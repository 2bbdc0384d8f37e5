// The adaptive query budgets: raised after a long enough over-budget streak, lowered after a quiet
// window, never below their minimum.
#include "ai/perception/ai_budgets.h"

#include <gtest/gtest.h>

namespace ai_budgets_cases {
namespace {

// Frames run with `used` queries each until the budget changes (at most `limit`); the frames run.
int frames_until_change(ai_query_budget* b, int used, int limit) {
  const int start = b->budget;
  for (int frame = 1; frame <= limit; ++frame) {
    b->used = used;
    ai_budget_update(b);
    if (b->budget != start) return frame;
  }
  return -1;
}

TEST(ai_budgets, a_streak_raises_the_budget_and_a_quiet_window_lowers_it_down_to_the_minimum) {
  ai_query_budget b = ai_budget_make(6, 3, 100, 1, 2);
  EXPECT_EQ(frames_until_change(&b, 3, 50), 6);
  EXPECT_EQ(b.budget, 3);
  EXPECT_EQ(b.used, 0);
  EXPECT_EQ(b.longest_streak, 0);
  EXPECT_EQ(frames_until_change(&b, 0, 500), 102);
  EXPECT_EQ(b.budget, 2);
  EXPECT_EQ(frames_until_change(&b, 0, 500), 102);
  EXPECT_EQ(b.budget, 1);
  EXPECT_EQ(frames_until_change(&b, 0, 500), -1);  // the minimum holds
  // A streak broken before it reaches the raise count raises nothing, but keeps the window from
  // lowering it when it reached the lower-below count.
  ai_query_budget c = ai_budget_make(6, 3, 100, 1, 4);
  for (int frame = 0; frame < 101; ++frame) {
    c.used = frame % 5 < 4 ? 5 : 0;
    ai_budget_update(&c);
  }
  c.used = 0;
  ai_budget_update(&c);
  EXPECT_EQ(c.budget, 4);
}

TEST(ai_budgets, the_four_budgets_start_with_their_numbers) {
  ai_budgets_reset();
  const ai_query_budget* sensing = ai_budget(AI_BUDGET_CHARACTER_SENSING);
  ASSERT_NE(sensing, nullptr);
  EXPECT_EQ(sensing->budget, 6);
  EXPECT_EQ(sensing->minimum, 4);
  EXPECT_EQ(sensing->raise_after, 8);
  EXPECT_EQ(ai_budget(AI_BUDGET_BUILDING_SCAN)->lower_below, 3);
  EXPECT_EQ(ai_budget(AI_BUDGET_SHOT_CHECK)->raise_after, 6);
  EXPECT_EQ(ai_budget(AI_BUDGET_COMBAT)->budget, 2);
  EXPECT_EQ(ai_budget(AI_BUDGET_COUNT), nullptr);
}

}  // namespace
}  // namespace ai_budgets_cases
