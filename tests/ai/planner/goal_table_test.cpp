// The goal table: 104 goals in order, the six groups that share a desired bit, the names that do
// not follow the classes, and the operations installed for a goal.
#include "ai/planner/goal_table.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "tests/ai/knowledge_fixture.h"

namespace goal_table_cases {
namespace {

using namespace knowledge_fixture;

// Walks the registry and the row table side by side, so index i must mean the same goal in both.
TEST_F(knowledge_test, the_goals_are_registered_in_order_each_desiring_one_bit) {
  const ai_goal_registry& g = ai_goals();
  // Fatal on purpose: the loop below uses this count to index both tables, so a mismatch has to
  // end the test first.
  ASSERT_EQ(g.count, AI_GOAL_ROWS);
  EXPECT_EQ(g.goals[3], ai_idle_goal());
  EXPECT_EQ(ai_goal_row_find("idle_goal"), 3);
  // With row 0 below, this pins both ends of a 104-row table.
  EXPECT_EQ(ai_goal_row_find("ambient_action_goal"), 103);
  EXPECT_EQ(ai_goal_row_find("custom_animation_goal"), 0);
  for (int i = 0; i < g.count; ++i) {
    // A count of one plus the row's own bit fixes the whole desired state; either check alone
    // would let a wrong or an extra bit through.
    EXPECT_EQ(ai_world_state_bit_count(g.goals[i]->desired), 1) << i;
    EXPECT_TRUE(ai_world_state_has(g.goals[i]->desired, ai_goal_row_at(i)->desired_bit)) << i;
    EXPECT_STREQ(g.goals[i]->display_name, ai_goal_row_at(i)->display_name) << i;
  }
  struct name_case {
    const char* class_name;
    const char* display_name;
  };
  // The loop above only shows that registry and table agree with each other; these literals pin
  // the text itself.
  const name_case names[] = {{"terrorize_goal", "custom sniper"},
                             {"custom_orders_goal", "special orders"},
                             {"respond_to_honk", "respond to honk"},
                             {"taunt_reaction_goal", "react to taunt"},
                             {"high_alert_curfew_goal", "high-alert curfew"},
                             {"pedestrian_action_goal", "ped action"},
                             {"retreat_defensive_perimeter_goal", "retreat def perimeter"}};
  for (const name_case& c : names) EXPECT_STREQ(goal_named(c.class_name)->display_name, c.display_name);
}

TEST_F(knowledge_test, exactly_six_bits_are_shared_by_goals_and_by_the_listed_ones) {
  std::map<int, std::set<std::string>> by_bit;
  for (int i = 0; i < AI_GOAL_ROWS; ++i) by_bit[ai_goal_row_at(i)->desired_bit].insert(ai_goal_row_at(i)->class_name);
  std::map<int, std::set<std::string>> shared;
  // Keeps only bits desired by two or more distinct class names; bit 120, for example, collects
  // three.
  for (const auto& [bit, goals] : by_bit)
    if (goals.size() > 1) shared[bit] = goals;
  const std::map<int, std::set<std::string>> expected = {
      {23, {"acquire_target_goal", "loiter_flyer_goal"}},
      {70, {"idle_despawn_goal", "despawn_goal"}},
      {116, {"evade_projectile_goal", "evade_thrown_weapon_goal"}},
      {117, {"dodge_projectile_goal", "dodge_thrown_weapon_goal"}},
      {120, {"flee_enemies_goal", "flee_to_safety_goal", "flee_from_vehicle_goal"}},
      {154, {"move_to_location_goal", "drive_to_location_goal"}},
  };
  // Comparing whole maps also fails on an unlisted seventh group or an extra member. Order within
  // a group is irrelevant, since sets sort their names.
  EXPECT_EQ(shared, expected);
}

// Both hooks answer the opposite of an uninstalled goal (9 against -1, false against true), so a
// changed result proves the hook ran. They ignore their arguments, which lets the test pass a null
// character.
int rates_nine(npc*, const ai_world_state&) { return 9; }
bool refuses(ai_goal_context&, npc*) { return false; }

TEST_F(knowledge_test, a_goal_rates_minus_one_until_its_operations_are_installed) {
  ai_goal* g = ai_goals().goals[ai_goal_row_find("kill_enemy_goal")];
  ai_goal_context context = ai_goal_context_init(g);
  EXPECT_EQ(g->evaluate(nullptr, ai_world_state{}), -1);
  EXPECT_TRUE(g->before_planning(context, nullptr));
  // The goal pointer fetched earlier is reused afterwards, so installing must change the
  // registered goal in place.
  ASSERT_TRUE(ai_goal_hooks_set(ai_goal_row_find("kill_enemy_goal"), {rates_nine, refuses, nullptr}));
  EXPECT_EQ(g->evaluate(nullptr, ai_world_state{}), 9);
  EXPECT_FALSE(g->before_planning(context, nullptr));
  g->on_plan_found(nullptr, context);  // not installed: nothing
  // The row count is one past the last valid index, so installation is refused.
  EXPECT_FALSE(ai_goal_hooks_set(AI_GOAL_ROWS, {}));
  // Its neighbour sharing nothing is untouched.
  EXPECT_EQ(ai_goals().goals[ai_goal_row_find("melee_goal")]->evaluate(nullptr, ai_world_state{}), -1);
}

}  // namespace
}  // namespace goal_table_cases
