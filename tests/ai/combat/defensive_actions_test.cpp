// Defensive combat and combat support: who may plan which step (riot shields, neutral targets,
// targets in range), the guard cover score and its scoping preference, the raid fallback to the
// nearest candidate, and the stable order of equal scores.
#include "ai/combat/defensive_actions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "ai/behaviour_hooks.h"
#include "ai/goals/goal_rules.h"
#include "ai/npc_ai_info.h"
#include "ai/planner/goal_table.h"
#include "characters/human_movement.h"
#include "services/activity_services.h"
#include "tests/ai/combat/cover_scene.h"
#include "tests/ai/combat/soldier_fixture.h"
#include "world/level_objects/cover_node.h"

namespace defensive_actions_cases {
namespace {

using behaviour_bed::soldier_test;

// The default firing flags for placed nodes. Standing is included because a scoping position needs
// it; tests that want a node without standing fire pass their own mask.
constexpr uint8_t ALL_FIRE = COVER_FIRE_STANDING | COVER_FIRE_LEFT | COVER_FIRE_RIGHT;

// Fixture for the defensive steps. It builds the goal table for each test and gives helpers to
// place cover, build the defending goal, price one step and simulate a raid. What it changes
// outside the fixture is undone in TearDown.
class defensive_test : public soldier_test {
 protected:
  void SetUp() override {
    soldier_test::SetUp();
    // The table has to exist before a test looks up goals by class name. A fatal failure here
    // makes GoogleTest skip the test body but still run TearDown.
    ASSERT_TRUE(ai_goal_table_build()) << thread_scratch_text();
  }
  // The service table outlives a single test, so the three entries that raid_running replaces go
  // back to their defaults here. Otherwise a later test would still see a current raid.
  void TearDown() override {
    ai_goal_table_release();
    behaviour_hooks_reset();
    activity_services_get().activity_is_current = activity_services_defaults().activity_is_current;
    activity_services_get().raid_npc_is_defender = activity_services_defaults().raid_npc_is_defender;
    activity_services_get().raid_get_object_position = activity_services_defaults().raid_get_object_position;
    soldier_test::TearDown();
  }
  // A node `offset` from the origin facing +z, protecting and firing 90 degrees each way.
  cover_node* place(vector3 offset, uint8_t firing = ALL_FIRE) {
    cover_node* c = cover_scene_place(w_, zone_, origin_ + offset, 0.0f, 0, firing);
    // A non-fatal check, since GoogleTest's ASSERT macros return without a value and this function
    // returns a pointer.
    EXPECT_NE(c, nullptr) << thread_scratch_text();
    if (!c) return nullptr;
    c->def_left = c->def_right = c->off_left = c->off_right = 90;
    // A zero timestamp makes the node available from the start, so no test has to advance the
    // clock first.
    timestamp_set(c->available_from, 0);
    return c;
  }
  // The target fills two roles here, the object to escort and the enemy. The destination is copied
  // at the moment of the call, so a test that moves the target must build the goal again.
  ai_goal_context defend_goal() {
    ai_goal_context goal = ai_goal_context_init(ai_goal_of_class("defensive_combat_goal"));
    goal.escort_object = target_;
    goal.target = target_;
    goal.destination = target_->position;
    return goal;
  }
  // Prices one step alone, with no following step, and discards the planned step and the needed
  // world state. A result of -1 means the step does not apply, 0 is a free step and a positive
  // number is its cost.
  int cost(const char* class_name, const ai_goal_context& goal) {
    ai_step_context step;
    ai_world_state needed;
    return row(class_name)->plan_cost(step, needed, soldier_, goal, nullptr);
  }
  // Raids: one is current, the soldier defends it, its object stands at `object`.
  static inline vector3 raid_object;
  void raid_running(const vector3& object) {
    // The position is kept in a static member because the lambdas below capture nothing and so
    // cannot reach the fixture object.
    raid_object = object;
    activity_services_get().activity_is_current = [](int activity) { return activity == ACTIVITY_RAID_DEFENSIVE; };
    activity_services_get().raid_npc_is_defender = [](const npc*) { return true; };
    // Returning true reports that the raid has an object position, which is passed back through
    // the out parameter.
    activity_services_get().raid_get_object_position = [](vector3* out) {
      *out = raid_object;
      return true;
    };
  }
};

// Each step is priced twice in one unchanged scene, first with an empty off hand and then with an
// item in it, so that the off hand is the only difference.
TEST_F(defensive_test, a_riot_shield_carrier_never_plans_the_cover_steps) {
  place({0.0f, 0.0f, 3.0f});
  know(soldier_, target_, AI_AW_LAST_CONTACT);
  know(soldier_, target_, AI_AW_ENEMY_LOCATION);
  raid_running(origin_ + vector3{0.0f, 0.0f, -10.0f});
  const char* rows[] = {"prepare_raid_action", "defensive_combat_cover_action", "combat_support_cover_action"};
  for (const char* r : rows) {
    soldier_->off_hand_item_handle = OBJECT_HANDLE_NONE;
    const int without = cost(r, defend_goal());
    soldier_->off_hand_item_handle = target_->handle;  // anything in the off hand counts as the shield
    EXPECT_EQ(cost(r, defend_goal()), -1) << r;
    // A positive cost with the off hand empty shows that the scene allows the step, so the -1
    // above comes from the shield and not from a missing node, contact or raid.
    if (std::string(r) != "combat_support_cover_action") {
      EXPECT_GT(without, 0) << r << " without the shield";
    }
  }
  soldier_->off_hand_item_handle = OBJECT_HANDLE_NONE;
}

// Walks through the cases of base_cost: a defending goal, another goal, a neutral target and a
// Vururedo soldier. The last one gives -1 even with the defending goal, which cost something in
// the first case.
TEST_F(defensive_test, going_to_defensive_cover_costs_as_a_table) {
  npc* civilian = make_npc({0.0f, 0.0f, 10.0f}, "civilian");
  ASSERT_NE(civilian, nullptr);
  ai_action* go = row("defensive_combat_go_to_cover_action");
  const ai_goal_context defend = defend_goal();
  const ai_goal_context other = ai_goal_context_init(ai_goal_of_class("kill_enemy_goal"));
  EXPECT_EQ(go->base_cost(soldier_, defend), DEFENSIVE_GO_TO_COVER_COST);
  EXPECT_EQ(go->base_cost(soldier_, other), -1) << "the goal does not ask to defend";
  // The goal passed below carries no target, so the neutral one has to come from the soldier's own
  // status.
  soldier_->status.target = civilian->handle;
  civilian->team = TEAM_CIVILIAN;
  EXPECT_EQ(go->base_cost(soldier_, other), 0) << "a neutral target: a free step, never run";
  soldier_->team = TEAM_VURUREDO;
  EXPECT_EQ(go->base_cost(soldier_, defend), -1);
}

TEST_F(defensive_test, hiding_in_cover_applies_only_strictly_beyond_the_weapons_range) {
  cover_node* node = place({0.0f, 0.0f, 1.0f});
  // The soldier is set up as already being in cover at this node, which leaves distance as the
  // only thing that varies in the loop.
  soldier_->status.cover_node = node->handle;
  soldier_->movement_state = HUMAN_ACTION_COVER;
  ai_action* hide = row("defensive_combat_hide_action");
  for (float distance : {80.0f, 80.5f}) {  // the rifle's Range_Max is 80
    target_->position = origin_ + vector3{0.0f, 0.0f, distance};
    // The earlier entry is dropped and the target recorded again after its move, so the known
    // location matches the distance under test. At exactly 80 the step is refused; at 80.5 it
    // applies.
    ai_awareness_clear_kind(aw(soldier_), AI_AW_ENEMY_LOCATION);
    know(soldier_, target_, AI_AW_ENEMY_LOCATION);
    EXPECT_EQ(hide->base_cost(soldier_, defend_goal()), distance > 80.0f ? GUARD_HIDE_COST : -1) << distance;
  }
}

// A lower score is better. With scoping, the node 2 m up beats the one on the ground; without
// scoping the same height counts against it.
TEST_F(defensive_test, a_scoping_position_takes_standing_nodes_and_prefers_higher_ones) {
  cover_node* low = place({5.0f, 0.0f, 0.0f});
  cover_node* high = place({5.0f, 2.0f, 0.0f});
  cover_node* side = place({5.0f, 2.0f, 2.0f}, COVER_FIRE_LEFT | COVER_FIRE_RIGHT);
  EXPECT_LT(guard_cover_score(high, soldier_, true), guard_cover_score(low, soldier_, true));
  EXPECT_GT(guard_cover_score(high, soldier_, false), guard_cover_score(low, soldier_, false));
  // Both nodes are 2 m up, so the height part cancels out. Horizontally the side node is sqrt(25 +
  // 4) = 5.385 away and the high one 5, and once that difference is removed only the penalty for
  // not firing while standing is left.
  EXPECT_FLOAT_EQ(
      guard_cover_score(side, soldier_, false) - guard_cover_score(high, soldier_, false) - (std::sqrt(29.0f) - 5.0f),
      GUARD_SCORE_NOT_STANDING);
  scored_cover_entry e;
  const vector3 look = origin_ + vector3{0.0f, 1.5f, 20.0f};
  EXPECT_TRUE(guard_cover_entry_make(&e, side, soldier_, look, false));
  EXPECT_FALSE(guard_cover_entry_make(&e, side, soldier_, look, true)) << "no \"standing\" flag";
  EXPECT_TRUE(guard_cover_entry_make(&e, high, soldier_, look, true));
}

// None of the raid candidates can fire toward the threat: the nearest to the threat is taken.
TEST_F(defensive_test, a_raid_defender_without_a_clear_firing_line_takes_the_nearest_candidate) {
  const vector3 threat = origin_ + vector3{0.0f, 0.0f, 15.0f};
  raid_running(origin_ + vector3{0.0f, 0.0f, -10.0f});
  // The names refer to the threat at z = 15: this node is about 11.2 m from it and the other 9 m.
  // Measured from the origin the order is reversed, 4.5 m against 6 m, so choosing by the distance
  // to the soldier would fail the test.
  cover_node* far = place({2.0f, 0.0f, 4.0f});
  cover_node* near = place({0.0f, 0.0f, 6.0f});
  for (cover_node* c : {far, near}) c->off_left = c->off_right = 0;  // no firing arc
  ai_goal_context goal = defend_goal();
  goal.destination = threat;
  ai_step_context step;
  ai_world_state needed;
  ASSERT_EQ(row("prepare_raid_action")->plan_cost(step, needed, soldier_, goal, nullptr), PREPARE_RAID_COST);
  EXPECT_EQ(step.objects[0], near->handle);
  // The step also has to ask for the soldier to be at cover, so that the planner puts a step
  // before it that takes him there.
  EXPECT_TRUE(ai_world_state_has(needed, WS_AT_COVER));
}

// Lower scores come first and ties keep their input order: the three entries scored 1 stay as 101,
// 103, 105, then 104 with score 2, then 100 and 102 with score 3.
TEST_F(defensive_test, equal_scores_keep_their_candidate_order) {
  scored_cover_entry entries[6];
  const float scores[6] = {3.0f, 1.0f, 3.0f, 1.0f, 2.0f, 1.0f};
  for (int i = 0; i < 6; ++i) entries[i] = {static_cast<object_handle>(100 + i), scores[i], {}};
  scored_cover_sort(entries, 6);
  const object_handle expected[6] = {101, 103, 105, 104, 100, 102};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(entries[i].node, expected[i]) << i;
}

TEST_F(defensive_test, the_same_scene_picks_the_same_node_in_every_run) {
  know(soldier_, target_, AI_AW_LAST_CONTACT);
  // Two nodes at the same distance and height: equal scores.
  cover_node* left = place({-3.0f, 0.0f, 0.0f});
  cover_node* right = place({3.0f, 0.0f, 0.0f});
  ASSERT_TRUE(left && right);
  object_handle first = OBJECT_HANDLE_NONE;
  // The test does not say which of the two nodes wins, only that later runs repeat the choice of
  // the first. Each run gets a fresh step, so no handle is left over from the run before.
  for (int run = 0; run < 5; ++run) {
    ai_step_context step;
    ai_world_state needed;
    ASSERT_EQ(row("defensive_combat_cover_action")->plan_cost(step, needed, soldier_, defend_goal(), nullptr),
              GUARD_LOOK_COST);
    if (run == 0) first = step.objects[0];
    EXPECT_EQ(step.objects[0], first) << run;
  }
}

// Enter and update are called directly, without a planner. Enter has to succeed first, and the
// very first update then reports the step as done.
TEST_F(defensive_test, combat_support_finishes_on_its_first_update_when_nothing_restrains_it) {
  know(soldier_, target_, AI_AW_FIRST_CONTACT);
  ai_action* support = row("combat_support_action");
  EXPECT_EQ(support->base_cost(soldier_, defend_goal()), COMBAT_SUPPORT_COST);
  ASSERT_EQ(support->enter(soldier_, nullptr), AI_STATUS_DONE);
  EXPECT_EQ(support->update(soldier_), AI_STATUS_DONE);
}

}  // namespace
}  // namespace defensive_actions_cases
