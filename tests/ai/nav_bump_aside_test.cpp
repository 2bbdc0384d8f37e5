// Bumping aside in the avoidance: a runner's look-ahead lets an idler in its way through (a
// walker's does not) and, once the idler stands close ahead, asks him aside instead of steering
// round him, and the idler's planner is told who asked.
#include <gtest/gtest.h>

#include "ai/human_avoidance.h"
#include "characters/ai_services.h"
#include "characters/human_movement.h"
#include "characters/human_queries.h"
#include "physics/physics_world.h"
#include "tests/ai/awareness_fixture.h"

namespace nav_bump_aside_cases {
namespace {

using awareness_testing::awareness_test;

class nav_bump_aside : public awareness_test {
 protected:
  static void SetUpTestSuite() { ASSERT_NE(physics_world_init(), nullptr) << thread_scratch_text(); }
  void SetUp() override {
    awareness_test::SetUp();
    character_ai_services& ai = character_ai_services_get();
    saved_idle_ = ai.npc_idle;
    saved_aims_ = ai.npc_aims;
    ai.npc_idle = [](const human*) { return true; };
    ai.npc_aims = [](const human*) { return false; };
  }
  void TearDown() override {
    character_ai_services& ai = character_ai_services_get();
    ai.npc_idle = saved_idle_;
    ai.npc_aims = saved_aims_;
    awareness_test::TearDown();
  }
  npc* mover(vector3 at, int sub_state, float speed) {
    npc* n = thinker(at);
    if (n) {
      n->action_sub_state = sub_state;
      n->current_speed = n->desired_speed = speed;
    }
    return n;
  }
  bool (*saved_idle_)(const human*) = nullptr;
  bool (*saved_aims_)(const human*) = nullptr;
};

TEST_F(nav_bump_aside, an_idler_in_a_runners_way_is_let_through_and_asked_aside_once_close) {
  npc* runner = mover({}, HUMAN_SUB_RUN, 4.0f);
  npc* stroller = mover({2.0f, 0.0f, 0.0f}, HUMAN_SUB_WALK, 1.3f);
  npc* idler = thinker({0.0f, 0.0f, 3.0f});
  ASSERT_TRUE(runner && stroller && idler);
  EXPECT_TRUE(avoid_object_filter(idler, 0, stroller)) << "a walker steers round him";
  EXPECT_FALSE(avoid_object_filter(idler, 0, runner)) << "a runner may bump him aside";
  ASSERT_EQ(runner->avoid.bump_aside_count, 1);
  EXPECT_EQ(runner->avoid.bump_aside[0], idler->handle);
  timestamp_set(runner->avoid.requery_timer, 60000);  // the query's answer stands
  int count = -1;
  nav_avoid_contact contacts[NAV_AVOID_CONTACTS_MAX];
  const vector3 goal = runner->position + vector3{0.0f, 0.0f, 10.0f};
  human_avoid_obstacles(runner, goal, false, &count, contacts);
  EXPECT_EQ(idler->move_request_object, OBJECT_HANDLE_NONE) << "3 m ahead: not asked yet";
  runner->set_transform(runner->position + vector3{0.0f, 0.0f, 1.5f}, runner->orientation, false);
  const vector3 target = human_avoid_obstacles(runner, goal, false, &count, contacts);
  EXPECT_EQ(count, 0) << "not steered round";
  EXPECT_NEAR(target.x, goal.x, 1e-5f);
  EXPECT_EQ(idler->move_request_object, runner->handle) << "1.5 m ahead: asked aside";
  EXPECT_GT(vector3_length(idler->move_request_direction), 0.9f);
  // Its planner is told: the make-way goal's timer runs with the runner as the asker.
  ASSERT_NE(idler->ai_info, nullptr);
  EXPECT_EQ(idler->ai_info->duty.move_away_asker, runner->handle);
  EXPECT_EQ(timestamp_time_left(idler->ai_info->duty.move_away_timer), HUMAN_MOVE_REQUEST_MS);
}

}  // namespace
}  // namespace nav_bump_aside_cases
