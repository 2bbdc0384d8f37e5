// Idle and posture: which idle step a character plans by its definition, the idled flag after
// 10 s, the sam idle's fidget timer, the vehicle idle's costs, the get-up animation by the way the
// body lies, scrambling to the feet only under a danger goal, and making way that gives up after
// 3 s or fails without a side-step point, and the side step along the navpoint graph.
#include "ai/behaviours/idle_posture.h"

#include <gtest/gtest.h>

#include "ai/goals/duty_services.h"
#include "ai/goals/goal_rules.h"
#include "ai/npc_ai_info.h"
#include "ai/planner/goal_table.h"
#include "ai/planner/planner.h"
#include "ai/records/duty_state.h"
#include "characters/character_table.h"
#include "characters/npc.h"
#include "characters/teams.h"
#include "tests/ai/behaviour_bed.h"
#include "tests/world/level_objects/road_fixture.h"

namespace idle_posture_cases {
namespace {

TEST(idle_choices, the_vehicle_idle_is_a_last_resort_for_civilians_wrecks_and_refused_passengers) {
  struct cases {
    bool destroyed;
    int team;
    bool refused;
    int32_t cost;
  };
  const cases rows[] = {{false, 1, false, 100},
                        {false, TEAM_CIVILIAN, false, 100000},
                        {true, 1, false, 100000},
                        {false, 0, true, 100000},
                        {false, 3, false, 100}};
  for (const cases& c : rows)
    EXPECT_EQ(idle_vehicle_cost(c.destroyed, c.team, c.refused), c.cost) << c.team << c.destroyed << c.refused;
}

TEST(idle_choices, face_down_gets_up_forwards_and_face_up_backwards) {
  EXPECT_STREQ(get_up_animation_for(-0.9f), "fwd getup");
  EXPECT_STREQ(get_up_animation_for(-0.01f), "fwd getup");
  EXPECT_STREQ(get_up_animation_for(0.0f), "back getup");
  EXPECT_STREQ(get_up_animation_for(0.8f), "back getup");
}

class idle_test : public behaviour_bed::thinker_test {
 protected:
  void TearDown() override {
    if (n_ && original_info_) n_->info = original_info_;
    thinker_test::TearDown();
  }
  // Gives the character a copy of its definition that asks for the sam idle.
  void use_sam_idle() {
    original_info_ = n_->info;
    sam_info_ = *n_->info;
    sam_info_.flags3 |= CHARACTER3_SAM_IDLE;
    n_->info = &sam_info_;
  }
  const char* planned_step() {
    const ai_action* a = ai_plan_action_at(&n_->ai_info->planner, 0);
    return a ? a->display_name : "none";
  }
  const character_info* original_info_ = nullptr;
  character_info sam_info_;
};

TEST_F(idle_test, a_character_with_nothing_to_do_stands_idle_and_is_idled_after_10_s_for_good) {
  n_->posture = POSTURE_CROUCHED;
  ASSERT_TRUE(plan(n_, ai_goal_of_class("idle_goal")));
  EXPECT_STREQ(planned_step(), "idle");
  EXPECT_EQ(run(n_, 99), 99) << "idle runs until a replan ends it";
  EXPECT_EQ(n_->posture, POSTURE_STANDING);
  EXPECT_FALSE(npc_has_idled(n_)) << "9.9 s";
  run(n_, 2);
  EXPECT_TRUE(npc_has_idled(n_));
  // A new idle step after a replan keeps the flag.
  ASSERT_TRUE(plan(n_, ai_goal_of_class("wait_goal")));
  run(n_, 1);
  EXPECT_TRUE(npc_has_idled(n_));
}

TEST_F(idle_test, a_sam_idler_plans_the_sam_idle_and_fidgets_every_15_to_25_s) {
  use_sam_idle();
  ASSERT_TRUE(plan(n_, ai_goal_of_class("idle_goal")));
  EXPECT_STREQ(planned_step(), "sam idle");
  run(n_, 1);
  timestamp& fidget = n_->ai_info->custom.timer;
  for (int round = 0; round < 4; ++round) {
    const int32_t left = timestamp_time_left(fidget);
    EXPECT_GE(left, 15000 - 200) << round;
    EXPECT_LE(left, 25000) << round;
    run(n_, (left + 99) / 100);  // to the fidget: the timer is armed again
  }
  EXPECT_TRUE(npc_has_idled(n_));
}

TEST_F(idle_test, scrambling_to_the_feet_is_planned_only_for_a_prone_character_under_a_danger_goal) {
  ai_action* scramble = const_cast<ai_action*>(action_named("scramble_to_feet_action"));
  ai_action* get_up = const_cast<ai_action*>(action_named("get_up_action"));
  ASSERT_NE(scramble, nullptr);
  ASSERT_NE(get_up, nullptr);
  const ai_goal_context danger = ai_goal_context_init(ai_goal_of_class("evade_projectile_goal"));
  const ai_goal_context calm = ai_goal_context_init(ai_goal_of_class("idle_goal"));
  ASSERT_NE(danger.goal, nullptr);
  EXPECT_EQ(scramble->base_cost(n_, danger), -1) << "standing";
  EXPECT_EQ(get_up->base_cost(n_, calm), -1);
  n_->posture = POSTURE_PRONE;
  EXPECT_EQ(scramble->base_cost(n_, danger), 50);
  EXPECT_EQ(scramble->base_cost(n_, calm), -1);
  EXPECT_EQ(get_up->base_cost(n_, calm), 100);
  // Already scrambling, it keeps its cost whatever the goal.
  n_->posture = POSTURE_STANDING;
  ASSERT_TRUE(adopt(n_, {scramble}));
  EXPECT_EQ(scramble->base_cost(n_, calm), 50);
}

TEST_F(idle_test, making_way_gives_up_after_3_s_and_fails_without_a_side_step) {
  ai_action* make_way = const_cast<ai_action*>(action_named("move_out_of_way_action"));
  ASSERT_NE(make_way, nullptr);
  npc* asker = make_npc({0.0f, 0.0f, -2.0f}, "guard");
  ASSERT_NE(asker, nullptr);
  ai_duty_state* d = ai_duty_of(n_);
  ASSERT_NE(d, nullptr);
  // Off the mesh there is nowhere to step: the requester is forgotten.
  d->move_away_asker = asker->handle;
  EXPECT_EQ(make_way->enter(n_, nullptr), AI_STATUS_FAILED);
  EXPECT_EQ(d->move_away_asker, OBJECT_HANDLE_NONE);

  walkable();
  d->move_away_asker = asker->handle;
  ASSERT_EQ(make_way->enter(n_, nullptr), AI_STATUS_DONE);
  ASSERT_TRUE(n_->ai_info->custom.making_way);
  const vector3 point = n_->ai_info->custom.point;
  EXPECT_NEAR(vector3_distance_xz(point, n_->position), 2.0f, 0.05f) << "twice the side vector";
  // Not there 3 s later (held back on the way): it gives up.
  n_->position = n_->position + (point - n_->position) * 0.25f;
  awareness_testing::advance_ms(3010);
  EXPECT_EQ(make_way->update(n_), AI_STATUS_DONE);
  EXPECT_EQ(d->move_away_asker, OBJECT_HANDLE_NONE);
  make_way->exit(n_, nullptr);
  EXPECT_FALSE(n_->ai_info->custom.making_way);
  // Before that, a move that cannot be made fails the step (this bed plans no paths).
  d->move_away_asker = asker->handle;
  ASSERT_EQ(make_way->enter(n_, nullptr), AI_STATUS_DONE);
  awareness_testing::advance_ms(1000);
  EXPECT_EQ(make_way->update(n_), AI_STATUS_FAILED);
  EXPECT_EQ(d->move_away_asker, OBJECT_HANDLE_NONE);
}

using make_way_graph = road_world;

TEST_F(make_way_graph, off_the_mesh_the_step_follows_the_link_farthest_from_the_requesters_path) {
  const vector3 heading{0, 0, 1};
  navpoint* ahead = point({0, 0, 5}, NAVPOINT_PATH);
  navpoint* ladder = point({-3, 0, 0}, NAVPOINT_LADDER);  // no kind to step to
  navpoint* at = point({0, 0, 0}, NAVPOINT_PATH, {ahead->handle, ladder->handle});
  ASSERT_TRUE(ahead && ladder && at);
  vector3 out;
  EXPECT_FALSE(make_way_graph_side_step(at, heading, &out)) << "only the requester's way and a ladder";
  EXPECT_FALSE(make_way_graph_side_step(nullptr, heading, &out));
  navpoint* aside = point({4, 0, 1}, NAVPOINT_TRANSITION, {at->handle});
  navpoint* near = point({-0.8f, 0, 0.6f}, NAVPOINT_PATH, {at->handle});  // 1 m, less across than `aside`
  ASSERT_TRUE(aside && near);
  ASSERT_TRUE(make_way_graph_side_step(at, heading, &out));
  EXPECT_NEAR(vector3_distance_xz(out, at->position), 2.0f, 1e-4f) << "2 m along the link";
  EXPECT_GT(out.x, 1.9f);
  // A link shorter than the step ends at its navpoint.
  navpoint_unlink(at, aside);
  ASSERT_TRUE(make_way_graph_side_step(at, heading, &out));
  EXPECT_NEAR(out.x, near->position.x, 1e-4f);
  EXPECT_NEAR(out.z, near->position.z, 1e-4f);
}

}  // namespace
}  // namespace idle_posture_cases
