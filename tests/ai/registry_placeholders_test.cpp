// The registry's rows and goals of the vehicle subsystem (20) and of the guard, search, squad and
// scripted subsystem (21) are all built: the only action rows whose class is not are those of
// other subsystems listed below, and every goal of the two has its evaluation.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "ai/action_registry_build.h"
#include "ai/behaviour_rows.h"
#include "ai/behaviours/custom_behaviour.h"
#include "ai/behaviours/terrorize.h"
#include "ai/civilian/ambient_vehicle_actions.h"
#include "ai/civilian/pedestrians.h"
#include "ai/goals/combat_goals.h"
#include "ai/goals/duty_goals.h"
#include "ai/goals/vehicle_goals.h"
#include "ai/planner/action_registry.h"
#include "ai/planner/goal_table.h"
#include "ai/reactions/investigation.h"
#include "ai/reactions/reactions.h"
#include "ai/search/search_actions.h"

namespace registry_placeholder_cases {
namespace {

// The rows of other subsystems not built yet.
const char* const OTHER_ACTIONS[] = {"flee_to_defensive_cover_rule", "fled_building_rule"};
// The goals whose evaluation subsystems 20 and 21 build (the goal table's rows 0 to 2 and 70 to 80).
bool goal_of_20_or_21(int index) { return index <= 2 || (index >= 70 && index <= 80); }

class placeholder_test : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(ai_goal_table_build());
    ai_behaviour_rows_enable(true);
    ASSERT_TRUE(ai_action_registry_build());
  }
  void TearDown() override {
    ai_goal_hooks_clear();
    ai_action_registry_release();
    ai_behaviour_rows_enable(false);
    ai_goal_table_release();
  }
};

TEST_F(placeholder_test, no_placeholder_row_of_subsystems_20_and_21_is_left) {
  std::set<std::string> listed;
  for (const char* c : OTHER_ACTIONS) listed.insert(c);
  std::set<std::string> placeholders;
  // Rows 0 and 1 are the move actions, built with the registry itself.
  for (int i = 2; i < AI_ACTION_ROWS; ++i) {
    const ai_action_row* row = ai_action_row_at(i);
    ASSERT_NE(row, nullptr);
    if (!ai_behaviour_row_owned(row->class_name)) placeholders.insert(row->class_name);
  }
  for (const std::string& c : placeholders) EXPECT_TRUE(listed.count(c)) << c << " is a placeholder not listed";
  for (const std::string& c : listed) EXPECT_TRUE(placeholders.count(c)) << c << " is built: take it off the list";
  EXPECT_TRUE(ai_behaviour_row_owned("custom_trapped_action") && ai_behaviour_row_owned("terrorize_action"));
}

TEST_F(placeholder_test, every_goal_of_subsystems_20_and_21_has_its_evaluation) {
  ASSERT_TRUE(combat_goals_install() && ai_duty_goals_install() && ai_vehicle_goals_install() &&
              pedestrian_goals_install() && ambient_action_goal_install() && custom_behaviour_goals_install() &&
              terrorize_goal_install() && search_goals_install() && investigation_goals_install() &&
              reaction_goals_install());
  // Every goal of the two subsystems has its evaluation now.
  for (int i = 0; i < AI_GOAL_ROWS; ++i) {
    if (!goal_of_20_or_21(i)) continue;
    EXPECT_TRUE(ai_goal_hooks_installed(i)) << ai_goal_row_at(i)->class_name;
  }
  EXPECT_TRUE(ai_goal_hooks_installed(ai_goal_row_find("terrorize_goal")));
}

}  // namespace
}  // namespace registry_placeholder_cases
