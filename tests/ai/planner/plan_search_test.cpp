// The plan search over a small synthetic knowledge base: the regression, production rules, the
// no-progress and later-effect rules, suspended actions, the full node pool and the full step pool;
// then goal rating and the replan's choice of candidate.
#include <gtest/gtest.h>

#include "ai/planner/plan_search.h"
#include "tests/ai/planner_fixture.h"

namespace plan_search_cases {
namespace {

using namespace planner_fixture;
using plan_search_test = planner_test;

TEST_F(plan_search_test, a_chain_of_two_actions_is_planned_in_execution_order_and_rules_never_become_steps) {
  test_action* a = action("A", {}, {X}, 10);
  ai_action* r = rule("X gives Y", {X}, {Y});
  test_action* b = action("B", {Y}, {G}, 10);
  test_goal* g = goal("g", {G}, 1);
  ASSERT_TRUE(plan_for(g));
  EXPECT_EQ(plan(), (std::vector<const ai_action*>{a, b}));
  EXPECT_FALSE(ai_plan_contains_action(&planner_, r));
  EXPECT_EQ(g->found, 1);
  EXPECT_EQ(a->adopted, 1);
  EXPECT_EQ(planner_.phase, AI_PHASE_ENTER);
}

TEST_F(plan_search_test, an_action_needing_what_a_later_step_produces_is_skipped) {
  // "loop" would need G, which the step after it (B) makes true; the dearer "plain" serves.
  action("loop", {G}, {X}, 1);
  test_action* plain = action("plain", {}, {X}, 50);
  test_action* b = action("B", {X}, {G}, 1);
  ASSERT_TRUE(plan_for(goal("g", {G}, 1)));
  EXPECT_EQ(plan(), (std::vector<const ai_action*>{plain, b}));
}

TEST_F(plan_search_test, a_step_that_makes_no_progress_and_bits_nobody_produces_find_no_plan) {
  // "circle" produces X but needs X again: the remaining conditions stay as they were.
  action("circle", {X}, {X}, 1);
  action("B", {X}, {G}, 1);
  EXPECT_FALSE(plan_for(goal("g", {G}, 1)));
  EXPECT_EQ(ai_plan_length(&planner_), 0);
}

TEST_F(plan_search_test, a_suspended_action_is_skipped_for_its_character_until_its_time_only) {
  test_action* cheap = action("cheap", {}, {G}, 1);
  test_action* dear = action("dear", {}, {G}, 9);
  test_goal* g = goal("g", {G}, 1);
  ai_planner_suspend_action(&planner_, cheap, 1000);
  ASSERT_TRUE(plan_for(g));
  EXPECT_EQ(plan(), (std::vector<const ai_action*>{dear}));
  // Another character's planner is not concerned.
  ai_planner_state other;
  ai_planner_init(&other, nullptr);
  ai_goal_context context = ai_goal_context_init(g);
  ASSERT_TRUE(ai_plan_for_goal(&other, ai_world_state{}, g, context));
  EXPECT_EQ(ai_plan_action_at(&other, 0), cheap);
  ai_plan_clear(&other);
  advance_ms(1000);
  ASSERT_TRUE(plan_for(g));
  EXPECT_EQ(plan(), (std::vector<const ai_action*>{cheap}));
}

TEST_F(plan_search_test, the_suspended_ring_keeps_the_eight_most_recent_and_moves_a_repeat_to_the_front) {
  std::vector<test_action*> acts;
  for (int i = 0; i < 9; ++i) acts.push_back(action("s", {}, {G}, 1));
  for (int i = 0; i < 8; ++i) ai_planner_suspend_action(&planner_, acts[i], 1000 + i);
  ai_planner_suspend_action(&planner_, acts[0], 5000);  // moves, nothing falls out
  EXPECT_EQ(planner_.suspended_count, 8);
  EXPECT_TRUE(ai_planner_action_suspended(&planner_, acts[1]));
  ai_planner_suspend_action(&planner_, acts[8], 1000);  // the oldest (acts[1]) is overwritten
  EXPECT_FALSE(ai_planner_action_suspended(&planner_, acts[1]));
  EXPECT_TRUE(ai_planner_action_suspended(&planner_, acts[0]));
  EXPECT_TRUE(ai_planner_action_suspended(&planner_, acts[8]));
  advance_ms(1500);
  EXPECT_TRUE(ai_planner_action_suspended(&planner_, acts[0]));  // its newest time decides
}

TEST_F(plan_search_test, with_every_node_in_use_the_search_still_finds_the_plan_an_open_node_holds) {
  // "direct" reaches the goal at once but dearly; 276 cheaper actions need pairs of conditions that
  // nothing produces and fill the pool of 256 nodes before the direct node is chosen.
  test_action* direct = action("direct", {}, {G}, 1000);
  for (int i = 0; i < 24; ++i)
    for (int j = i + 1; j < 24; ++j) action("pair", {i, j}, {G}, 1);
  ASSERT_TRUE(plan_for(goal("g", {G}, 1)));
  EXPECT_EQ(ai_plan_nodes_used(), AI_PLAN_NODE_POOL_SIZE);
  EXPECT_EQ(plan(), (std::vector<const ai_action*>{direct}));
}

TEST_F(plan_search_test, a_plan_that_does_not_fit_the_step_pool_is_not_adopted_and_the_old_plan_stays) {
  test_action* old_step = action("old", {}, {H}, 1);
  test_action* a = action("A", {}, {X}, 1);
  action("B", {X}, {G}, 1);
  test_goal* g = goal("g", {G}, 5);
  ASSERT_TRUE(ai_plan_append(&planner_, old_step));
  ai_planner_state hog;
  ai_planner_init(&hog, nullptr);
  while (ai_plan_append(&hog, a)) {
  }
  ASSERT_EQ(ai_plan_steps_free(), 0);
  // The old plan's own entry comes back when it ends, but two are needed.
  ai_planner_request_replan(&planner_);
  EXPECT_FALSE(ai_replan(&planner_));
  EXPECT_EQ(plan(), (std::vector<const ai_action*>{old_step}));
  EXPECT_EQ(planner_.candidates[0].goal, g);
  EXPECT_EQ(planner_.candidates[0].status, AI_CANDIDATE_NO_PLAN);
  EXPECT_EQ(g->found, 0);
  // One more free entry and it fits.
  ai_plan_clear(&hog);
  planner_.candidates[0].status = AI_CANDIDATE_UNTRIED;
  EXPECT_TRUE(ai_replan(&planner_));
  EXPECT_EQ(ai_plan_length(&planner_), 2);
}

TEST_F(plan_search_test, a_plan_of_rules_only_adopts_an_empty_plan_and_the_goal_becomes_current) {
  rule("free", {}, {G});
  test_goal* g = goal("g", {G}, 5);
  ai_planner_request_replan(&planner_);
  ASSERT_TRUE(ai_replan(&planner_));
  EXPECT_EQ(ai_plan_length(&planner_), 0);
  EXPECT_EQ(planner_.current_goal, g);
  EXPECT_EQ(g->found, 1);
}

// ---- rating and the replan ----

TEST_F(plan_search_test, rating_keeps_the_five_best_with_ties_in_registration_order) {
  const int priorities[] = {5, 9, 9, 1, 9, 9, 9, 0, -3};
  std::vector<test_goal*> gs;
  for (int i = 0; i < 9; ++i) gs.push_back(goal("g", {X}, priorities[i]));
  ai_rate_goals(&planner_, ai_world_state{});
  const test_goal* expected[] = {gs[1], gs[2], gs[4], gs[5], gs[6]};
  for (int i = 0; i < AI_GOAL_CANDIDATES; ++i) {
    EXPECT_EQ(planner_.candidates[i].goal, expected[i]) << i;
    EXPECT_EQ(planner_.candidates[i].priority, 9);
    EXPECT_EQ(planner_.candidates[i].status, AI_CANDIDATE_UNTRIED);
  }
}

TEST_F(plan_search_test, satisfied_goals_and_the_idle_goal_are_never_rated) {
  test_goal* idle = goal("idle", {WS_IDLE}, 50);
  test_goal* done = goal("done", {X}, 50);
  test_goal* open = goal("open", {Y}, 10);
  ai_rate_goals(&planner_, ai_world_state_of({X}));
  EXPECT_EQ(idle->evaluations, 0);
  EXPECT_EQ(done->evaluations, 0);
  EXPECT_EQ(open->evaluations, 1);
  EXPECT_EQ(planner_.candidates[0].goal, open);
  EXPECT_EQ(planner_.candidates[1].goal, nullptr);
  EXPECT_EQ(ai_idle_goal(), idle);
}

TEST_F(plan_search_test, a_refusal_marks_the_candidate_and_the_next_replan_takes_the_next_one) {
  action("to G", {}, {G}, 1);
  action("to X", {}, {X}, 1);
  test_goal* first = goal("first", {G}, 20);
  test_goal* second = goal("second", {X}, 10);
  first->accepts = false;
  ai_planner_request_replan(&planner_);
  EXPECT_FALSE(ai_replan(&planner_));
  EXPECT_EQ(planner_.candidates[0].status, AI_CANDIDATE_REFUSED);
  EXPECT_EQ(first->evaluations, 1);
  // No new rating: the failed candidate stays marked.
  EXPECT_TRUE(ai_replan(&planner_));
  EXPECT_EQ(first->evaluations, 1);
  EXPECT_EQ(planner_.current_goal, second);
}

TEST_F(plan_search_test, when_every_candidate_fails_the_idle_goal_is_planned) {
  test_action* idle_action = action("idle", {}, {WS_IDLE}, 1);
  goal("idle", {WS_IDLE}, 1);
  test_goal* hopeless = goal("hopeless", {G}, 30);  // nothing produces G
  ai_planner_request_replan(&planner_);
  EXPECT_FALSE(ai_replan(&planner_));
  EXPECT_EQ(planner_.candidates[0].goal, hopeless);
  EXPECT_EQ(planner_.candidates[0].status, AI_CANDIDATE_NO_PLAN);
  EXPECT_TRUE(ai_replan(&planner_));
  EXPECT_EQ(plan(), (std::vector<const ai_action*>{idle_action}));
  EXPECT_NE(planner_.current_goal, hopeless);
}

TEST_F(plan_search_test, a_replan_sets_the_reevaluation_timer_within_its_range) {
  action("to G", {}, {G}, 1);
  goal("g", {G}, 5);
  for (int i = 0; i < 50; ++i) {
    ai_plan_clear(&planner_);
    ai_planner_request_replan(&planner_);
    ASSERT_TRUE(ai_replan(&planner_));
    const int32_t left = timestamp_time_left(planner_.reevaluate_timer);
    EXPECT_GE(left, 1500);
    EXPECT_LE(left, 3000);
    EXPECT_TRUE(planner_.flags & AI_PLANNER_REEVALUATE);
    EXPECT_FALSE(planner_.flags & AI_PLANNER_REPLAN);
  }
}

}  // namespace
}  // namespace plan_search_cases
