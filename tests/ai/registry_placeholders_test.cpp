// The registry's rows and goals that still stand in for the behaviours of the vehicle subsystem
// (20) and of the guard, search, squad and scripted subsystem (21): every action row whose class
// is not built and every goal of theirs without its evaluation is listed below, and nothing else
// is. When a behaviour lands its row leaves the list; once both lists are empty, no placeholder
// of the two subsystems is left.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "ai/action_registry.h"
#include "ai/behaviour_rows.h"
#include "ai/behaviours/custom_behaviour.h"
#include "ai/behaviours/terrorize.h"
#include "ai/civilian/ambient_vehicle_actions.h"
#include "ai/civilian/pedestrians.h"
#include "ai/combat_goals.h"
#include "ai/duty_goals.h"
#include "ai/goal_table.h"
#include "ai/search/search_actions.h"
#include "ai/vehicle_goals.h"

namespace registry_placeholder_cases {
namespace {

struct remaining_row {
  const char* class_name;
  int subsystem;
};

// The action rows of subsystems 20 and 21 not built yet (their behaviours are under way).
const remaining_row REMAINING_ACTIONS[] = {
    {"default_escape_player_action", 21},
    {"examine_disturbance_action", 21},
    {"find_disturbance_action", 21},
    {"look_at_disturbance_action", 21},
    {"accompany_investigation_action", 21},
    {"go_to_corpse_action", 21},
    {"examine_corpse_action", 21},
    {"move_away_from_mine_action", 21},
    {"examine_mine_action", 21},
    {"catch_breath_action", 21},
    {"battle_cry_action", 21},
    {"point_out_enemy_action", 21},
    {"react_to_enemy_action", 21},
    {"react_watch_action", 21},
    {"surprised_by_projectile_action", 21},
    {"drove_off_civilian_action", 21},
    {"react_vehicle_commandeered", 21},
    {"react_cower_rule", 21},
    {"react_bomb_rule", 21},
    {"return_taunt_action", 21},
    {"react_to_taunt_action", 21},
    {"flee_from_taunt_action", 21},
    {"watch_raid_end_action", 21},
    {"celebrate_raid_end_action", 21},
    {"approach_raid_area_action", 21},
    {"react_killed_enemy_action", 21},
    {"default_reinforcement_action", 21},
    {"reinforcement_vehicle_rule", 21},
    {"follow_to_activity_area", 21},
    {"man_turret_in_vehicle_action", 20},
    {"drive_for_manned_turret_action", 20},
    {"chase_target_in_vehicle_action", 20},
    {"chase_target_hold_position_action", 20},
    {"chase_target_with_manned_turret", 20},
    {"chase_target_with_fixed_turret", 20},
    {"chase_target_with_flying_turret", 20},
    {"wait_for_passengers_action", 20},
    {"wait_passenger_clear_action", 20},
    {"drop_off_passengers_action", 20},
    {"acquire_visual_in_vehicle_action", 20},
    {"pwn_in_tank_action", 20},
    {"man_flyer_action", 20},
    {"loiter_flyer_action", 20},
    {"fodder_action", 20},
    {"get_back_on_navmesh_action", 20},
    {"pull_off_road_action", 20},
};
// The rows of other subsystems not built yet.
const char* const OTHER_ACTIONS[] = {
    "flee_to_defensive_cover_rule", "fled_building_rule",    "amb_viz_drive_by_action",      "amb_viz_dump_civ_action",
    "amb_viz_civ_be_dumped_action", "amb_viz_fly_by_action", "amb_viz_harass_player_action",
};
// The goals of subsystem 21 without their evaluation yet.
const char* const REMAINING_GOALS[] = {
    "investigate_disturbance_goal",
    "accompany_investigation_goal",
    "investigate_mine_goal",
    "catch_breath_goal",
    "react_goal",
    "raid_reaction_goal",
    "taunt_reaction_goal",
    "salute_reaction_goal",
};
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

TEST_F(placeholder_test, the_placeholder_rows_of_subsystems_20_and_21_are_exactly_those_still_to_come) {
  std::set<std::string> listed;
  for (const remaining_row& r : REMAINING_ACTIONS) listed.insert(r.class_name);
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
  int of_20 = 0, of_21 = 0;
  for (const remaining_row& r : REMAINING_ACTIONS) (r.subsystem == 20 ? of_20 : of_21)++;
  std::printf("placeholder rows left: %d of subsystem 20, %d of subsystem 21\n", of_20, of_21);
  EXPECT_TRUE(ai_behaviour_row_owned("custom_trapped_action") && ai_behaviour_row_owned("terrorize_action"));
}

TEST_F(placeholder_test, the_goals_of_subsystems_20_and_21_without_an_evaluation_are_exactly_those_still_to_come) {
  ASSERT_TRUE(combat_goals_install() && ai_duty_goals_install() && ai_vehicle_goals_install() &&
              pedestrian_goals_install() && ambient_action_goal_install() && custom_behaviour_goals_install() &&
              terrorize_goal_install() && search_goals_install());
  std::set<std::string> listed(std::begin(REMAINING_GOALS), std::end(REMAINING_GOALS));
  for (int i = 0; i < AI_GOAL_ROWS; ++i) {
    if (!goal_of_20_or_21(i)) continue;
    const char* name = ai_goal_row_at(i)->class_name;
    EXPECT_EQ(!ai_goal_hooks_installed(i), listed.count(name) == 1) << name;
  }
  EXPECT_TRUE(ai_goal_hooks_installed(ai_goal_row_find("terrorize_goal")));
}

}  // namespace
}  // namespace registry_placeholder_cases
