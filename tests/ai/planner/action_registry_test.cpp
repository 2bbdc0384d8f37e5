// The real knowledge base: the action registry's rows in order (a sample checked against the
// table), what the game lets the planner use of the rows whose class is not built, the slot
// replacement, and plans over the whole registry.
#include "ai/planner/action_registry.h"
#include "ai/action_registry_build.h"
#include "ai/behaviour_rows.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <initializer_list>
#include <string>

#include "ai/move_actions.h"
#include "tests/ai/knowledge_fixture.h"

namespace action_registry_cases {
namespace {

using namespace knowledge_fixture;

constexpr std::initializer_list<int> FOOT = {9, 47, 58, 136, 137, 145, 153};

ai_world_state foot_and(std::initializer_list<int> more) {
  ai_world_state s = ai_world_state_of(FOOT);
  for (int b : more) ai_world_state_set(s, b);
  return s;
}

struct row_case {
  int index;
  const char* class_name;
  const char* display_name;
  bool rule;
  uint8_t phases;
  int32_t cost;
  ai_world_state preconditions;
  ai_world_state effects;
};

constexpr uint8_t EN = AI_ACTION_HAS_ENTER;
constexpr uint8_t EX = AI_ACTION_HAS_EXIT;

TEST_F(knowledge_test, the_registry_holds_309_rows_in_table_order_and_a_sample_matches_the_table) {
  const ai_action_registry& r = ai_actions();
  ASSERT_EQ(r.count, AI_ACTION_ROWS);
  EXPECT_EQ(ai_actions_refused(), 0);
  EXPECT_LT(r.count, AI_ACTION_REGISTRY_CAPACITY);
  int rules = 0;
  for (int i = 0; i < r.count; ++i) {
    rules += r.actions[i]->is_production_rule();
    EXPECT_STREQ(r.actions[i]->display_name, ai_action_row_at(i)->display_name) << i;
  }
  EXPECT_EQ(rules, AI_ACTION_ROW_RULES);
  EXPECT_EQ(r.count - rules, AI_ACTION_ROW_ACTIONS);
  EXPECT_NE(dynamic_cast<move_to_location_action*>(r.actions[0]), nullptr);
  EXPECT_NE(dynamic_cast<drive_to_location_action*>(r.actions[1]), nullptr);

  const row_case cases[] = {
      {0, "move_to_location_action", "move to location", false, EN | EX, 5,
       ai_world_state_of({47, 58, 136, 137, 145, 153}), ai_world_state_of({154})},
      {1, "drive_to_location_action", "drive to location", false, EN | EX, AI_COST_BY_CLASS, ai_world_state_of({49}),
       ai_world_state_of({154})},
      {4, "custom_rescued_action", "custom: rescued", false, EN, AI_COST_BY_CLASS, foot_and({14}),
       ai_world_state_of({156})},
      {11, "saboteur_bomb_action", "saboteur bomb", false, EN | EX, AI_COST_BY_CLASS, foot_and({7, 157}),
       ai_world_state_of({156})},
      {45, "leave_convoy_action", "leave convoy", false, 0, AI_COST_BY_CLASS, {}, ai_world_state_of({153})},
      {46, "defend_human_rule", "defend human rule", true, 0, 0, ai_world_state_of({0, 2}), ai_world_state_of({35})},
      {47, "move_with_human_unarmed_rule", "/w human unarmed rule", true, 0, 10000, {}, ai_world_state_of({35})},
      {84, "drive_on_rail_wait_action", "vrail wait ", false, EN | EX, AI_COST_BY_CLASS, ai_world_state_of({49}),
       ai_world_state_of({141})},
      {111, "search_get_external_location", "search get ext location", false, 0, AI_COST_BY_CLASS,
       ai_world_state_of({4, 9, 14, 18, 47, 136, 137, 145, 153}), ai_world_state_of({92})},
      {127, "flee_action", "flee!", false, EN | EX, 10000, foot_and({14}),
       ai_world_state_of({108, 119, 120, 122, 123})},
      {189, "firearm_effective_rule", "firearm effective rule", true, 0, 0, ai_world_state_of({0, 2}),
       ai_world_state_of({4})},
      {255, "amb_viz_fly_by_action", "amb viz fly by action", true, 0, AI_COST_BY_CLASS, ai_world_state_of({50}),
       ai_world_state_of({100})},
      {308, "pull_off_road_action", "pull off road", false, EN | EX, 1, ai_world_state_of({49}),
       ai_world_state_of({56})},
  };
  for (const row_case& c : cases) {
    SCOPED_TRACE(c.index);
    const ai_action_row* row = ai_action_row_at(c.index);
    ASSERT_NE(row, nullptr);
    EXPECT_STREQ(row->class_name, c.class_name);
    EXPECT_EQ(row->cost, c.cost);
    const ai_action* a = r.actions[c.index];
    EXPECT_STREQ(a->display_name, c.display_name);
    EXPECT_EQ(a->is_production_rule(), c.rule);
    EXPECT_EQ(a->flags & (EN | EX), c.phases);
    EXPECT_TRUE(ai_world_state_equal(a->preconditions, c.preconditions));
    EXPECT_TRUE(ai_world_state_equal(a->effects, c.effects));
  }
}

TEST_F(knowledge_test, the_game_never_plans_an_action_without_its_class_but_keeps_constant_rule_costs) {
  const ai_goal_context context = ai_goal_context_init(nullptr);
  int planned_rules = 0;
  for (int i = 2; i < AI_ACTION_ROWS; ++i) {
    ai_action* a = ai_actions().actions[i];
    const ai_action_row* row = ai_action_row_at(i);
    // Rows whose class is built answer for themselves (their own tests cover them).
    if (ai_behaviour_row_owned(row->class_name)) continue;
    const int expected = a->is_production_rule() && row->cost != AI_COST_BY_CLASS ? row->cost : -1;
    EXPECT_EQ(a->base_cost(nullptr, context), expected) << i << " " << row->class_name;
    planned_rules += expected >= 0;
    if (!a->is_production_rule()) {
      EXPECT_EQ(a->update(nullptr), AI_STATUS_FAILED) << i;
    }
  }
  EXPECT_GT(planned_rules, 0);
  // The test cost table is only in force while installed.
  ai_action_cost_override(registry_test_costs());
  EXPECT_EQ(action_named("idle_action")->preconditions.w[0], ai_world_state_of(FOOT).w[0]);
  EXPECT_EQ(ai_actions().actions[71]->base_cost(nullptr, context), 200);
  // Every row whose class computes its cost is built: none is left for the table to stand in for.
  for (int i = 2; i < AI_ACTION_ROWS; ++i) {
    if (ai_action_row_at(i)->cost != AI_COST_BY_CLASS) continue;
    EXPECT_TRUE(ai_behaviour_row_owned(ai_action_row_at(i)->class_name)) << ai_action_row_at(i)->class_name;
  }
  ai_action_cost_override(nullptr);
  // Idle's own class states the same cost.
  EXPECT_EQ(ai_actions().actions[71]->base_cost(nullptr, context), 200);
}

TEST_F(knowledge_test, moving_to_a_location_on_foot_is_planned_from_the_real_registry_and_nobody_drives_unseated) {
  const ai_world_state on_foot = ai_world_state_of({47, 58, 136, 137, 145, 153});
  ASSERT_TRUE(plan_for(goal_named("move_to_location_goal"), on_foot));
  EXPECT_EQ(plan(), (std::vector<const ai_action*>{ai_actions().actions[0]}));
  // In a vehicle without a seat of its own at the wheel (no character): no plan drives.
  ai_plan_clear(&planner_);
  EXPECT_FALSE(plan_for(goal_named("drive_to_location_goal"), ai_world_state_of({49})));
  EXPECT_EQ(ai_plan_length(&planner_), 0);
}

TEST_F(knowledge_test, with_the_test_costs_the_whole_registry_plans_chains_in_registry_order) {
  ai_action_cost_override(registry_test_costs());
  // Idle from a character on its feet: of the three rows producing ws_idle, "idle" at 200 wins:
  // "sam idle" needs a character whose definition asks for it and "idle_vehicle" a vehicle.
  ASSERT_TRUE(plan_for(goal_named("idle_goal"), ai_world_state_of(FOOT)));
  EXPECT_EQ(plan(), (std::vector<const ai_action*>{action_named("idle_action")}));
  // Killing an enemy: every action that produces it, or a rule that turns its effect into it, is
  // a built class that asks for a real character (a target and a firearm, a grenade, a vehicle
  // with a gun to man or to hold still for), so a plan made for nobody finds none, whatever the
  // test costs of the rows still without a class.
  ai_plan_clear(&planner_);
  EXPECT_FALSE(plan_for(goal_named("kill_enemy_goal"), foot_and({0})));
  EXPECT_FALSE(plan_for(goal_named("kill_enemy_goal"), foot_and({0, 49})));
}

// A behaviour built later: its own class in the row's slot.
class replacement_action : public ai_action {
 public:
  replacement_action() : ai_action("custom: look at", ai_world_state_of(FOOT), ai_world_state_of({156})) {}
  int base_cost(npc*, const ai_goal_context&) override { return 7; }
  int update(npc*) override { return AI_STATUS_DONE; }
};

TEST_F(knowledge_test, a_class_built_later_takes_its_rows_slot_and_the_order_stays) {
  ai_action* before = ai_actions().actions[6];
  ai_action* after_it = ai_actions().actions[7];
  {
    replacement_action own;
    EXPECT_EQ(ai_actions().count, AI_ACTION_ROWS + 1);
    ASSERT_TRUE(ai_action_registry_replace(6, &own));
    EXPECT_EQ(ai_actions().count, AI_ACTION_ROWS);
    EXPECT_EQ(ai_actions().actions[6], &own);
    EXPECT_EQ(ai_actions().actions[7], after_it);
    EXPECT_FALSE(ai_action_registry_replace(AI_ACTION_ROWS, &own));
    ai_action* stray = before;  // no longer registered
    EXPECT_FALSE(ai_action_registry_replace(5, stray));
  }
  // The replacement's end took it out: the rows after it moved up one.
  EXPECT_EQ(ai_actions().actions[6], after_it);
}

}  // namespace
}  // namespace action_registry_cases
