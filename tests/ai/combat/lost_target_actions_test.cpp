// The lost-target search: the walk's gait and its run chance, the wait at the believed location
// and the forgetting after it, a failed walk request, the choice of the ally who still sees the
// target, guard nodes that cover the location, the guard node rule's 10 m / 50 m window for nodes
// other than the claimed one, and the cover node's 12000 ms rejection.
#include "ai/combat/lost_target_actions.h"

#include <gtest/gtest.h>

#include "ai/behaviour_rows.h"
#include "ai/combat/cover_calls.h"
#include "ai/perception/ai_helpers.h"
#include "ai/planner/action_registry.h"
#include "ai/planner/planner.h"
#include "base/random.h"
#include "base/xtbl.h"
#include "tests/ai/combat/soldier_fixture.h"
#include "world/level_objects/cover_node.h"
#include "world/level_objects/guard_node.h"
#include "world/level_objects/navpoint.h"
#include "world/level_objects/orders.h"
#include "world/level_objects/population.h"
#include "world/level_objects/squad.h"
#include "world/level_objects/squad_definitions.h"
#include "world/prop_keys.h"

namespace lost_target_cases {
namespace {

// Gait 0 stands, 1 walks and 2 runs, and the distance is passed squared. Inside the window from
// 7.5 to 20 m a moving npc keeps his gait, so he does not flicker between walk and run near a
// limit. Outside it the distance decides, even from a standstill.
TEST(lost_target_gait, runs_beyond_20_m_walks_within_7_5_m_and_keeps_a_moving_gait_between) {
  struct cases {
    float distance;
    int current, expected;
  };
  const cases rows[] = {{20.5f, 1, 2}, {7.4f, 2, 1}, {10.0f, 2, 2}, {15.0f, 1, 1}, {25.0f, 0, 2}, {5.0f, 0, 1}};
  for (const cases& c : rows)
    EXPECT_EQ(lost_target_gait(c.distance * c.distance, c.current), c.expected) << c.distance << " " << c.current;
}

TEST(lost_target_gait, from_a_standstill_the_run_chance_grows_linearly_between_7_5_and_20_m) {
  // Over 1,000 seeded draws the share of runs stays within 0.05 of (d - 7.5) / 12.5.
  for (const float distance : {8.75f, 13.75f, 18.75f}) {
    // The chances expected are 0.1, 0.5 and 0.9. With 1,000 draws the spread at 0.5 is about
    // 0.016, so 0.05 is a comfortable margin, and the fixed seed makes the result repeat.
    random_seed(11);
    int runs = 0;
    for (int i = 0; i < 1000; ++i) runs += lost_target_gait(distance * distance, 0) == 2 ? 1 : 0;
    const float expected = (distance - BELIEVED_WALK_WITHIN) / (BELIEVED_RUN_BEYOND - BELIEVED_WALK_WITHIN);
    EXPECT_NEAR(runs / 1000.0f, expected, 0.05f) << distance;
  }
}

// A fresh node has no valid reject time and a rejection leaves that alone. Once the time is set, a
// rejection moves it 12000 ms ahead and stores its reason in the masked bits of state_flags.
TEST(cover_reject, a_node_is_rejected_for_12000_ms_only_while_its_reject_time_is_set) {
  cover_node node;
  combat_cover_reject(&node, COVER_REJECT_NO_POSE);
  EXPECT_FALSE(timestamp_valid(node.available_from)) << "a node out of use for good stays so";
  timestamp_set(node.available_from, 0);
  combat_cover_reject(&node, COVER_REJECT_NO_POSE);
  EXPECT_GT(timestamp_time_left(node.available_from), COVER_REJECT_MS - 100);
  EXPECT_EQ(node.state_flags & COVER_NODE_REASON_MASK, COVER_REJECT_NO_POSE);
  // 20000 ms is longer than a rejection would give, so neither the time nor the reason changes:
  // the flags still show the earlier reason and not the later one.
  timestamp_set(node.available_from, 20000);
  combat_cover_reject(&node, COVER_REJECT_WAIT_ENDED);
  EXPECT_GT(timestamp_time_left(node.available_from), COVER_REJECT_MS) << "a longer rejection is kept";
  EXPECT_EQ(node.state_flags & COVER_NODE_REASON_MASK, COVER_REJECT_NO_POSE);
}

class lost_target_test : public behaviour_bed::soldier_test {
 protected:
  // The soldier believes the target stands at `at` and last had contact with it.
  void believe(npc* n, const vector3& at) {
    // The entry holds the given point and not the target's real position, so belief and truth can
    // differ. Each call adds an entry, so a test that believes a second time clears the old one
    // first.
    ai_awareness_new_entry(aw(n), target_->handle, AI_AW_ENEMY_LOCATION, OBJECT_TYPE_HUMAN, at, 1.0f, 0);
    know(n, target_, AI_AW_LAST_CONTACT);
  }
};

// Half a metre counts as having arrived, so the first update starts the wait instead of a walk.
// Forgetting removes both the believed location and the last contact, which turns the cost to -1
// and keeps the planner from sending him back at once.
TEST_F(lost_target_test, at_the_believed_location_the_npc_waits_3_to_5_s_then_forgets_the_target) {
  believe(soldier_, soldier_->position + vector3{0.0f, 0.0f, 0.5f});
  ai_action* go = row("go_to_believed_location_action");
  EXPECT_EQ(go->base_cost(soldier_, ai_goal_context_init(nullptr)), BELIEVED_LOCATION_COST);
  ASSERT_EQ(go->enter(soldier_, nullptr), AI_STATUS_DONE);
  EXPECT_EQ(go->update(soldier_), AI_STATUS_RUNNING);
  // The wait is drawn at random, so the test reads it from the step timer and probes 10 ms before
  // and 10 ms after its end.
  const int32_t wait = timestamp_time_left(soldier_->ai_info->planner.step_timer);
  EXPECT_GE(wait, LOST_TARGET_WAIT_MIN_MS);
  EXPECT_LE(wait, LOST_TARGET_WAIT_MAX_MS);
  awareness_testing::advance_ms(wait - 10);
  EXPECT_EQ(go->update(soldier_), AI_STATUS_RUNNING);
  awareness_testing::advance_ms(20);
  EXPECT_EQ(go->update(soldier_), AI_STATUS_FAILED);
  EXPECT_EQ(lost_target_believed_entry(soldier_, target_), nullptr) << "the believed location is forgotten";
  EXPECT_EQ(ai_awareness_find_entry(aw(soldier_), target_->handle, AI_AW_LAST_CONTACT), nullptr);
  EXPECT_EQ(go->base_cost(soldier_, ai_goal_context_init(nullptr)), -1) << "nothing left to go to";
}

// Seeing the target again ends the walk as done before the wait runs out. The forgetting belongs
// to the failed ending alone, so the believed location survives.
TEST_F(lost_target_test, a_target_perceived_again_during_the_wait_ends_the_walk_done) {
  believe(soldier_, soldier_->position);
  ai_action* go = row("go_to_believed_location_action");
  ASSERT_EQ(go->enter(soldier_, nullptr), AI_STATUS_DONE);
  EXPECT_EQ(go->update(soldier_), AI_STATUS_RUNNING);
  know(soldier_, target_, AI_AW_FIRST_CONTACT);
  EXPECT_EQ(go->update(soldier_), AI_STATUS_DONE);
  EXPECT_NE(lost_target_believed_entry(soldier_, target_), nullptr) << "nothing forgotten";
}

TEST_F(lost_target_test, a_walk_that_cannot_be_requested_suspends_the_action_for_7000_ms) {
  believe(soldier_, soldier_->position + vector3{0.0f, 0.0f, 12.0f});  // no navigation mesh: no path
  ai_action* go = row("go_to_believed_location_action");
  ASSERT_EQ(go->enter(soldier_, nullptr), AI_STATUS_DONE);
  int status = AI_STATUS_RUNNING;
  // The failure may take several updates to show, so the loop allows 40 steps of 100 ms and then
  // gives up; the assertion after it tells the two endings apart.
  for (int i = 0; i < 40 && status == AI_STATUS_RUNNING; ++i) {
    status = go->update(soldier_);
    awareness_testing::advance_ms(100);
  }
  ASSERT_EQ(status, AI_STATUS_FAILED);
  const ai_planner_state* p = &soldier_->ai_info->planner;
  EXPECT_TRUE(ai_planner_action_suspended(p, go));
  // The loop has already advanced 100 ms after the failing update, so this step carries the clock
  // past the end of the suspension and not merely up to it.
  awareness_testing::advance_ms(BELIEVED_MOVE_SUSPEND_MS);
  EXPECT_FALSE(ai_planner_action_suspended(p, go));
}

// The npcs are created in the order far, blind, first, second. far is 41 m from the soldier and
// blind has no first contact, so both drop out. Of the two left, second is nearer at 3 m, yet
// first at 10 m wins because the search stops at the first match.
TEST_F(lost_target_test, the_ally_must_see_the_target_within_40_m_and_the_first_in_world_order_wins) {
  believe(soldier_, target_->position);
  npc* far = thinker({41.0f, 0.0f, 0.0f}, "ally");
  npc* blind = thinker({5.0f, 0.0f, 0.0f}, "ally");
  npc* first = thinker({10.0f, 0.0f, 0.0f}, "ally");
  npc* second = thinker({3.0f, 0.0f, 0.0f}, "ally");
  ASSERT_TRUE(far && blind && first && second);
  for (npc* p : {far, blind, first, second}) p->status.target = target_->handle;
  for (npc* p : {far, first, second}) know(p, target_, AI_AW_FIRST_CONTACT);
  EXPECT_EQ(lost_target_find_ally(soldier_, target_), first) << "not the nearest: the first in order";
  ai_step_context step;
  ai_world_state needed;
  EXPECT_EQ(
      row("go_to_ally_with_los_action")->plan_cost(step, needed, soldier_, ai_goal_context_init(nullptr), nullptr),
      ALLY_WITH_LOS_COST);
  // Planning leaves the chosen ally's handle in the step's first object slot, which is how the
  // choice leaves plan_cost.
  EXPECT_EQ(step.objects[0], first->handle);
  // An ally must also have the same target. Clearing it rules first out though he still perceives
  // the target, and the search moves on to second.
  first->status.target = OBJECT_HANDLE_NONE;  // another target now
  EXPECT_EQ(lost_target_find_ally(soldier_, target_), second);
  ai_awareness_entry* e = lost_target_believed_entry(soldier_, target_);
  // second would still qualify, so the flag on the believed entry is what makes the plan
  // impossible.
  e->flags |= BELIEVED_LOCATION_NO_SEARCH;
  EXPECT_EQ(
      row("go_to_ally_with_los_action")->plan_cost(step, needed, soldier_, ai_goal_context_init(nullptr), nullptr), -1);
}

// The arc is 45 degrees to each side of the node's forward direction, so 30 degrees off is covered
// and 60 is not. Height is a separate condition: 2 m above the location is enough and 0.9 m is
// not, even when the node faces it.
TEST_F(lost_target_test, a_guard_node_covers_the_location_only_from_above_and_facing_it) {
  guard_node node;
  node.angle_left = node.angle_right = 45;
  const vector3 location = soldier_->position + vector3{0.0f, 0.0f, 20.0f};
  struct cases {
    const char* what;
    float height;
    vector3 forward;
    bool covers;
  };
  const cases rows[] = {{"2 m above, facing it", 2.0f, {0.0f, 0.0f, 1.0f}, true},
                        {"0.9 m above", 0.9f, {0.0f, 0.0f, 1.0f}, false},
                        {"facing away", 2.0f, {0.0f, 0.0f, -1.0f}, false},
                        {"60 degrees off a 45 degree arc", 2.0f, {0.8660254f, 0.0f, 0.5f}, false},
                        {"30 degrees off", 2.0f, {0.5f, 0.0f, 0.8660254f}, true}};
  for (const cases& c : rows) {
    // The node stands over the soldier with the location 20 m ahead at ground level, so a row's
    // height is also its height above the location.
    node.position = soldier_->position + vector3{0.0f, c.height, 0.0f};
    matrix33_from_direction(node.orientation, c.forward);
    EXPECT_EQ(guard_node_covers_location(soldier_, location + vector3{0.0f, 0.0f, 0.0f}, &node), c.covers) << c.what;
  }
}

TEST_F(lost_target_test, a_vanished_target_or_location_makes_every_walk_inapplicable_or_fail) {
  ai_action* go = row("go_to_believed_location_action");
  EXPECT_EQ(go->base_cost(soldier_, ai_goal_context_init(nullptr)), -1) << "no believed location";
  // The belief is set before the target is taken away, so the next -1 comes from the missing
  // target and not from a missing location.
  believe(soldier_, target_->position);
  soldier_->status.target = OBJECT_HANDLE_NONE;
  EXPECT_EQ(go->base_cost(soldier_, ai_goal_context_init(nullptr)), -1);
  // A target can vanish between planning and acting, so enter and update check for it themselves
  // and fail instead of relying on the cost having been asked.
  EXPECT_EQ(go->enter(soldier_, nullptr), AI_STATUS_FAILED);
  EXPECT_EQ(row("go_to_ally_with_los_action")->enter(soldier_, nullptr), AI_STATUS_FAILED);
  EXPECT_EQ(row("cover_last_location_action")->update(soldier_), AI_STATUS_FAILED);
  EXPECT_EQ(row("guard_last_location_action")->enter(soldier_, nullptr), AI_STATUS_FAILED) << "no guard node";
}

}  // namespace
}  // namespace lost_target_cases

namespace lost_target_cases {
namespace {

// The soldier's squad may defend a comrade (the fixture's defend).
class leashed_test : public lost_target_test {};

// The leash is measured from the defended comrade, 1 m to the side of the soldier: a location 9 m
// ahead is about 9.1 m from him and too far, one 3 m ahead is about 3.2 m away and inside the 7 m.
// Without someone to defend there is no leash, so the first cost stands.
TEST_F(leashed_test, a_believed_location_outside_the_squad_leash_makes_the_walk_inapplicable) {
  believe(soldier_, soldier_->position + vector3{0.0f, 0.0f, 9.0f});
  ai_action* go = row("go_to_believed_location_action");
  EXPECT_EQ(go->base_cost(soldier_, ai_goal_context_init(nullptr)), BELIEVED_LOCATION_COST) << "no squad target";
  npc* comrade = thinker({1.0f, 0.0f, 0.0f}, "ally");
  ASSERT_NE(comrade, nullptr);
  defend(comrade);
  EXPECT_EQ(go->base_cost(soldier_, ai_goal_context_init(nullptr)), -1) << "9 m from the defended comrade";
  // Moving the existing entry is enough, because the cost is worked out from the entry's present
  // position on each call.
  lost_target_believed_entry(soldier_, target_)->position = soldier_->position + vector3{0.0f, 0.0f, 3.0f};
  EXPECT_EQ(go->base_cost(soldier_, ai_goal_context_init(nullptr)), BELIEVED_LOCATION_COST) << "within 7 m";
}

}  // namespace
}  // namespace lost_target_cases

namespace lost_target_cases {
namespace {

// The soldier stands on a navpoint network 3 m above the ground where he believes the target is
// (no foot mesh: he is placed on the navpoint graph). A free guard node halfway to the location
// and a node he has claimed beside him both overlook it, each with a navpoint of the network.
class guard_rule_test : public lost_target_test {
 protected:
  // The nodes are placed at the soldier's height and the locations on the ground, so these 3 m
  // also satisfy the rule that a guard node must stand above the place it covers.
  static constexpr float HEIGHT = 3.0f;
  void SetUp() override {
    lost_target_test::SetUp();
    // The base SetUp has to run first, since it creates the soldier who is lifted here. The
    // identity orientation turns him to +z, where the locations lie.
    soldier_->position = origin_ + vector3{0.0f, HEIGHT, 0.0f};
    soldier_->orientation = matrix33{};
  }
  navpoint* point_at(const vector3& at) {
    prop_block block;
    navpoint* p = nullptr;
    if (prop_block_make_transform(at, &block, matrix33{}, nullptr))
      p = navpoint_from_object(object_create(w_, object_type_id("navpoint"), &block, zone_, OBJECT_HANDLE_NONE));
    prop_block_free(&block);
    // A failed creation is reported without stopping the test, as a gtest ASSERT cannot be used in
    // a function that returns a value. The caller gets null and has to check it.
    EXPECT_NE(p, nullptr) << thread_scratch_text();
    if (!p) return nullptr;
    p->navpoint_type = NAVPOINT_PATH;
    // All points share this network id, which puts the soldier's own point and those of the guard
    // nodes on one network.
    p->network_id = 7;
    return p;
  }
  // A node facing +z (toward the location) with 45 degree arcs, with a navpoint of the network.
  guard_node* node_at(const vector3& at) {
    prop_block block;
    prop_block_set_transform(&block, pk_op, at, matrix33{});
    // The arc is handed over by address as 4 raw bytes, the size of a float, so its type must stay
    // float.
    const float arc = 45.0f;
    prop_block_set_value(&block, pk_angle_left.hash, &arc, 4);
    prop_block_set_value(&block, pk_angle_right.hash, &arc, 4);
    guard_node* g = guard_node_from_object(
        object_create(w_, object_type_id("object_guard_node"), &block, zone_, OBJECT_HANDLE_NONE));
    prop_block_free(&block);
    EXPECT_NE(g, nullptr) << thread_scratch_text();
    // The node gets a navpoint at its own position, so that it belongs to the network the soldier
    // stands on.
    if (g) point_at(at);
    return g;
  }
  // Only the planning of the action runs, not its enter. The handle is copied out whatever the
  // cost, so it means something only when the cost is not -1.
  int cost(object_handle* chosen) {
    ai_step_context step{};
    ai_world_state needed{};
    const int c =
        row("guard_last_location_action")->plan_cost(step, needed, soldier_, ai_goal_context_init(nullptr), nullptr);
    *chosen = step.objects[0];
    return c;
  }
};

// The distance counts from the soldier to the believed location. Between 10 and 50 m a free node
// will do, though the claimed one is preferred; outside that window a free node gives -1 even when
// it covers the location. The 9.5 m row is under the limit with the 3 m drop counted too:
// sqrt(9.5² + 3²) = 9.96.
TEST_F(guard_rule_test, nearer_than_10_m_or_farther_than_50_m_only_the_claimed_node_is_used) {
  // The soldier needs a navpoint under him, since without a foot mesh that is how he is placed on
  // the network. It is made once and serves all rows.
  ASSERT_NE(point_at(soldier_->position), nullptr);
  struct row {
    float distance;
    bool claimed;
    int cost;
    int chosen;  // 0 none, 1 the free node, 2 the claimed one
  };
  const row rows[] = {
      {9.5f, false, -1, 0},
      {9.5f, true, GUARD_LAST_LOCATION_COST, 2},
      {30.0f, false, GUARD_LAST_LOCATION_COST, 1},
      {30.0f, true, GUARD_LAST_LOCATION_COST, 2},
      {50.5f, false, -1, 0},
      {50.5f, true, GUARD_LAST_LOCATION_COST, 2},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(testing::Message() << r.distance << (r.claimed ? " m, claimed node" : " m, nothing claimed"));
    // The location on the ground straight ahead; the free node 3 m to the side halfway there and,
    // in the claimed rows, the claimed one 2 m to the other side of the soldier.
    const vector3 location = origin_ + vector3{0.0f, 0.0f, r.distance};
    guard_node* free_node = node_at(soldier_->position + vector3{3.0f, 0.0f, r.distance * 0.5f});
    ASSERT_NE(free_node, nullptr);
    // Coverage is confirmed first, so that a cost of -1 can only be put down to the distance rule.
    // In the tightest row the node is 3 m to the side and 4.75 m short of the location, about 32
    // degrees off and still inside its 45.
    ASSERT_TRUE(guard_node_covers_location(soldier_, location, free_node));
    soldier_->ai_info->guard_node = OBJECT_HANDLE_NONE;
    guard_node* claimed = nullptr;
    if (r.claimed) {
      claimed = node_at(soldier_->position + vector3{-2.0f, 0.0f, 0.0f});
      ASSERT_NE(claimed, nullptr);
      ASSERT_TRUE(guard_node_covers_location(soldier_, location, claimed));
      ai_claim_guard_node(claimed, soldier_->ai_info, AI_GUARD_FACING_KEEP);
      ASSERT_EQ(ai_current_guard_node(soldier_->ai_info), claimed);
    }
    // The belief of the row before would otherwise remain beside the new one, and the action could
    // measure its distance to the wrong place.
    ai_awareness_clear_kind(aw(soldier_), AI_AW_ENEMY_LOCATION);
    believe(soldier_, location);
    object_handle chosen = OBJECT_HANDLE_NONE;
    EXPECT_EQ(cost(&chosen), r.cost);
    if (r.chosen == 1) {
      EXPECT_EQ(chosen, free_node->handle);
    }
    if (r.chosen == 2) {
      EXPECT_EQ(chosen, claimed->handle);
    }
    // The nodes go before the next row.
    soldier_->ai_info->guard_node = OBJECT_HANDLE_NONE;
    object_destroy(free_node, w_, false);
    if (claimed) {
      // A claim is recorded on both sides, in the soldier's guard_node and in the node's holder,
      // and both are cleared before the node is destroyed.
      claimed->holder = OBJECT_HANDLE_NONE;
      object_destroy(claimed, w_, false);
    }
    // Destroying leaves the deletion pending. Running it here removes the nodes before the next
    // row, where a leftover free node could be chosen in place of the new one.
    world_run_pending(w_, PENDING_DELETE);
  }
}

}  // namespace
}  // namespace lost_target_cases
