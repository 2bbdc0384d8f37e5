// Captives: the tied-up hostage's call for help by the player's distance, the untie completed or
// cut short (then it dies), the trapped character killed when its step ends unfreed and thanked
// once freed, the rescued character's plan out of its building, and the wounded follower put
// behind the camera only out of view, never next to another character, and slowed in view.
#include "ai/behaviours/captives.h"

#include <gtest/gtest.h>

#include "ai/ai_world_queries.h"
#include "ai/behaviours/custom_behaviour.h"
#include "ai/goals/duty_goals.h"
#include "ai/npc_ai_info.h"
#include "ai/perception/perception.h"
#include "ai/planner/plan_search.h"
#include "ai/planner/planner.h"
#include "ai/squads/nav_free_cell.h"
#include "camera/camera_controller.h"
#include "characters/anim/anim_names.h"
#include "characters/human_base_state.h"
#include "characters/npc.h"
#include "characters/player.h"
#include "tests/ai/behaviour_bed.h"
#include "world/object_type_registry.h"
#include "world/prop_block.h"
#include "world/world.h"

namespace captive_cases {
namespace {

// Steps the captive actions by hand: the tests call the cost, enter, update and exit functions of
// the registry rows directly, so each case decides when a step starts, goes on or ends. The
// captive writers put a character into the tied or trapped state, and the results are read from
// statuses, character flags and running totals. Those totals are compared before and after, never
// as absolute values. The follower fixture further down adds walkable ground, a player and a
// camera to the single guard.
class captive_test : public behaviour_bed::thinker_test {
 protected:
  void SetUp() override {
    thinker_test::SetUp();
    // The guard exists only once the base set-up has run. Team 2 is a team whose hostage calls for
    // help; the table below shows team 0 making no call.
    n_->team = 2;
  }
  void TearDown() override {
    // The follower tests write a pose into the shared camera record and have no clean-up of their
    // own, so it is cleared here before the next test can read it.
    camera_record_clear();
    thinker_test::TearDown();
  }
  // Hands out the registry's own row, not a copy, and null when no row has the class name.
  ai_action* action(const char* class_name) { return const_cast<ai_action*>(action_named(class_name)); }
};

// The state constants must agree with the animation name table. If the table were renumbered,
// captives would silently take another pose.
TEST(captive_tables, the_captive_states_are_the_named_poses) {
  EXPECT_EQ(anim_state_from_name("cower stand"), CAPTIVE_TRAPPED_STATE);
  EXPECT_EQ(anim_state_from_name("crouch hands tied"), CAPTIVE_TIED_STATE);
  EXPECT_GE(anim_action_from_name("crouch to stand hands tied"), 0);
}

TEST_F(captive_test, a_tied_hostage_calls_for_help_only_with_the_player_beyond_4_m) {
  ai_action* tied = action("tied_up_action");
  ASSERT_NE(tied, nullptr);
  struct call_case {
    float player_z;
    int team;
    int calls;
  };
  // The limit is exclusive: 4.0 m gives no call and 4.1 m gives one. The last row repeats 30 m
  // with team 0, so only the team can be what silences it.
  const call_case cases[] = {{3.9f, 2, 0}, {4.0f, 2, 0}, {4.1f, 2, 1}, {30.0f, 2, 1}, {30.0f, 0, 0}};
  for (const call_case& c : cases) {
    player* p = local_player({0.0f, 0.0f, c.player_z});
    ASSERT_NE(p, nullptr);
    n_->team = c.team;
    captive_set_tied(n_, true);
    // The total runs on from row to row, so each row counts its own calls as a difference.
    const int before = captive_help_calls();
    EXPECT_EQ(tied->enter(n_, nullptr), AI_STATUS_DONE);
    EXPECT_EQ(captive_help_calls() - before, c.calls) << c.player_z << " team " << c.team;
    // Naming the action itself as the step before marks a continuation rather than a fresh start.
    EXPECT_EQ(tied->enter(n_, tied), AI_STATUS_DONE) << "a continued step keeps its set-up";
    player_set_local(nullptr);
  }
  EXPECT_EQ(tied->base_cost(n_, ai_goal_context{}), CAPTIVE_ACTION_COST);
}

TEST_F(captive_test, an_untie_completed_frees_the_hostage_and_one_cut_short_kills_it) {
  ai_action* tied = action("tied_up_action");
  ASSERT_NE(local_player({0.0f, 0.0f, 2.0f}), nullptr);
  struct untie_case {
    bool freed_before_exit;
    bool alive_after;
    int exit_status;
  };
  // Both rows make the same exit call. What differs is whether the tie was undone before it, and
  // that alone decides between done and failed, alive and dead.
  const untie_case cases[] = {{true, true, AI_STATUS_DONE}, {false, false, AI_STATUS_FAILED}};
  for (const untie_case& c : cases) {
    // Each row takes a fresh hostage, because the second row kills its own.
    npc* h = thinker({1.0f, 0.0f, 0.0f}, "guard");
    ASSERT_NE(h, nullptr);
    h->team = 2;
    captive_set_tied(h, true);
    // The world state passed in is empty, so the rating comes from the tie itself. Once the tie is
    // gone the same call gives -1.
    EXPECT_EQ(ai_tied_up_evaluate(h, ai_world_state{}), AI_PRI_TIED_UP);
    ASSERT_EQ(tied->enter(h, nullptr), AI_STATUS_DONE);
    EXPECT_EQ(tied->update(h), AI_STATUS_RUNNING) << "tied and not being freed";
    const int freed = captives_freed(), killed = captives_killed();
    if (c.freed_before_exit) {
      // The untie takes two updates here: the first moves the counter to 1 and keeps running, the
      // second finishes. That second update drops the tie and raises the freed total, before exit
      // is called.
      captive_set_being_freed(h, true);
      EXPECT_EQ(tied->update(h), AI_STATUS_RUNNING) << "the untie starts";
      EXPECT_EQ(h->ai_info->custom.counter, 1);
      EXPECT_EQ(tied->update(h), AI_STATUS_DONE) << "the untie played out";
      EXPECT_FALSE(captive_tied(h));
      EXPECT_EQ(captives_freed() - freed, 1);
    }
    EXPECT_EQ(tied->exit(h, nullptr), c.exit_status);
    EXPECT_EQ(!h->is_dead(), c.alive_after);
    EXPECT_EQ(captives_killed() - killed, c.alive_after ? 0 : 1);
    EXPECT_FALSE(captive_tied(h)) << "either way it is no longer tied";
    EXPECT_FALSE(captive_being_freed(h));
    EXPECT_EQ(ai_tied_up_evaluate(h, ai_world_state{}), -1) << "back to its ordinary goals";
  }
}

TEST_F(captive_test, a_trapped_character_dies_if_its_step_ends_unfreed_and_runs_off_once_freed) {
  ai_action* trapped = action("custom_trapped_action");
  ai_action* rescued = action("custom_rescued_action");
  const ai_goal_context goal{};
  ASSERT_TRUE(captive_trap(n_, false));
  // A cost of -1 means the action is not offered. Trapped and rescued are offered by turns:
  // freeing the character swaps the two costs.
  EXPECT_EQ(trapped->base_cost(n_, goal), CAPTIVE_ACTION_COST);
  EXPECT_EQ(rescued->base_cost(n_, goal), -1);
  EXPECT_EQ(trapped->enter(n_, nullptr), AI_STATUS_DONE);
  EXPECT_EQ(trapped->update(n_), AI_STATUS_RUNNING);

  // A second character is used because this exit is fatal, and the guard has to live on for the
  // freed half. Enter is never called for it, so the trapped state alone is enough for exit to
  // kill.
  npc* other = thinker({2.0f, 0.0f, 0.0f}, "guard");
  ASSERT_TRUE(captive_trap(other, true));
  const int killed = captives_killed();
  EXPECT_EQ(trapped->exit(other, nullptr), AI_STATUS_FAILED);
  EXPECT_TRUE(other->is_dead()) << "ended by another plan while still trapped";
  EXPECT_EQ(captives_killed() - killed, 1);

  EXPECT_FALSE(captive_free_trapped(other)) << "a dead one is no longer trapped";
  ASSERT_TRUE(captive_free_trapped(n_));
  // Freeing is recorded as a 1 in the scripted value, and the replan request lets the planner move
  // on from the trapped step.
  EXPECT_EQ(n_->ai_info->scripted_value, 1);
  EXPECT_NE(n_->ai_info->planner.flags & AI_PLANNER_REPLAN, 0);
  EXPECT_EQ(trapped->base_cost(n_, goal), -1);
  EXPECT_EQ(rescued->base_cost(n_, goal), CAPTIVE_ACTION_COST);
  // Read after the freeing call, so the rise of one must come from exit. For a tied hostage the
  // total rises in update instead.
  const int freed = captives_freed();
  EXPECT_EQ(trapped->exit(n_, rescued), AI_STATUS_DONE);
  EXPECT_FALSE(n_->is_dead());
  EXPECT_EQ(captives_freed() - freed, 1);
  EXPECT_EQ(custom_behavior_goal_evaluate(n_), CUSTOM_BEHAVIOR_PRIORITY) << "the rescued step still serves the goal";
  EXPECT_FALSE(ai_is_fleeing(n_->ai_info));
  // No think runs between the two fleeing checks; adopting the step is enough to change the
  // answer.
  ASSERT_TRUE(adopt(n_, {rescued}));
  EXPECT_TRUE(ai_is_fleeing(n_->ai_info)) << "running off counts as fleeing";
}

TEST_F(captive_test, a_freed_character_inside_its_building_plans_to_leave_it_first) {
  ai_action* rescued = action("custom_rescued_action");
  ASSERT_TRUE(captive_trap(n_, false));
  ASSERT_TRUE(captive_free_trapped(n_));
  ai_step_context step;
  ai_world_state needed;
  // The cost stays the same with and without a building. Only the needed world state changes, and
  // that is what makes the planner put the way out before the run.
  EXPECT_EQ(rescued->plan_cost(step, needed, n_, ai_goal_context{}, nullptr), CAPTIVE_ACTION_COST);
  EXPECT_FALSE(ai_world_state_has(needed, WS_FLED_BUILDING)) << "no building around it";

  prop_block block;
  ASSERT_TRUE(prop_block_make_transform(n_->position, &block, matrix33{}, nullptr));
  object* building = object_create(&world_main(), object_type_id("zvk_mover"), &block, nullptr, OBJECT_HANDLE_NONE);
  // Freed before the check on the created object, so a failed creation does not leak the block.
  prop_block_free(&block);
  ASSERT_NE(building, nullptr) << thread_scratch_text();
  // The object is an ordinary mover; this awareness entry is what makes it a building to the
  // guard.
  ai_awareness_note_object(aw(n_), building, AI_AW_BUILDING, 1.0f, 0, AI_AW_WRITE);
  EXPECT_EQ(rescued->plan_cost(step, needed, n_, ai_goal_context{}, nullptr), CAPTIVE_ACTION_COST);
  EXPECT_TRUE(ai_world_state_has(needed, WS_FLED_BUILDING)) << "inside, off the ground mesh: out first";
  ai_awareness_forget_handle(aw(n_), building->handle);
}

// Standing on ground a centimetre below its building's base (the base sits on the pieces, the
// ground under the house is a little lower) still counts as inside it; half a metre below is not.
TEST_F(captive_test, a_freed_character_just_below_its_buildings_base_still_leaves_it_first) {
  ai_action* rescued = action("custom_rescued_action");
  ASSERT_TRUE(captive_trap(n_, false));
  ASSERT_TRUE(captive_free_trapped(n_));
  prop_block block;
  ASSERT_TRUE(prop_block_make_transform(n_->position, &block, matrix33{}, nullptr));
  object* building = object_create(&world_main(), object_type_id("zvk_mover"), &block, nullptr, OBJECT_HANDLE_NONE);
  prop_block_free(&block);
  ASSERT_NE(building, nullptr) << thread_scratch_text();
  ai_awareness_note_object(aw(n_), building, AI_AW_BUILDING, 1.0f, 0, AI_AW_WRITE);
  // A positive value puts the base above the feet. The tolerance therefore lies somewhere from 0.2
  // m up to 0.5 m.
  const struct {
    float base_above_feet;
    bool leaves_first;
  } rows[] = {{-0.1f, true}, {0.01f, true}, {0.2f, true}, {0.5f, false}};
  for (const auto& r : rows) {
    // The box is written directly, 10 m by 8 m around the guard. Only its bottom changes between
    // rows, so the guard is always inside it horizontally.
    building->world_box.min = n_->position + vector3{-5.0f, r.base_above_feet, -4.0f};
    building->world_box.max = n_->position + vector3{5.0f, 3.4f, 4.0f};
    ai_step_context step;
    // Fresh for each row: a flag left over from the third row would hide that the fourth does not
    // set it.
    ai_world_state needed;
    EXPECT_EQ(rescued->plan_cost(step, needed, n_, ai_goal_context{}, nullptr), CAPTIVE_ACTION_COST);
    EXPECT_EQ(ai_world_state_has(needed, WS_FLED_BUILDING), r.leaves_first) << r.base_above_feet;
    // A distance of exactly zero means inside, so this query and the plan must share the same
    // tolerance.
    EXPECT_EQ(ai_building_distance(aw(n_)) == 0.0f, r.leaves_first) << r.base_above_feet;
  }
  ai_awareness_forget_handle(aw(n_), building->handle);
}

// The cowering of a trapped character holds: the character's own base-state choice leaves the
// scripted state in place while the step runs (the scene of the demo house shows the pose), and
// freeing releases it.
TEST_F(captive_test, a_trapped_character_keeps_its_scripted_base_state_until_its_step_ends) {
  ai_action* trapped = action("custom_trapped_action");
  ASSERT_TRUE(captive_trap(n_, false));
  EXPECT_EQ(trapped->enter(n_, nullptr), AI_STATUS_DONE);
  EXPECT_NE(n_->human_flags[2] & HUMAN_F2_NO_BASE_STATE, 0u) << "the character's own choice leaves it";
  EXPECT_EQ(trapped->update(n_), AI_STATUS_RUNNING);
  EXPECT_NE(n_->human_flags[2] & HUMAN_F2_NO_BASE_STATE, 0u);
  // Freed first, since exit kills a character that is still trapped, and the release could then
  // not be seen on a living one.
  ASSERT_TRUE(captive_free_trapped(n_));
  EXPECT_EQ(trapped->exit(n_, nullptr), AI_STATUS_DONE);
  EXPECT_EQ(n_->human_flags[2] & HUMAN_F2_NO_BASE_STATE, 0u) << "released";
}

// A wounded follower whose step is already entered, on a walkable square 48 m across. Tests call
// only update, and must aim the camera themselves beforehand.
class follower_test : public captive_test {
 protected:
  void SetUp() override {
    captive_test::SetUp();
    walkable();
    // With the player at z -4, a follower at z 22 is 26 m away and one at z 19 is 23 m away.
    player_ = local_player({0.0f, 0.0f, -4.0f});
    ASSERT_NE(player_, nullptr);
    follow_ = action("custom_follow_wounded");
    ASSERT_TRUE(custom_behaviour_assign(n_, CUSTOM_KIND_FOLLOW_WOUNDED, OBJECT_HANDLE_NONE, -1, -1));
    ASSERT_EQ(follow_->enter(n_, nullptr), AI_STATUS_DONE);
  }
  // The camera 2 m up, 5 m behind the origin, looking along +z or -z.
  void camera(float forward_z) {
    camera_controller& c = camera_record();
    // The live and published poses get the same values, so either one gives the same view.
    c.published_position = c.position = origin_ + vector3{0.0f, 2.0f, -5.0f};
    matrix33 m;
    m.forward = vector3{0.0f, 0.0f, forward_z};
    // Right turns round together with forward; flipping forward alone would mirror the axes.
    m.right = vector3{forward_z, 0.0f, 0.0f};
    c.published_orientation = c.orientation = m;
    // Marks the stored frustum as out of date, as it may belong to the previous direction.
    c.frustum_valid = false;
  }
  void place(npc* n, vector3 offset) { n->set_transform(origin_ + offset, n->orientation, true); }
  player* player_ = nullptr;
  ai_action* follow_ = nullptr;
};

TEST_F(follower_test, far_behind_and_out_of_view_it_is_put_behind_the_camera_and_in_view_only_slowed) {
  struct follow_case {
    float camera_forward_z;
    float follower_z;
    bool moved;
    float speed_limit;
  };
  // Rows one and two differ only in the camera's direction, rows two and three only in distance,
  // so each condition is tested alone. The speed limit of a moved row is not compared.
  const follow_case cases[] = {
      {1.0f, 22.0f, false, CAPTIVE_FOLLOW_SPEED_LIMIT},  // 26 m ahead, in view
      {-1.0f, 22.0f, true, 0.0f},                        // 26 m behind the camera
      {-1.0f, 19.0f, false, 0.0f},                       // out of view but only 23 m off: it walks
  };
  for (const follow_case& c : cases) {
    camera(c.camera_forward_z);
    place(n_, {0.0f, 0.0f, c.follower_z});
    // Neither expected limit is -1, so a match proves that update wrote it.
    n_->move_speed_limit = -1.0f;
    const vector3 before = n_->position;
    // Walking on, its move may fail on the bed's mesh (the planner then plans it again); it never ends.
    const int status = follow_->update(n_);
    EXPECT_NE(status, AI_STATUS_DONE) << c.follower_z;
    // More than 1 m in a single update counts as being put somewhere, not as walking.
    const bool moved = vector3_distance_squared(before, n_->position) > 1.0f;
    EXPECT_EQ(moved, c.moved) << c.camera_forward_z << " " << c.follower_z;
    if (moved) {
      EXPECT_EQ(status, AI_STATUS_RUNNING);
      // The only row that moves looks along -z from z -5, so 5 m behind the camera is z 0. The
      // limit is compared with a squared distance and is itself a square.
      const vector3 behind = camera_record().published_position + vector3{0.0f, 0.0f, 5.0f};
      EXPECT_LE(vector3_distance_squared_xz(n_->position, behind), NAV_BEHIND_CAMERA_LIMIT + 0.01f);
      EXPECT_TRUE(nav_npc_out_of_view(n_)) << "never into the player's view";
      EXPECT_LT(n_->orientation.forward.z, -0.9f) << "facing the camera's way";
    } else {
      EXPECT_FLOAT_EQ(n_->move_speed_limit, c.speed_limit);
    }
  }
  place(n_, {0.0f, 0.0f, -2.0f});
  EXPECT_EQ(follow_->update(n_), AI_STATUS_RUNNING) << "beside the player it waits";
}

TEST_F(follower_test, it_is_never_put_within_1_5_m_of_another_character) {
  camera(-1.0f);
  place(n_, {0.0f, 0.0f, 22.0f});
  ASSERT_EQ(follow_->update(n_), AI_STATUS_RUNNING);
  // The chosen spot is recorded rather than assumed, so the other character blocks exactly the
  // place the search prefers when nobody is there.
  const vector3 first = n_->position;
  // Someone stands where it was put; it is taken back and put again.
  npc* other = thinker({}, "guard");
  ASSERT_NE(other, nullptr);
  other->set_transform(first, other->orientation, true);
  place(n_, {0.0f, 0.0f, 22.0f});
  ASSERT_EQ(follow_->update(n_), AI_STATUS_RUNNING);
  // Without this check a follower left at z 22 would pass the clearance test below merely by being
  // far away.
  ASSERT_GT(vector3_distance_squared(n_->position, origin_ + vector3{0.0f, 0.0f, 22.0f}), 1.0f) << "moved again";
  // The clearance is a plain length, so it is squared here to match the squared distance.
  EXPECT_GE(vector3_distance_squared_xz(n_->position, other->position),
            NAV_FREE_CELL_CLEARANCE * NAV_FREE_CELL_CLEARANCE);
}

}  // namespace
}  // namespace captive_cases
