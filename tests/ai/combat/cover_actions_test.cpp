// The cover actions in the bed: their registry rows, the plan of a soldier that rates "kill enemy"
// with a protecting node in reach, the phases of going into cover, stepping out and attacking from
// it, a node that cannot be reached, defensive cover, and the planning refusals.
#include "ai/combat/cover_actions.h"
#include "ai/action_registry_build.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "ai/behaviour_rows.h"
#include "ai/combat/cover_choice.h"
#include "ai/combat/cover_search.h"
#include "ai/goals/combat_goals.h"
#include "ai/goals/goal_rules.h"
#include "ai/npc_ai_info.h"
#include "ai/perception/ai_tweaks.h"
#include "ai/planner/action_registry.h"
#include "ai/planner/goal_table.h"
#include "ai/planner/plan_search.h"
#include "ai/planner/planner.h"
#include "ai/planner/world_state.h"
#include "characters/human_cover.h"
#include "characters/human_movement.h"
#include "tests/ai/behaviour_bed.h"
#include "tests/ai/combat/cover_scene.h"
#include "tests/ai/nav_fixture.h"
#include "weapons/weapon.h"
#include "world/level_objects/cover_node.h"
#include "world/level_objects/navpoint.h"
#include "world/object_attach.h"
#include "world/object_type_registry.h"
#include "world/prop_block.h"
#include "world/prop_keys.h"

namespace cover_actions_cases {
namespace {

using awareness_testing::advance_ms;

// The goal table hands out const goals, while the tests pass them on to calls that take a mutable
// one, so the const is cast away here. A goal exists from ai_goal_table_build in SetUp until
// ai_goal_table_release in TearDown, so look it up inside a test rather than keeping the pointer.
ai_goal* goal(const char* class_name) { return const_cast<ai_goal*>(ai_goal_of_class(class_name)); }

// Offsets in these tests are relative to origin_. The soldier stands there with a rifle, and its
// target stands 20 m ahead along +z, looking back at it. A node placed with yaw 0 therefore faces
// the target. Nobody walks by themselves: the tests move people by writing their position and
// drive an action by calling enter and update by hand.
class cover_actions_test : public behaviour_bed::armed_test {
 protected:
  // A failed ASSERT leaves SetUp at once and gtest then skips the test body but still runs
  // TearDown. That is why TearDown checks soldier_ and target_ for null.
  void SetUp() override {
    armed_test::SetUp();
    ai_behaviour_rows_enable(true);
    ASSERT_TRUE(ai_goal_table_build()) << thread_scratch_text();
    ASSERT_TRUE(ai_action_registry_build()) << thread_scratch_text();
    ASSERT_TRUE(combat_goals_install());
    ai_plan_step_pool_init();
    // The two search distances are set here so that the results don't hang on the tweaks' own
    // values. The nodes that the plans are meant to find lie 4 m from the soldier, well inside
    // both.
    ai_tweaks_get().ai_cover_dist_combat = 20.0f;
    ai_tweaks_get().ai_cover_dist_dodge_reload = 15.0f;
    // The grid covers 80 m by 80 m, with corners shifted so that the origin is not its centre.
    // Counting in steps of 4 m from the corner, lines fall at x = -0.5 and 3.5 and at z = -0.25
    // and 3.75, so neither the soldier at 0 nor a node at z = 4 stands exactly on one.
    mesh_ = std::make_unique<nav_test_zone>(
        nav_grid{origin_.x - 40.5f, origin_.z - 40.25f, origin_.x + 39.5f, origin_.z + 39.75f, 4.0f, 0.0f});
    // The count of searches in a frame is shared by every searcher and outlives a test, so it is
    // cleared here; otherwise searches of the previous test could use up this one's budget.
    ai_cover_search_frame_reset();
    soldier_ = thinker({}, "ally");
    target_ = make_npc({0.0f, 0.0f, 20.0f}, "guard");
    ASSERT_TRUE(soldier_ && target_);
    soldier_->status.target = target_->handle;
    target_->orientation.forward = {0.0f, 0.0f, -1.0f};
    ASSERT_NE(arm(soldier_, "rifle"), nullptr);
    know(soldier_, target_, AI_AW_ENEMY_LOCATION);
    know(soldier_, target_, AI_AW_FIRST_CONTACT);
  }
  void TearDown() override {
    ai_cover_search_frame_reset();
    // The inventory pointers are dropped before the base class takes the bed down. Anyone else a
    // test arms has to be treated the same way in that test, since this loop knows just these two.
    for (npc* n : {soldier_, target_})
      if (n) n->inventory = n->equipped_entry = nullptr;
    // The plan refers to registered actions and takes its steps from the shared pool, so it is
    // cleared while the action registry and the goal table still exist. The releases below then
    // undo SetUp in roughly the reverse order.
    if (soldier_ && soldier_->ai_info) ai_plan_clear(&soldier_->ai_info->planner);
    ai_goal_hooks_clear();
    ai_action_registry_release();
    ai_goal_table_release();
    ai_plan_step_pool_init();
    ai_behaviour_rows_enable(false);
    mesh_.reset();
    armed_test::TearDown();
  }
  // Takes degrees and passes radians on. A failure is reported with EXPECT, because gtest's ASSERT
  // can't be used in a function that returns a value; a caller that goes on to use the node has to
  // check it for null itself.
  cover_node* place(vector3 offset, float yaw_degrees, uint8_t state, uint8_t firing) {
    cover_node* n = cover_scene_place(w_, zone_, origin_ + offset, yaw_degrees * 3.14159265f / 180.0f, state, firing);
    EXPECT_NE(n, nullptr) << thread_scratch_text();
    return n;
  }
  // The class name must be that of a registry row, since the found index goes straight into the
  // array of actions.
  static ai_action* action(const char* class_name) { return ai_actions().actions[ai_action_row_find(class_name)]; }
  std::string planned_kill_enemy() { return planned("kill_enemy_goal"); }
  // Runs one goal through planning as the soldier would and turns the outcome into text: "refused"
  // when the goal's own before_planning says no, "none" when no plan was found, otherwise the
  // display names in order, each followed by a semicolon. The plan stays in the soldier's planner,
  // and planning may already have changed the soldier's cover node.
  std::string planned(const char* goal_class) {
    ai_planner_state& p = soldier_->ai_info->planner;
    ai_goal_context c = ai_goal_context_init(goal(goal_class));
    if (!goal(goal_class)->before_planning(c, soldier_)) return "refused";
    // The rifle counts as drawn and effective (drawing it is another behaviour's step).
    const ai_world_state current = ai_world_state_union(ai_compute_world_state(soldier_),
                                                        ai_world_state_of({WS_FIREARM_DRAWN, WS_WEAPON_EFFECTIVE}));
    // The context that before_planning was given goes on to the planner, so both work from the
    // same one.
    if (!ai_plan_for_goal(&p, current, goal(goal_class), c)) return "none";
    std::string names;
    for (int i = 0; i < ai_plan_length(&p); ++i) names += std::string(ai_plan_action_at(&p, i)->display_name) + ";";
    return names;
  }

  std::unique_ptr<nav_test_zone> mesh_;
  npc* soldier_ = nullptr;
  npc* target_ = nullptr;
};

// Compares the registered action with its row, field by field, so a cover class and its row can't
// drift apart unnoticed.
TEST_F(cover_actions_test, each_cover_row_is_taken_by_its_class_with_the_rows_name_phases_and_states) {
  for (const char* name : COVER_ACTION_CLASS_NAMES) {
    const int index = ai_action_row_find(name);
    ASSERT_GE(index, 0) << name;
    const ai_action_row& row = *ai_action_row_at(index);
    const ai_action* a = ai_actions().actions[index];
    EXPECT_TRUE(ai_behaviour_row_owned(name));
    // This compares pointers: the registry has to hold the very object that the row's constructor
    // function returns, so that function must give the same instance on each call.
    EXPECT_EQ(a, ai_behaviour_row_construct(name)) << name;
    EXPECT_STREQ(a->display_name, row.display_name);
    // The other flags of the action are masked out, as the row's phases speak of enter and exit
    // alone.
    EXPECT_EQ(a->flags & (AI_ACTION_HAS_ENTER | AI_ACTION_HAS_EXIT), row.phases) << name;
    EXPECT_TRUE(ai_world_state_equal(a->preconditions, ai_action_row_preconditions(row))) << name;
    EXPECT_TRUE(ai_world_state_equal(a->effects, ai_action_row_effects(row))) << name;
  }
  // The row numbers are pinned. Adding or removing a row ahead of these two shifts them and fails
  // here.
  EXPECT_EQ(ai_action_row_find("go_to_cover_action"), 173);
  EXPECT_EQ(ai_action_row_find("dodge_cover_action"), 183);
}

// The node is 4 m ahead and faces the target. The plan has to contain the whole chain, from
// walking there to firing, because the soldier starts outside cover.
TEST_F(cover_actions_test, kill_enemy_with_a_protecting_node_in_reach_plans_the_four_cover_steps) {
  cover_node* node = place({0.0f, 0.0f, 4.0f}, 0.0f, 0, COVER_FIRE_RIGHT);
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(planned_kill_enemy(), "go to cover;transition to cover;cover step out;attack from cover;");
  // No action has been entered yet: making the plan is enough to give the soldier the node.
  EXPECT_EQ(human_get_cover_node(soldier_), node) << "adopted with the plan";
}

// Walks the four actions of the plan through by hand. Each enter receives the action before it, as
// it would in a running plan, and the soldier's state carries over from one to the next, so the
// order of the blocks matters.
TEST_F(cover_actions_test, go_in_step_out_and_attack_then_fail_when_the_node_stops_protecting) {
  cover_node* node = place({0.0f, 0.0f, 4.0f}, 0.0f, 0, COVER_FIRE_RIGHT);
  ASSERT_NE(node, nullptr);
  // The node is assigned directly, since no planning takes place here that would adopt one.
  soldier_->status.cover_node = node->handle;
  ai_action* go = action("go_to_cover_action");
  ASSERT_EQ(go->enter(soldier_, nullptr), AI_STATUS_DONE);
  EXPECT_EQ(soldier_->ai_info->goal_memory.cover_pose, 0) << "right, standing";
  // Stands in for the walk: the soldier is put 0.8 m short of the node, right on the arrival
  // limit, which therefore has to be inclusive.
  soldier_->position = node->position - vector3{0.0f, 0.0f, 0.8f};
  EXPECT_EQ(go->update(soldier_), AI_STATUS_DONE) << "exactly 0.8 m counts as arrived";
  ai_action* transition = action("transition_to_cover_action");
  ASSERT_EQ(transition->enter(soldier_, go), AI_STATUS_DONE);
  EXPECT_EQ(soldier_->movement_state, HUMAN_ACTION_COVER);
  EXPECT_EQ(soldier_->move_kind, HUMAN_COVER_MOVE_RIGHT);
  EXPECT_EQ(transition->update(soldier_), AI_STATUS_DONE);
  ai_action* step_out = action("cover_step_out_action");
  ai_awareness_set_target(&soldier_->ai_info->awareness, target_->handle, AI_AW_FIRST_CONTACT, -1, -1, -1);
  ASSERT_EQ(step_out->enter(soldier_, transition), AI_STATUS_DONE);
  EXPECT_EQ(soldier_->move_kind, HUMAN_COVER_MOVE_STEP_OUT);
  // 299 ms is still running and 299 + 2 = 301 ms is done, which brackets the 300 ms limit from
  // both sides.
  advance_ms(299);
  EXPECT_EQ(step_out->update(soldier_), AI_STATUS_RUNNING);
  advance_ms(2);
  EXPECT_EQ(step_out->update(soldier_), AI_STATUS_DONE) << "the step out lasts 300 ms";
  ai_action* attack = action("attack_cover_action");
  ASSERT_EQ(attack->enter(soldier_, step_out), AI_STATUS_DONE);
  EXPECT_EQ(attack->update(soldier_), AI_STATUS_RUNNING);
  // Out of ammunition: a replan and a re-rating are asked for, the step keeps running.
  weapon* w = weapon_from_object(human_get_weapon(soldier_));
  ASSERT_NE(w, nullptr);
  // Both the magazine and the reserve are emptied, so a reload can't help and the soldier really
  // is out of ammunition.
  weapon_set_clip_ammo(w, 0);
  weapon_set_reserve_ammo(w, 0);
  // The flag is cleared first, so finding it set below proves that this update asked for the
  // replan.
  soldier_->ai_info->planner.flags &= static_cast<uint8_t>(~AI_PLANNER_REPLAN);
  EXPECT_EQ(attack->update(soldier_), AI_STATUS_RUNNING);
  EXPECT_TRUE(soldier_->ai_info->planner.flags & AI_PLANNER_REPLAN);
  EXPECT_TRUE(soldier_->ai_info->planner.flags & AI_PLANNER_REEVALUATE);
  // The target walks round behind the node: no longer fully protected.
  target_->position = node->position - vector3{0.0f, 0.0f, 10.0f};
  // The target is now at z = 4 - 10 = -6, behind a node that faces +z. The rifle is still empty,
  // so this also shows that lost protection ends the step where missing ammunition did not.
  EXPECT_EQ(attack->update(soldier_), AI_STATUS_FAILED);
}

// Having a partner fire for the soldier is a separate way through enter. It has to end with the
// same pose and node as the ordinary move, and with DONE.
TEST_F(cover_actions_test, a_move_under_a_partners_covering_fire_takes_its_pose_rather_than_failing) {
  // The node 6 m ahead, the armed target facing the soldier, an armed ally beside it that sees the
  // same target: the soldier asks the ally for covering fire and moves under it.
  cover_node* node = place({0.0f, 0.0f, 6.0f}, 0.0f, 0, COVER_FIRE_RIGHT);
  ASSERT_NE(node, nullptr);
  ASSERT_NE(arm(target_, "rifle"), nullptr);
  npc* partner = thinker({2.0f, 0.0f, 0.0f}, "ally");
  ASSERT_NE(partner, nullptr);
  ASSERT_NE(arm(partner, "rifle"), nullptr);
  partner->status.target = target_->handle;
  know(partner, target_, AI_AW_FIRST_CONTACT);
  soldier_->status.cover_node = node->handle;
  ai_action* go = action("go_to_cover_action");
  EXPECT_EQ(go->enter(soldier_, nullptr), AI_STATUS_DONE);
  EXPECT_TRUE(soldier_->ai_info->cover.move_flag) << "the move goes under the partner's fire";
  EXPECT_EQ(soldier_->ai_info->goal_memory.cover_pose, 0) << "right, standing";
  EXPECT_EQ(human_get_cover_node(soldier_), node) << "the soldier keeps its node";
  // TearDown clears the inventory pointers of the soldier and the target alone, so the partner's
  // are cleared here.
  partner->inventory = partner->equipped_entry = nullptr;
}

// The node is given to the soldier as if it were planned and then turns out to have no way to it.
// The failure must also put the node out of use for a while, or the next plan could pick it again.
TEST_F(cover_actions_test, a_node_that_cannot_be_reached_is_blocked_for_20_seconds) {
  cover_node* node = place({0.0f, 0.0f, 6.0f}, 0.0f, 0, COVER_FIRE_RIGHT);
  ASSERT_NE(node, nullptr);
  // -1 stands for a node without a navigation cell, so there is nothing to walk to.
  node->nav_cell = -1;
  soldier_->status.cover_node = node->handle;
  ai_action* go = action("go_to_cover_action");
  // Entering still succeeds; the missing way shows up in the first update.
  ASSERT_EQ(go->enter(soldier_, nullptr), AI_STATUS_DONE);
  EXPECT_EQ(go->update(soldier_), AI_STATUS_FAILED);
  EXPECT_EQ(human_get_cover_node(soldier_), nullptr) << "the soldier left its cover";
  EXPECT_EQ(node->state_flags & COVER_NODE_REASON_MASK, COVER_REASON_UNREACHABLE);
  // The time left may have shrunk a little since the block was set, so a window of 50 ms below the
  // full duration is accepted rather than an exact value.
  EXPECT_GT(timestamp_time_left(node->available_from), COVER_UNREACHABLE_MS - 50);
  EXPECT_LE(timestamp_time_left(node->available_from), COVER_UNREACHABLE_MS);
}

TEST_F(cover_actions_test, a_soldier_whose_only_enemy_is_its_target_gets_no_defensive_cover) {
  place({0.5f, 0.0f, 0.5f}, 90.0f, 0, COVER_FIRE_RIGHT);
  EXPECT_EQ(defensive_cover_find(soldier_, target_), nullptr);
  ai_step_context step;
  ai_world_state needed;
  // A negative plan cost means that the action refuses to be part of a plan; the refusals in the
  // next test are read the same way.
  EXPECT_LT(action("attack_defensive_cover_action")->plan_cost(step, needed, soldier_, ai_goal_context{}, nullptr), 0);
}

// The calls depend on their order, because costing a reload runs a cover search and leaves its
// mark on the frame.
TEST_F(cover_actions_test, planning_refusals_as_a_table) {
  place({0.0f, 0.0f, 4.0f}, 0.0f, 0, COVER_FIRE_RIGHT);
  ai_action* reload = action("reload_cover_action");
  ai_action* go = action("go_to_cover_action");
  ai_step_context step;
  ai_world_state needed;
  ai_goal_context search = ai_goal_context_init(goal("search_goal"));
  ai_goal_context kill = ai_goal_context_init(goal("kill_enemy_goal"));
  // This refusal has to come without a search: had it run one, the accepted cost on the next line
  // would be refused as already searched.
  EXPECT_LT(reload->plan_cost(step, needed, soldier_, search, nullptr), 0) << "not under search";
  EXPECT_EQ(reload->plan_cost(step, needed, soldier_, kill, nullptr), COVER_RELOAD_COST);
  // The soldier ran a search in this frame (the cost above): no reload in cover now.
  EXPECT_TRUE(cover_search_done_this_frame(soldier_));
  EXPECT_LT(reload->plan_cost(step, needed, soldier_, kill, nullptr), 0) << "searched this frame";
  // Going to cover is still priced normally after the soldier's search in this frame, unlike the
  // reload just above.
  EXPECT_EQ(go->plan_cost(step, needed, soldier_, kill, nullptr), COVER_GO_COST);
  // Changed last, as the soldier stays on this team for the rest of the test.
  soldier_->team = TEAM_VURUREDO;
  EXPECT_LT(go->plan_cost(step, needed, soldier_, kill, nullptr), 0) << "never for team 3";
}

// Five updates with 500 ms after each cover 2.5 s, and none reports DONE: hiding has no end of its
// own and stops by failing.
TEST_F(cover_actions_test, dodge_cover_hides_while_the_threat_stays_in_the_arc_and_never_finishes) {
  cover_node* node = place({0.0f, 0.0f, 4.0f}, 0.0f, 0, COVER_FIRE_RIGHT);
  ASSERT_NE(node, nullptr);
  soldier_->status.cover_node = node->handle;
  ai_action* dodge = action("dodge_cover_action");
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(dodge->update(soldier_), AI_STATUS_RUNNING);
    advance_ms(500);
  }
  // 20 m to the right and 1 m behind the node puts the target about 93 degrees off the node's
  // facing, just past its side.
  target_->position = node->position + vector3{20.0f, 0.0f, -1.0f};
  EXPECT_EQ(dodge->update(soldier_), AI_STATUS_FAILED);
}

// Three outcomes have to stay apart: nothing to do, reloading, and no weapon. If a missing weapon
// counted as DONE, the plan would go on as though the rifle were loaded.
TEST_F(cover_actions_test, reloading_in_cover_without_a_firearm_fails_rather_than_reporting_done) {
  ai_action* reload = action("reload_cover_action");
  weapon* w = weapon_from_object(human_get_weapon(soldier_));
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(reload->update(soldier_), AI_STATUS_DONE) << "a full magazine: nothing to reload";
  // 3 rounds left and 30 in reserve: there is room in the magazine and something to fill it with.
  weapon_set_clip_ammo(w, 3);
  weapon_set_reserve_ammo(w, 30);
  EXPECT_EQ(reload->update(soldier_), AI_STATUS_RUNNING) << "reloading";
  // The weapon disappears in the middle of the reload that the line above started.
  soldier_->inventory = soldier_->equipped_entry = nullptr;
  EXPECT_EQ(reload->update(soldier_), AI_STATUS_FAILED) << "the weapon is gone";
  EXPECT_EQ(reload->enter(soldier_, nullptr), AI_STATUS_FAILED);
}

TEST_F(cover_actions_test, stepped_out_and_empty_the_soldier_reloads_in_cover_then_steps_out_again) {
  cover_node* node = place({0.0f, 0.0f, 4.0f}, 0.0f, 0, COVER_FIRE_RIGHT);
  ASSERT_NE(node, nullptr);
  soldier_->status.cover_node = node->handle;
  soldier_->position = node->position;
  // Puts the soldier straight into the stepped-out state, without running the actions that lead
  // there.
  human_cover_step_out(0, soldier_, false);
  weapon* w = weapon_from_object(human_get_weapon(soldier_));
  ASSERT_NE(w, nullptr);
  weapon_set_clip_ammo(w, 0);
  weapon_set_reserve_ammo(w, 30);
  // The re-rating puts the reload first: it steps in and reloads in cover.
  EXPECT_EQ(planned("reload_weapon_goal"), "cover step in;reload in cover;");
  // Reloaded and hidden, the fight goes on from the same node.
  human_cover_enter_pose(0, soldier_);
  // Reloaded, standing at the node and hidden, the soldier needs neither the walk nor the move
  // into cover, so the plan begins with the step out.
  weapon_set_clip_ammo(w, 30);
  EXPECT_EQ(planned_kill_enemy(), "cover step out;attack from cover;");
  EXPECT_EQ(human_get_cover_node(soldier_), node);
}

// The stretch runs along +z: soldier at 0, navpoint at 3, node at 5, building at 8. The test then
// changes one condition at a time and checks which point the soldier is sent to.
TEST_F(cover_actions_test, a_building_node_is_walked_to_over_its_own_navpoint_first) {
  // A node inside a building, reached through the building's navpoint 3 m out from the soldier.
  prop_block block;
  // Starts as null so that a failed transform, which skips the creation, is caught by the ASSERT
  // below. The block is freed in either case.
  object* building = nullptr;
  if (prop_block_make_transform(origin_ + vector3{0.0f, 0.0f, 8.0f}, &block, matrix33{}, nullptr))
    building = object_create(w_, object_type_id("zvk_mover"), &block, zone_, OBJECT_HANDLE_NONE);
  prop_block_free(&block);
  ASSERT_NE(building, nullptr) << thread_scratch_text();
  navpoint* point = nullptr;
  if (prop_block_make_transform(origin_ + vector3{0.0f, 0.0f, 3.0f}, &block, matrix33{}, nullptr))
    point = navpoint_from_object(object_create(w_, object_type_id("navpoint"), &block, zone_, OBJECT_HANDLE_NONE));
  prop_block_free(&block);
  ASSERT_NE(point, nullptr) << thread_scratch_text();
  ASSERT_TRUE(object_attach_child(point, building)) << thread_scratch_text();
  point->navpoint_type = NAVPOINT_PATH;
  cover_node* node = place({0.0f, 0.0f, 5.0f}, 0.0f, 0, COVER_FIRE_RIGHT);
  ASSERT_NE(node, nullptr);
  // cover_scene_place strips this flag from the nodes it makes, so it has to be set again after
  // placing.
  node->firing_flags |= COVER_BY_NAVPOINTS;
  node->parent_handle = building->handle;
  // Checks first that the node finds the navpoint through its parent building; the distances below
  // would mean nothing otherwise.
  ASSERT_EQ(cover_node_building_navpoint(node), point);

  EXPECT_LT(vector3_distance(cover_node_move_point(soldier_, node), point->position), 1e-5f)
      << "the first leg ends at the node's navpoint";
  // Within 0.5 m of the navpoint (horizontally) the second leg walks to the node itself.
  soldier_->position = point->position + vector3{0.45f, 0.0f, 0.0f};
  EXPECT_LT(vector3_distance(cover_node_move_point(soldier_, node), node->position), 1e-5f)
      << "the second leg ends at the node";
  // From 0.45 m to 0.55 m away the answer goes back to the navpoint: it follows from the current
  // position alone, and having been near the navpoint is not remembered.
  soldier_->position = point->position + vector3{0.55f, 0.0f, 0.0f};
  EXPECT_LT(vector3_distance(cover_node_move_point(soldier_, node), point->position), 1e-5f);
  // Without a navpoint near the node the soldier walks to it directly, as to a node on the mesh.
  point->navpoint_type = NAVPOINT_GROUND;
  // The soldier is still 0.55 m away, so the node is the answer because a navpoint of this type
  // isn't used, not because the first leg is over.
  EXPECT_LT(vector3_distance(cover_node_move_point(soldier_, node), node->position), 1e-5f);
  node->firing_flags &= static_cast<uint8_t>(~COVER_BY_NAVPOINTS);
  point->navpoint_type = NAVPOINT_PATH;
  // The navpoint has its path type back, so this time the cleared flag on the node makes the
  // difference.
  EXPECT_LT(vector3_distance(cover_node_move_point(soldier_, node), node->position), 1e-5f);
}

}  // namespace
}  // namespace cover_actions_cases
