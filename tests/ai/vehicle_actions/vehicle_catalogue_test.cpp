// The vehicle action catalogue: its 24 entries against the registry rows and slots, the built
// classes in their slots, the entry that never plans, the rule that never runs, the task
// parameters' per-plan reset, the character's vehicle flags, and the boarding-first plan.
#include "ai/vehicle_actions/vehicle_catalogue.h"
#include "ai/action_registry_build.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ai/vehicle_actions/boarding.h"
#include "ai/vehicle_actions/travel.h"
#include "tests/ai/nav_fixture.h"
#include "tests/ai/vehicle_actions/vehicle_scene.h"

namespace vehicle_catalogue_cases {
namespace {

using vehicle_scene::vehicle_scene_test;

TEST_F(vehicle_scene_test, the_catalogue_matches_its_registry_rows_and_the_built_classes_hold_their_slots) {
  EXPECT_TRUE(vehicle_catalogue_check()) << thread_scratch_text();
  int entries = 0;
  for (int i = 0; vehicle_catalogue_at(i); ++i) {
    const vehicle_catalogue_entry* e = vehicle_catalogue_at(i);
    const ai_action* slot = ai_row_action(e->class_name);
    ASSERT_NE(slot, nullptr) << e->class_name;
    EXPECT_STREQ(slot->display_name, e->display_name);
    ++entries;
  }
  EXPECT_EQ(entries, VEHICLE_CATALOGUE_ENTRIES);
  EXPECT_STREQ(ai_row_action("wait_for_passengers_action")->display_name, "wait for passenger");
  EXPECT_STREQ(ai_row_action("chase_target_with_flying_turret")->display_name, "chs tgt flying trt");
  // The built classes took their rows' slots (the order never changes).
  EXPECT_NE(dynamic_cast<const goto_vehicle_action*>(ai_row_action("goto_vehicle_action")), nullptr);
  EXPECT_NE(dynamic_cast<const enter_vehicle_action*>(ai_row_action("enter_vehicle_action")), nullptr);
  EXPECT_NE(dynamic_cast<const get_out_of_vehicle_action*>(ai_row_action("get_out_of_vehicle_action")), nullptr);
  EXPECT_NE(dynamic_cast<const goto_with_vehicle_action*>(ai_row_action("goto_with_vehicle_action")), nullptr);
  EXPECT_NE(dynamic_cast<const goto_with_flyer_action*>(ai_row_action("goto_with_flyer_action")), nullptr);
  EXPECT_NE(
      dynamic_cast<const retreat_def_perimeter_vehicle_rule*>(ai_row_action("retreat_def_perimeter_vehicle_rule")),
      nullptr);
  EXPECT_EQ(ai_actions().count, AI_ACTION_ROWS);
}

TEST_F(vehicle_scene_test, a_catalogue_that_differs_from_its_slot_fails_with_a_message_naming_the_row) {
  // A class built later with another display name takes the slot of "goto with flyer".
  class stray : public ai_action {
   public:
    stray() : ai_action("goto with plane", ai_world_state_of({49}), ai_world_state_of({50})) {
      flags |= AI_ACTION_HAS_ENTER;
    }
    int update(npc*) override { return AI_STATUS_FAILED; }
  } replacement;
  ASSERT_TRUE(ai_action_registry_replace(ai_action_row_find("goto_with_flyer_action"), &replacement));
  EXPECT_FALSE(vehicle_catalogue_check());
  const std::string message = thread_scratch_text();
  EXPECT_NE(message.find("goto with flyer"), std::string::npos) << message;
  EXPECT_NE(message.find("goto_with_flyer_action"), std::string::npos) << message;
}

TEST_F(vehicle_scene_test, smash_building_never_plans_and_fails_if_run_and_the_perimeter_rule_never_runs) {
  npc* n = thinker();
  ASSERT_NE(n, nullptr);
  ai_action* smash = const_cast<ai_action*>(ai_row_action("smash_building_action"));
  const ai_goal_context none = ai_goal_context_init(nullptr);
  ai_step_context step;
  ai_world_state candidate;
  EXPECT_EQ(smash->plan_cost(step, candidate, n, none, nullptr), -1);
  EXPECT_EQ(smash->enter(n, nullptr), AI_STATUS_FAILED);
  EXPECT_EQ(smash->update(n), AI_STATUS_FAILED);
  ai_action* rule = const_cast<ai_action*>(ai_row_action("retreat_def_perimeter_vehicle_rule"));
  EXPECT_TRUE(rule->is_production_rule());
  EXPECT_EQ(rule->base_cost(n, none), 100);  // no squad: an arrival counts as the perimeter
  EXPECT_EQ(rule->update(n), AI_STATUS_FAILED);
  EXPECT_TRUE(ai_world_state_has(rule->preconditions, WS_AT_VEHICLE_DESTINATION));
  EXPECT_TRUE(ai_world_state_has(rule->effects, WS_AT_DEFENSIVE_PERIMETER));
}

TEST_F(vehicle_scene_test, a_new_plan_resets_the_task_parameters_but_leaves_the_step_words) {
  npc* n = thinker();
  ASSERT_NE(n, nullptr);
  npc_ai_info* info = n->ai_info;
  vehicle_task_handle(info) = 0x1234;
  info->vehicle_task.role = 2;
  vehicle_task_speed_cap(info) = 12.0f;
  vehicle_task_arrival_radius(info) = 9.0f;
  vehicle_task_further_handle(info, 0) = vehicle_task_further_handle(info, 1) = 0x55;
  info->vehicle_task.step_word_b = 1;
  npc_ai_info_reset_plan_parameters(info);
  EXPECT_EQ(vehicle_task_handle(info), OBJECT_HANDLE_NONE);
  EXPECT_EQ(info->vehicle_task.role, -1);
  EXPECT_FLOAT_EQ(vehicle_task_speed_cap(info), -1.0f);
  EXPECT_FLOAT_EQ(vehicle_task_arrival_radius(info), 3.0f);
  EXPECT_EQ(vehicle_task_further_handle(info, 0), OBJECT_HANDLE_NONE);
  EXPECT_EQ(vehicle_task_further_handle(info, 1), OBJECT_HANDLE_NONE);
  EXPECT_EQ(info->vehicle_task.step_word_b, 1);  // set up by the next step's first call instead
}

TEST_F(vehicle_scene_test, each_vehicle_flag_is_its_own_bit_and_either_group_bit_counts) {
  npc* n = thinker();
  ASSERT_NE(n, nullptr);
  for (int f = 0; f < VCF_COUNT; ++f) {
    const auto flag = static_cast<vehicle_character_flag>(f);
    npc_vehicle_flag_set(n, flag, true);
    for (int g = 0; g < VCF_COUNT; ++g)
      EXPECT_EQ(npc_vehicle_flag(n, static_cast<vehicle_character_flag>(g)), g == f) << f << " " << g;
    npc_vehicle_flag_set(n, flag, false);
    EXPECT_FALSE(npc_vehicle_flag(n, flag)) << f;
  }
  n->vehicle_flags |= 1u << 5;  // the second group bit alone
  EXPECT_TRUE(npc_vehicle_flag(n, VCF_RIDES_IN_GROUP));
  npc_vehicle_flag_set(n, VCF_RIDES_IN_GROUP, false);
  EXPECT_EQ(n->vehicle_flags, 0u);
}

// A goal of the test's own wanting the defensive perimeter.
class perimeter_goal : public ai_goal {
 public:
  perimeter_goal() : ai_goal("test perimeter", ai_world_state_of({WS_AT_DEFENSIVE_PERIMETER})) {}
  int evaluate(npc*, const ai_world_state&) override { return 1; }
};

TEST_F(vehicle_scene_test, a_perimeter_goal_with_a_known_vehicle_30_m_away_plans_boarding_then_the_drive) {
  // Only the boarding steps, the drive and the rule are known: the other producers of the
  // perimeter belong to the combat behaviours.
  ai_action_registry_release();
  ai_behaviour_rows_enable(false);
  goto_vehicle_action walk;
  enter_vehicle_action board;
  goto_with_vehicle_action drive;
  retreat_def_perimeter_vehicle_rule rule;
  const nav_test_zone mesh(
      nav_grid{origin_.x - 100.0f, origin_.z - 100.0f, origin_.x + 100.0f, origin_.z + 100.0f, 10.0f, origin_.y});
  npc* n = planner_owner();
  vehicle* v = car({30.0f, 0.0f, 0.0f});
  ASSERT_TRUE(n && v);
  perimeter_goal goal;
  ai_goal_context context = ai_goal_context_init(&goal);
  context.vehicle = v;
  context.destination = origin_ + vector3{0.0f, 0.0f, 60.0f};
  const ai_world_state on_foot = ai_world_state_of({9, 47, 58, 136, 137, 145, 153});
  ASSERT_TRUE(ai_plan_for_goal(&n->ai_info->planner, on_foot, &goal, context)) << thread_scratch_text();
  std::vector<const ai_action*> steps;
  for (int i = 0; i < ai_plan_length(&n->ai_info->planner); ++i)
    steps.push_back(ai_plan_action_at(&n->ai_info->planner, i));
  EXPECT_EQ(steps, (std::vector<const ai_action*>{&walk, &board, &drive}));
  // The drive's plan cost chose the vehicle and its adoption named it for the boarding steps.
  EXPECT_EQ(vehicle_task_handle(n->ai_info), v->handle);
  EXPECT_EQ(n->ai_info->vehicle_task.role, VEHICLE_TASK_ROLE_DRIVER);
  EXPECT_LT(vector3_distance(n->ai_info->vehicle_task.destination, context.destination), 0.01f);
  ai_plan_clear(&n->ai_info->planner);
}

}  // namespace
}  // namespace vehicle_catalogue_cases
