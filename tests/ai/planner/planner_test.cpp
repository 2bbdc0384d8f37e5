// The executor's phases, ending plans, the step timer across a replan, the plan lock and the think
// call's use of the replan scheduler.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ai/npc_ai_info.h"
#include "tests/ai/planner_fixture.h"

namespace planner_cases {
namespace {

using namespace planner_fixture;
using executor_test = planner_test;

// The action carries neither phase flag, so the first step calls update at once and then only
// moves the phase on to exit. The plan keeps its single action until the second step, which drops
// it without calling exit, and a third step finds the plan empty and returns false.
TEST_F(executor_test, an_action_without_enter_and_exit_goes_straight_to_update_and_leaves_a_tick_later) {
  test_action* a = action("A", {}, {G}, 1);
  ASSERT_TRUE(plan_for(goal("g", {G}, 1)));
  EXPECT_TRUE(ai_run_plan_step(&planner_));
  EXPECT_EQ(a->enters, 0);
  EXPECT_EQ(a->updates, 1);
  EXPECT_EQ(planner_.phase, AI_PHASE_EXIT);
  EXPECT_EQ(ai_plan_length(&planner_), 1);
  EXPECT_TRUE(ai_run_plan_step(&planner_));
  EXPECT_EQ(a->exits, 0);
  EXPECT_EQ(ai_plan_length(&planner_), 0);
  EXPECT_EQ(planner_.phase, AI_PHASE_NONE);
  // With no plan left the count is -1, which keeps it apart from the 0 of a step that has just
  // begun.
  EXPECT_EQ(planner_.step_ticks, -1);
  EXPECT_FALSE(ai_run_plan_step(&planner_));
}

// B needs X, which A yields, so the plan is A and then B. Five steps take A through one enter,
// three updates and one exit, because an update that answers running holds the phase where it is.
TEST_F(executor_test, each_phase_runs_once_a_tick_and_the_next_step_starts_at_enter) {
  test_action* a = action("A", {}, {X}, 1, AI_ACTION_HAS_ENTER | AI_ACTION_HAS_EXIT);
  test_action* b = action("B", {X}, {G}, 1, AI_ACTION_HAS_ENTER);
  ASSERT_TRUE(plan_for(goal("g", {G}, 1)));
  a->update_status = AI_STATUS_RUNNING;
  ai_run_plan_step(&planner_);  // enter
  ai_run_plan_step(&planner_);  // update, running
  ai_run_plan_step(&planner_);  // update, running
  EXPECT_EQ(a->enters, 1);
  EXPECT_EQ(a->updates, 2);
  a->update_status = AI_STATUS_DONE;
  ai_run_plan_step(&planner_);  // update, done
  ai_run_plan_step(&planner_);  // exit
  EXPECT_EQ(a->exits, 1);
  // Index 0 is the step being run: A has left the front of the plan and B has moved up, with its
  // enter still to come.
  EXPECT_EQ(ai_plan_action_at(&planner_, 0), b);
  EXPECT_EQ(planner_.phase, AI_PHASE_ENTER);
  EXPECT_EQ(planner_.previous_action, a);
  EXPECT_EQ(planner_.step_ticks, 0);
}

// Every phase run is told before it starts and after it ends, in pairs, the exit that ending a plan
// runs too: a phase's time is taken between the two calls.
std::vector<std::string> g_phases_told;
// Writes one entry as sign, action name and phase number, so "+A1" is the start of A's enter and
// "-A1" its end.
void told(const char* sign, const ai_action* a, int phase) {
  g_phases_told.push_back(std::string(sign) + a->display_name + std::to_string(phase));
}

TEST_F(executor_test, every_phase_run_is_told_before_it_starts_and_after_it_ends) {
  action("A", {}, {X}, 1, AI_ACTION_HAS_ENTER | AI_ACTION_HAS_EXIT);
  test_action* b = action("B", {X}, {G}, 1, AI_ACTION_HAS_EXIT);
  b->update_status = AI_STATUS_RUNNING;
  ASSERT_TRUE(plan_for(goal("g", {G}, 1)));
  // The log is a global that outlives a test, so it is emptied before the listeners are set.
  g_phases_told.clear();
  ai_phase_start_listener_set([](const npc*, const ai_action* a, int phase) { told("+", a, phase); });
  ai_phase_listener_set([](const npc*, const ai_action* a, int phase, int) { told("-", a, phase); });
  for (int i = 0; i < 4; ++i) ai_run_plan_step(&planner_);  // A's enter, update and exit; B's update
  ai_finish_plan_step(&planner_, false, nullptr);           // B's exit
  // The fixture's TearDown does not touch the listeners, so they are removed here; left in place
  // they would go on writing to the log during later tests.
  ai_phase_start_listener_set(nullptr);
  ai_phase_listener_set(nullptr);
  // Enter, update and exit are numbered 1, 2 and 3. There is no "B1" pair, because B has no enter
  // flag.
  const std::vector<std::string> expected = {"+A1", "-A1", "+A2", "-A2", "+A3", "-A3", "+B2", "-B2", "+B3", "-B3"};
  EXPECT_EQ(g_phases_told, expected);
}

// The three fields after the name are the answers A gives in its phases; exits_called is how often
// its exit must have been called once the plan is gone.
struct failing_phase {
  const char* name;
  int enter;
  int update;
  int exit;
  int exits_called;
};

TEST_F(executor_test, a_failure_in_any_phase_ends_the_whole_plan) {
  const failing_phase cases[] = {
      {"enter", AI_STATUS_FAILED, AI_STATUS_DONE, AI_STATUS_DONE, 1},
      {"update", AI_STATUS_DONE, AI_STATUS_FAILED, AI_STATUS_DONE, 1},
      // A failed exit is not called again; an exit still running counts as failed.
      {"exit", AI_STATUS_DONE, AI_STATUS_DONE, AI_STATUS_FAILED, 1},
      {"exit running", AI_STATUS_DONE, AI_STATUS_DONE, AI_STATUS_RUNNING, 1},
  };
  for (const failing_phase& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case needs a new fixture: the old actions must leave the registry, which SetUp expects
    // to be empty, and the new A starts with its call counts at zero.
    TearDown();
    SetUp();
    test_action* a = action("A", {}, {X}, 1, AI_ACTION_HAS_ENTER | AI_ACTION_HAS_EXIT);
    action("B", {X}, {G}, 1);
    a->enter_status = c.enter;
    a->update_status = c.update;
    a->exit_status = c.exit;
    ASSERT_TRUE(plan_for(goal("g", {G}, 1)));
    // The loop stops when the plan is no longer two actions long. A takes at most three steps, so
    // four are enough, and if A merely finished, a length of 1 would fail the next check.
    for (int i = 0; i < 4 && ai_plan_length(&planner_) == 2; ++i) ai_run_plan_step(&planner_);
    EXPECT_EQ(ai_plan_length(&planner_), 0);
    EXPECT_EQ(planner_.phase, AI_PHASE_NONE);
    EXPECT_EQ(a->exits, c.exits_called);
  }
}

TEST_F(executor_test, a_new_plan_starting_with_the_action_just_run_keeps_its_step_timer) {
  test_action* a = action("A", {}, {G}, 5, AI_ACTION_HAS_EXIT);
  test_action* b = action("B", {}, {H}, 5);
  test_goal* ga = goal("ga", {G}, 1);
  test_goal* gb = goal("gb", {H}, 1);
  a->update_status = AI_STATUS_RUNNING;
  ASSERT_TRUE(plan_for(ga));
  ai_run_plan_step(&planner_);
  advance_ms(700);
  // A was still running, so replacing the plan has to run its exit even though the new plan starts
  // with A again.
  ASSERT_TRUE(plan_for(ga));  // the same action again: its exit runs, its timer does not restart
  EXPECT_EQ(a->exits, 1);
  EXPECT_GE(timestamp_time_since(planner_.step_timer), 700);
  ai_run_plan_step(&planner_);
  advance_ms(300);
  ASSERT_TRUE(plan_for(gb));  // another action: the timer restarts
  EXPECT_EQ(ai_plan_action_at(&planner_, 0), b);
  EXPECT_EQ(timestamp_time_since(planner_.step_timer), 0);
  // Only a lower bound is checked, since A's timer was carried over the first replan and covers
  // the earlier 700 ms as well.
  EXPECT_GE(planner_.last_step_ms, 300);
}

TEST_F(executor_test, a_locked_plan_is_not_replanned_until_unlocked) {
  test_action* a = action("A", {}, {G}, 1);
  test_action* b = action("B", {}, {H}, 1);
  // This goal outranks "ga" (5 against 0), so a replan would switch to B; plan_for below is handed
  // its goal directly and ignores the priorities.
  goal("gb", {H}, 5);
  ASSERT_TRUE(plan_for(goal("ga", {G}, 0)));
  a->update_status = AI_STATUS_RUNNING;
  ai_planner_set_lock(&planner_, true);
  ai_planner_request_replan(&planner_);
  ai_think(&planner_);
  EXPECT_EQ(ai_plan_action_at(&planner_, 0), a);
  EXPECT_TRUE(planner_.flags & AI_PLANNER_REPLAN);
  // The replan decision queues nothing while locked.
  ai_replan_decision(&planner_);
  EXPECT_EQ(ai_queue_size(ai_replan_queue()), 0);
  // The replan flag outlived the lock, so no second request is made before the think that switches
  // to B.
  ai_planner_set_lock(&planner_, false);
  ai_queue_age(ai_replan_queue());
  ai_think(&planner_);
  EXPECT_EQ(ai_plan_action_at(&planner_, 0), b);
}

// The replan here uses up its think on A's exit: B is already planned, but its enter waits for the
// next think, so two actions' phases do not run in one call.
TEST_F(executor_test, a_replan_that_ran_an_exit_defers_the_new_plans_first_phase) {
  test_action* a = action("A", {}, {G}, 1, AI_ACTION_HAS_EXIT);
  test_action* b = action("B", {}, {H}, 1, AI_ACTION_HAS_ENTER);
  goal("gb", {H}, 5);
  a->update_status = AI_STATUS_RUNNING;
  ASSERT_TRUE(plan_for(goal("ga", {G}, 0)));
  ai_think(&planner_);  // no replan requested: A's update runs
  EXPECT_EQ(a->updates, 1);
  ai_planner_request_replan(&planner_);
  ai_queue_age(ai_replan_queue());
  ai_think(&planner_);
  EXPECT_EQ(a->exits, 1);
  EXPECT_EQ(b->enters, 0);
  ai_queue_age(ai_replan_queue());
  ai_think(&planner_);
  EXPECT_EQ(b->enters, 1);
}

// This test plans on the planner inside its own info record, not on the fixture's, because the
// reaction is started on the whole record.
TEST_F(executor_test, a_forced_reaction_ends_the_running_plan_through_its_exit_phase) {
  npc_ai_info info;
  ai_planner_init(&info.planner, nullptr);
  test_action* a = action("A", {}, {G}, 1, AI_ACTION_HAS_EXIT);
  a->update_status = AI_STATUS_RUNNING;
  test_goal* g = goal("g", {G}, 1);
  ai_goal_context context = ai_goal_context_init(g);
  ASSERT_TRUE(ai_plan_for_goal(&info.planner, ai_world_state{}, g, context));
  ai_run_plan_step(&info.planner);
  ai_start_reaction(&info, -1, 0, 1.0f, 0);
  EXPECT_EQ(a->exits, 1);
  EXPECT_EQ(ai_plan_length(&info.planner), 0);
  EXPECT_TRUE(info.flags & AI_INFO_REACTION);
}

TEST_F(executor_test, the_planner_reset_ends_the_plan_and_keeps_the_goal_as_previous) {
  test_action* a = action("A", {}, {G}, 1, AI_ACTION_HAS_EXIT);
  a->update_status = AI_STATUS_RUNNING;
  test_goal* g = goal("g", {G}, 5);
  ai_planner_request_replan(&planner_);
  // The goal is picked by the replan itself from the registered goals, not handed in as plan_for
  // does.
  ASSERT_TRUE(ai_replan(&planner_));
  ai_run_plan_step(&planner_);
  ai_planner_reset(&planner_);
  EXPECT_EQ(a->exits, 1);
  EXPECT_EQ(planner_.current_goal, nullptr);
  EXPECT_EQ(planner_.previous_goal, g);
  EXPECT_TRUE(planner_.flags & AI_PLANNER_REEVALUATE);
  // The pool is shared by all planners, so a full count shows that the reset gave back every step
  // of the plan.
  EXPECT_EQ(ai_plan_steps_free(), AI_PLAN_STEP_POOL_SIZE);
}

}  // namespace
}  // namespace planner_cases
