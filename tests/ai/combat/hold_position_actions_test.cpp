// Holding position: how long a vanished target is still held, the sidestep's two sides and its
// suspension, the per-frame budget of sidestep searches with its growth, shrink and cap, and the
// stairwell search over navpoint links on the shared heap.
#include "ai/combat/hold_position_actions.h"

#include <gtest/gtest.h>

#include "ai/behaviour_rows.h"
#include "ai/navigation/nav_route_planning.h"
#include "ai/navigation/nav_search_scratch.h"
#include "ai/navigation/navpoint_graph.h"
#include "ai/perception/ai_budgets.h"
#include "ai/planner/action_registry.h"
#include "ai/planner/movement_requests.h"
#include "ai/planner/planner.h"
#include "base/message.h"
#include "base/random.h"
#include "characters/human_movement.h"
#include "tests/ai/combat/soldier_fixture.h"
#include "world/level_objects/navpoint.h"

namespace hold_position_cases {
namespace {

// A granted take counts at once, so two grants fill the limit and the third call is refused.
// ai_budget_update closes the frame and frees the count for the next one.
TEST(sidestep_budget, with_the_limit_at_2_the_third_search_of_a_frame_waits) {
  ai_query_budget b = ai_budget_make(6, 3, 100, 1, 2);
  EXPECT_TRUE(ai_budget_take(&b));
  EXPECT_TRUE(ai_budget_take(&b));
  EXPECT_FALSE(ai_budget_take(&b));
  ai_budget_update(&b);
  EXPECT_TRUE(ai_budget_take(&b)) << "the next frame searches again";
}

// The combat budget is shared by the whole process, so the test resets it before and after. The
// steps run on from one another: 2 after five busy frames, 3 after the sixth, 2 again after the
// quiet window, then up to the maximum.
TEST(sidestep_budget, grows_after_a_6_frame_run_over_it_shrinks_after_a_quiet_window_and_stops_at_its_cap) {
  ai_budgets_reset();
  ai_query_budget* b = ai_budget(AI_BUDGET_COMBAT);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->maximum, AI_BUDGET_COMBAT_MAXIMUM);
  // Taking until a refusal is what marks a frame as over budget. A frame that used exactly its
  // budget, with nothing refused, would not show the demand that growth depends on.
  auto busy_frames = [b](int frames) {
    for (int f = 0; f < frames; ++f) {
      while (ai_budget_take(b)) {
      }
      ai_budget_update(b);
    }
  };
  busy_frames(5);
  EXPECT_EQ(b->budget, 2) << "a 5-frame run keeps it";
  busy_frames(1);
  EXPECT_EQ(b->budget, 3) << "the 6th frame over it grows it";
  // Updates without a take in between are quiet frames; 102 of them lie just past the window of
  // 100.
  for (int f = 0; f < 102; ++f) ai_budget_update(b);
  EXPECT_EQ(b->budget, 2) << "a window of more than 100 quiet frames shrinks it";
  // Growth comes one step per six-frame run, so 20 runs offer more steps than the cap admits.
  busy_frames(6 * 20);
  EXPECT_EQ(b->budget, AI_BUDGET_COMBAT_MAXIMUM) << "sustained demand stops at the cap";
  ai_budgets_reset();
}

// A chain of loose navpoints: ground, ground, stairs, stairs, ground up the stairs.
struct stair_graph {
  // The links are pointers into this array, so a graph has to stay where it was built: a copy's
  // links would still lead to the original's points.
  navpoint points[6];
  void at(int i, int kind, vector3 position) {
    points[i].navpoint_type = static_cast<uint8_t>(kind);
    points[i].position = position;
  }
  // Each call joins both directions and appends, so a link's index follows the order of the calls.
  // The stairwell test relies on this when it blocks single links by index. Both points must have
  // a free link slot.
  void link(int a, int b) {
    points[a].links[points[a].link_count++] = &points[b];
    points[b].links[points[b].link_count++] = &points[a];
  }
};

// By length the stairs route is 4 + 2 + 3.6 + 2.2 = 11.8 m and the way by the ladder point 5.6 +
// 10.4 = 16.0 m, so the cheapest path takes the stairs, and points 2 and 3 are its first two
// stairs navpoints in a row.
TEST(stairwell_search, finds_the_first_pair_of_stairs_navpoints_on_the_cheapest_path) {
  stair_graph g;
  g.at(0, NAVPOINT_PATH, {0, 0, 0});
  g.at(1, NAVPOINT_PATH, {4, 0, 0});
  g.at(2, NAVPOINT_STAIRS, {6, 0, 0});
  g.at(3, NAVPOINT_STAIRS, {9, 2, 0});
  g.at(4, NAVPOINT_PATH, {11, 3, 0});
  g.at(5, NAVPOINT_LADDER, {2, 1.5f, 5});  // a long way round by a lone ladder point
  g.link(0, 1);
  g.link(1, 2);
  g.link(2, 3);
  g.link(3, 4);
  g.link(0, 5);
  g.link(5, 4);
  navpoint* a = nullptr;
  navpoint* b = nullptr;
  // The search works on the shared node heap, which is claimed first and kept for both searches of
  // this test.
  ASSERT_TRUE(node_heap_claim("test"));
  EXPECT_TRUE(navpoint_path_find_stairwell(&a, &b, &g.points[0], &g.points[4], node_heap_begin()));
  EXPECT_EQ(a, &g.points[2]);
  EXPECT_EQ(b, &g.points[3]);
  // Without the stairs pair (the stairs' link blocked) the way round has no pair of stairs.
  g.points[2].link_flags[1] = NAV_LINK_DETOUR_BLOCKED;
  // Flags sit at the same index as their link. Point 2 was joined to 1 first, so its link to 3 is
  // index 1, while point 3's link back is index 0. Both directions are blocked, and the path left
  // runs through the ladder point.
  g.points[3].link_flags[0] = NAV_LINK_DETOUR_BLOCKED;
  EXPECT_FALSE(navpoint_path_find_stairwell(&a, &b, &g.points[0], &g.points[4], node_heap_begin()));
  node_heap_release();
}

// A refused claim is not queued and does not disturb the holder: the single release that follows
// frees the heap, and the next claim succeeds. A caller that was refused must not release.
TEST(stairwell_search, a_second_search_while_the_heap_is_held_is_refused_with_a_message) {
  ASSERT_TRUE(node_heap_claim("hide-spot search"));
  EXPECT_FALSE(node_heap_claim("stairwell search"));
  EXPECT_NE(std::string(thread_scratch_text()).find("held by another search"), std::string::npos);
  node_heap_release();
  EXPECT_TRUE(node_heap_claim("stairwell search"));
  node_heap_release();
}

class hold_position_test : public behaviour_bed::soldier_test {
 protected:
  // One test fills the shared budget by hand, so it is reset on both sides of each test; otherwise
  // a spent budget would make the next test's sidestep wait.
  void SetUp() override {
    soldier_test::SetUp();
    ai_budgets_reset();
  }
  void TearDown() override {
    ai_budgets_reset();
    soldier_test::TearDown();
  }
};

// Both limits are inclusive: 7500 ms is still held and 7600 is not, 15000 is held and 15100 is
// not. Being in cover or asking for the long window is each enough for the longer limit.
TEST_F(hold_position_test, a_vanished_target_is_held_7_5_s_or_15_s_in_cover_or_with_the_long_window) {
  know(soldier_, target_, AI_AW_ENEMY_LOCATION);
  know(soldier_, target_, AI_AW_LAST_CONTACT);
  struct cases {
    int32_t age_ms;
    bool in_cover, long_window, held;
  };
  const cases rows[] = {{7500, false, false, true}, {7600, false, false, false}, {7600, true, false, true},
                        {7600, false, true, true},  {15000, false, true, true},  {15100, true, false, false},
                        {15100, false, true, false}};
  for (const cases& c : rows) {
    ai_awareness_entry* contact = ai_awareness_find_entry(aw(soldier_), target_->handle, AI_AW_LAST_CONTACT);
    // A negative offset puts the stamp in the past, which ages the contact without moving the
    // clock.
    timestamp_set(contact->time, -c.age_ms);
    soldier_->movement_state = c.in_cover ? 12 : 0;
    vector3 last_known;
    EXPECT_EQ(hold_target_recently_seen(soldier_, target_, c.long_window, &last_known), c.held)
        << c.age_ms << " " << c.in_cover << " " << c.long_window;
  }
  soldier_->movement_state = 0;
  ai_awareness_remove_entry(aw(soldier_), ai_awareness_find_entry(aw(soldier_), target_->handle, AI_AW_ENEMY_LOCATION));
  EXPECT_FALSE(hold_target_recently_seen(soldier_, target_, true, nullptr)) << "no believed location";
}

// The first enter finds no step, marks the other side as tried and keeps running. The second
// enter, with the sidestep passed as the previous action, has no side left, so it fails and
// suspends the action. The suspension is probed 100 ms before its end and 100 ms after it.
TEST_F(hold_position_test, a_sidestep_tries_the_second_side_then_suspends_itself_for_8_s) {
  // No floor in this world: neither side offers a step.
  ai_action* sidestep = row("sidestep_action");
  EXPECT_EQ(sidestep->base_cost(soldier_, ai_goal_context_init(nullptr)), SIDESTEP_COST);
  ASSERT_EQ(sidestep->enter(soldier_, nullptr), AI_STATUS_RUNNING);
  const uint8_t state = soldier_->ai_info->combat.sidestep;
  EXPECT_TRUE(state & SIDESTEP_OTHER_TRIED);
  EXPECT_EQ(sidestep->enter(soldier_, sidestep), AI_STATUS_FAILED);
  const ai_planner_state* p = &soldier_->ai_info->planner;
  EXPECT_TRUE(ai_planner_action_suspended(p, sidestep));
  awareness_testing::advance_ms(SIDESTEP_SUSPEND_MS - 100);
  EXPECT_TRUE(ai_planner_action_suspended(p, sidestep));
  awareness_testing::advance_ms(200);
  EXPECT_FALSE(ai_planner_action_suspended(p, sidestep));
}

// The step walks by a direct move that goes on by itself, so each way of ending has to stop it,
// success as well as failure.
TEST_F(hold_position_test, a_sidestep_that_ends_stops_its_direct_move) {
  ai_action* sidestep = row("sidestep_action");
  npc_ai_info* ai = soldier_->ai_info;
  struct cases {
    const char* what;
    bool seen, timer_out;
    vector3 point;  // the step's point, from the soldier
    int status;
  };
  const cases rows[] = {{"the target seen", true, false, {5.0f, 0.0f, 0.0f}, AI_STATUS_DONE},
                        {"the step's time run out", false, true, {5.0f, 0.0f, 0.0f}, AI_STATUS_FAILED},
                        {"the point reached unseen", false, false, {0.1f, 0.0f, 0.0f}, AI_STATUS_FAILED}};
  for (const cases& c : rows) {
    // A sighting left from the row before would end the step as done, so each row starts with the
    // target unseen.
    if (ai_awareness_entry* e = ai_awareness_find_entry(aw(soldier_), target_->handle, AI_AW_FIRST_CONTACT))
      ai_awareness_remove_entry(aw(soldier_), e);
    if (c.seen) know(soldier_, target_, AI_AW_FIRST_CONTACT);
    ai->combat.action_position = soldier_->position + c.point;
    timestamp_set(ai->combat.action_time, c.timer_out ? -1 : SIDESTEP_MOVE_MS);
    ai_move_direct({1.0f, 0.0f, 0.0f}, ai, 1, -1, -1.0f);  // walking, as the step walks
    // Without a walk under way the last check of the row would pass with nothing to stop.
    ASSERT_EQ(soldier_->move_mode, HUMAN_MODE_DIRECT) << c.what;
    EXPECT_EQ(sidestep->update(soldier_), c.status) << c.what;
    // Either form of stopping is accepted: another move mode, or a direct move whose direction is
    // zero.
    EXPECT_FALSE(soldier_->move_mode == HUMAN_MODE_DIRECT && vector3_length(soldier_->move_direction) > 0.0f)
        << c.what << ": the soldier walks on";
  }
}

// Setting used to the budget stands for a frame whose searches are spent. The action answers
// running rather than failed, and because neither a side nor a suspension is recorded, both sides
// are still open for a later frame.
TEST_F(hold_position_test, a_sidestep_over_the_frame_budget_waits_without_trying_a_side) {
  ai_query_budget* b = ai_budget(AI_BUDGET_COMBAT);
  b->used = b->budget;
  ai_action* sidestep = row("sidestep_action");
  ASSERT_EQ(sidestep->enter(soldier_, nullptr), AI_STATUS_RUNNING);
  EXPECT_FALSE(soldier_->ai_info->combat.sidestep & SIDESTEP_OTHER_TRIED) << "no side was searched";
  EXPECT_FALSE(ai_planner_action_suspended(&soldier_->ai_info->planner, sidestep));
}

// enter answers done and the holding itself happens in update, which checks the contact's age on
// each call. Once that age passes the short window, update fails and the cost turns to -1, so the
// planner cannot choose the action again for this target.
TEST_F(hold_position_test, hold_position_fails_once_the_target_is_no_longer_recently_seen) {
  know(soldier_, target_, AI_AW_ENEMY_LOCATION);
  know(soldier_, target_, AI_AW_LAST_CONTACT);
  ai_goal_context goal = ai_goal_context_init(nullptr);
  goal.target = target_;
  ai_action* hold = row("hold_position_action");
  EXPECT_EQ(hold->base_cost(soldier_, goal), HOLD_POSITION_COST);
  ASSERT_EQ(hold->enter(soldier_, nullptr), AI_STATUS_DONE);
  EXPECT_EQ(hold->update(soldier_), AI_STATUS_RUNNING);
  awareness_testing::advance_ms(HOLD_SHORT_WINDOW_MS + 100);
  EXPECT_EQ(hold->update(soldier_), AI_STATUS_FAILED);
  EXPECT_EQ(hold->base_cost(soldier_, goal), -1);
  soldier_->team = 3;
  EXPECT_EQ(hold->base_cost(soldier_, goal), -1) << "never for team 3";
}

}  // namespace
}  // namespace hold_position_cases
