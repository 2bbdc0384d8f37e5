// Custom behaviour assignments: the kinds' names, the goal ratings by kind, the writers (with the
// animation range and the replan request), the default direction of a turn straight up, the
// scripted animation that turns to the player before it plays and keeps a newer assignment, the
// watch range, and a target that went away.
#include "ai/behaviours/custom_behaviour.h"

#include <gtest/gtest.h>

#include <cmath>

#include "ai/npc_ai_info.h"
#include "ai/planner/action_registry.h"
#include "ai/planner/planner.h"
#include "characters/npc.h"
#include "characters/player.h"
#include "tests/ai/behaviour_bed.h"
#include "world/world.h"

namespace custom_cases {
namespace {

// Follows a custom assignment from the call that writes it to the end of its step. The writers
// store a kind, an object and two values in the character's scripted fields; goal ratings and
// action costs are then read from those fields. Steps run either through the executor with adopt
// and run, or by direct enter, update and exit calls. A step that ends clears its assignment
// unless a newer one has taken its place, so several tests finish by looking at the scripted mode.
TEST(custom_kinds, the_name_table_covers_0_to_10_only) {
  EXPECT_STREQ(custom_behaviour_kind_name(0), "none");
  EXPECT_STREQ(custom_behaviour_kind_name(4), "plant bomb");
  EXPECT_STREQ(custom_behaviour_kind_name(7), "look at object");
  EXPECT_STREQ(custom_behaviour_kind_name(10), "activity intro");
  EXPECT_EQ(custom_behaviour_kind_name(-2), nullptr);
  EXPECT_EQ(custom_behaviour_kind_name(11), nullptr);
}

TEST(custom_directions, a_target_straight_above_or_below_faces_the_default_direction) {
  const vector3 at{3.0f, 1.0f, -2.0f};
  // All three targets, above, below and the point itself, have no horizontal offset, so
  // normalising the difference would divide by zero.
  for (const vector3& to : {vector3{3.0f, 9.0f, -2.0f}, vector3{3.0f, -9.0f, -2.0f}, at}) {
    const vector3 d = custom_flat_direction(at, to);
    EXPECT_TRUE(std::isfinite(d.x) && std::isfinite(d.z));
    EXPECT_EQ(d.x, CUSTOM_DEFAULT_DIRECTION.x);
    EXPECT_EQ(d.z, CUSTOM_DEFAULT_DIRECTION.z);
  }
  // The target is 4 m along x and 29 m up. Height is dropped before normalising, otherwise x would
  // come out far below 1.
  const vector3 east = custom_flat_direction(at, vector3{7.0f, 30.0f, -2.0f});
  EXPECT_FLOAT_EQ(east.x, 1.0f);
  EXPECT_FLOAT_EQ(east.y, 0.0f);
}

// Builds no goal table, so these tests call the goal ratings directly or adopt a step instead of
// planning one.
class custom_test : public behaviour_bed::armed_test {
 protected:
  void SetUp() override {
    armed_test::SetUp();
    start_planner();
    n_ = thinker({}, "guard");
    ASSERT_NE(n_, nullptr);
  }
  npc_ai_info& info() { return *n_->ai_info; }
  npc* n_ = nullptr;
};

TEST_F(custom_test, the_goals_rate_by_kind_and_plant_bomb_far_lower) {
  struct cases {
    int32_t kind;
    int animation;
    int behavior;
  };
  // At most one of the two goals rates a kind: the animation goal takes -2 and -3, the behaviour
  // goal the kinds from 1 to 10. The values 0, -1 and 11 give -1 from both, meaning the goal does
  // not apply.
  const cases rows[] = {{-3, 60100, -1}, {-2, 60100, -1}, {0, -1, -1},     {1, -1, 60000}, {3, -1, 60000},
                        {4, -1, 3350},   {7, -1, 60000},  {10, -1, 60000}, {-1, -1, -1},   {11, -1, -1}};
  for (const cases& c : rows) {
    // Written straight into the field, because the writer refuses a kind such as 11.
    info().scripted_mode = c.kind;
    EXPECT_EQ(custom_animation_goal_evaluate(n_), c.animation) << c.kind;
    EXPECT_EQ(custom_behavior_goal_evaluate(n_), c.behavior) << c.kind;
  }
}

TEST_F(custom_test, play_animation_takes_named_actions_only_and_waits_for_the_next_rating) {
  // Cleared so that a replan bit seen later can only come from the calls below.
  info().planner.flags = 0;
  // 321 and 983 fall outside the accepted range and 400 inside it. A refused call leaves the mode
  // at 0.
  EXPECT_FALSE(custom_behaviour_play_animation(n_, 321, false));
  EXPECT_FALSE(custom_behaviour_play_animation(n_, 983, true));
  EXPECT_EQ(info().scripted_mode, 0);
  ASSERT_TRUE(custom_behaviour_play_animation(n_, 400, true));
  EXPECT_EQ(info().scripted_mode, CUSTOM_KIND_ANIMATE_TURNED);
  EXPECT_EQ(info().scripted_value, 400);
  EXPECT_EQ(info().scripted_value_2, -1);
  EXPECT_EQ(info().planner.flags & AI_PLANNER_REPLAN, 0) << "no replan is asked for";
  EXPECT_TRUE(custom_behaviour_assigned(n_));

  // Replaces the pending animation at once and, unlike the animation writer, asks for a replan.
  ASSERT_TRUE(custom_behaviour_assign(n_, CUSTOM_KIND_LOOK_AT, n_->handle, 1, 5));
  EXPECT_NE(info().planner.flags & AI_PLANNER_REPLAN, 0);
  EXPECT_EQ(info().scripted_value_2, 5);
  EXPECT_FALSE(custom_behaviour_assign(n_, 11, OBJECT_HANDLE_NONE, -1, -1));
  custom_behaviour_clear(&info());
  EXPECT_FALSE(custom_behaviour_assigned(n_));
  EXPECT_EQ(info().scripted_object, OBJECT_HANDLE_NONE);
  EXPECT_EQ(info().scripted_value, -1);
}

TEST_F(custom_test, a_turned_animation_faces_the_player_first_and_a_newer_assignment_survives_it) {
  player* p = local_player({0.0f, 0.0f, -10.0f});  // behind the character, which faces +z
  ASSERT_NE(p, nullptr);
  ASSERT_TRUE(custom_behaviour_play_animation(n_, 400, true));
  const ai_action* a = action_named("custom_animation_action");
  ASSERT_NE(a, nullptr);
  // The animation writer requests no replan, so the step is adopted by hand to start it.
  ASSERT_TRUE(adopt(n_, {a}));
  run(n_, 1);
  EXPECT_TRUE(custom_facing_within(n_, vector3{0.0f, 0.0f, -1.0f}, CUSTOM_COS_30)) << "turned to the player";
  // A second play_animation while the first runs: the first's end leaves it in place.
  ASSERT_TRUE(custom_behaviour_play_animation(n_, 401, false));
  run(n_, 5);
  // The first step began with 400 but finds 401 assigned when it ends, so it clears nothing. In
  // the second run 402 is still the current assignment at the end, and it is cleared.
  EXPECT_EQ(info().scripted_mode, CUSTOM_KIND_ANIMATE_IN_PLACE);
  EXPECT_EQ(info().scripted_value, 401);

  // The same animation to its end clears the assignment.
  ASSERT_TRUE(custom_behaviour_play_animation(n_, 402, false));
  ASSERT_TRUE(adopt(n_, {a}));
  run(n_, 5);
  EXPECT_EQ(info().scripted_mode, CUSTOM_KIND_NONE);
  EXPECT_EQ(info().scripted_value, -1);
}

TEST_F(custom_test, watch_player_is_offered_only_within_15_m) {
  player* p = local_player({0.0f, 0.0f, 14.9f});
  ASSERT_NE(p, nullptr);
  ai_action* watch = const_cast<ai_action*>(action_named("custom_watch_player_action"));
  ASSERT_NE(watch, nullptr);
  ai_goal_context goal{};
  EXPECT_EQ(watch->base_cost(n_, goal), 100);
  // The range is exclusive: 14.9 m is offered at cost 100, exactly 15 m is not.
  p->position.z = n_->position.z + 15.0f;
  EXPECT_EQ(watch->base_cost(n_, goal), -1);
}

TEST_F(custom_test, a_look_at_whose_target_went_away_fails_and_clears_the_assignment) {
  npc* other = make_npc({4.0f, 0.0f, 0.0f}, "guard");
  ASSERT_NE(other, nullptr);
  ai_action* look = const_cast<ai_action*>(action_named("custom_look_at_action"));
  ai_goal_context goal{};
  ASSERT_TRUE(custom_behaviour_assign(n_, CUSTOM_KIND_LOOK_AT, other->handle, 0, -1));
  EXPECT_EQ(look->base_cost(n_, goal), 100);
  EXPECT_EQ(look->enter(n_, nullptr), AI_STATUS_DONE);
  // The target stands along +x, so enter has already turned the guard from +z.
  EXPECT_TRUE(custom_facing_within(n_, vector3{1.0f, 0.0f, 0.0f}, CUSTOM_COS_30));
  EXPECT_EQ(look->update(n_), AI_STATUS_RUNNING);
  // The handle is copied first, because the pointer must not be used after the destruction.
  // Pending world work then has to run before the lookup gives null.
  const object_handle gone = other->handle;
  object_destroy(other, w_, false);
  world_run_pending(w_, 1);
  ASSERT_EQ(object_from_handle(gone), nullptr);
  // Update itself drops the assignment when the target is gone; no exit call is needed. With the
  // kind cleared, the action is no longer offered.
  EXPECT_EQ(look->update(n_), AI_STATUS_FAILED);
  EXPECT_EQ(info().scripted_mode, CUSTOM_KIND_NONE) << "the stale assignment is dropped";
  EXPECT_EQ(look->base_cost(n_, goal), -1);
}

TEST_F(custom_test, a_turn_animate_at_a_target_overhead_turns_to_the_default_direction) {
  // Exactly overhead, so the direction to it has no horizontal part.
  npc* above = make_npc({0.0f, 6.0f, 0.0f}, "guard");
  ASSERT_NE(above, nullptr);
  ASSERT_TRUE(custom_behaviour_assign(n_, CUSTOM_KIND_TURN_AND_ANIMATE, above->handle, 400, -1));
  ai_action* turn = const_cast<ai_action*>(action_named("custom_turn_animate_action"));
  ASSERT_EQ(turn->enter(n_, nullptr), AI_STATUS_DONE);
  const vector3 f = info().custom.facing;
  EXPECT_EQ(f.x, CUSTOM_DEFAULT_DIRECTION.x);
  EXPECT_EQ(f.z, CUSTOM_DEFAULT_DIRECTION.z);
  EXPECT_EQ(turn->update(n_), AI_STATUS_RUNNING);
  // The turn is stage 0 and the animation stage 1. A guard facing elsewhere would need to turn
  // before reaching it.
  EXPECT_EQ(info().custom.stage, 1) << "facing the default direction already, it plays";
  turn->exit(n_, nullptr);
  EXPECT_EQ(info().scripted_mode, CUSTOM_KIND_NONE);
}

}  // namespace
}  // namespace custom_cases
