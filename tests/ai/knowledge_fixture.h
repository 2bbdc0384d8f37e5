#pragma once
// The real knowledge base (the goal table and the action registry) built for a test and taken
// down after it, with a planner state.

#include <gtest/gtest.h>

#include "ai/action_registry_build.h"
#include "ai/behaviour_rows.h"
#include "ai/planner/action_registry.h"
#include "ai/planner/goal_table.h"
#include "ai/planner/plan_search.h"
#include "ai/planner/planner.h"
#include "base/message.h"
#include "tests/ai/planner_fixture.h"
#include "tests/ai/registry_costs.h"

namespace knowledge_fixture {

inline const ai_goal* goal_named(const char* class_name) {
  const int i = ai_goal_row_find(class_name);
  return i >= 0 && i < ai_goals().count ? ai_goals().goals[i] : nullptr;
}

inline const ai_action* action_named(const char* class_name) {
  const int i = ai_action_row_find(class_name);
  return i >= 0 && i < ai_actions().count ? ai_actions().actions[i] : nullptr;
}

class knowledge_test : public planner_fixture::planning_test {
 protected:
  void SetUp() override {
    ASSERT_EQ(ai_actions().count, 0);
    ASSERT_TRUE(ai_goal_table_build()) << thread_scratch_text();
    ai_behaviour_rows_enable(true);  // the built rows, as the behaviour tests plan with them
    ASSERT_TRUE(ai_action_registry_build()) << thread_scratch_text();
    ai_plan_step_pool_init();
    ai_planner_init(&planner_, nullptr);
  }
  void TearDown() override {
    ai_plan_clear(&planner_);
    ai_action_cost_override(nullptr);
    ai_goal_hooks_clear();
    ai_action_registry_release();
    ai_behaviour_rows_enable(false);
    ai_goal_table_release();
    ai_plan_step_pool_init();
  }
};

}  // namespace knowledge_fixture
