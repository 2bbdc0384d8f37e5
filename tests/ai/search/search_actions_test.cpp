// The search goals and actions: who rates the search and accompanying it, the enemy seen again,
// the two location steps' costs with and without a spot, the look round at a spot before it
// counts, the building round nearest navpoint first, the building walk giving up after six
// failed moves, the waiting searcher and its partner's head, and the watch from a building.
#include "ai/search/search_actions.h"

#include <gtest/gtest.h>

#include <cmath>

#include "ai/follow_groups.h"
#include "ai/goals/goal_rules.h"
#include "ai/navigation/ai_queue.h"
#include "ai/navigation/nav_point_queries.h"
#include "ai/perception/look_state.h"
#include "ai/planner/goal_table.h"
#include "ai/planner/movement_requests.h"
#include "characters/human_look.h"
#include "characters/human_voice.h"
#include "characters/teams.h"
#include "tests/ai/search/search_scene.h"

namespace search_actions_cases {
namespace {

using awareness_testing::advance_ms;
using search_testing::search_scene;

class search_actions_test : public search_scene {
 protected:
  void SetUp() override {
    search_scene::SetUp();
    // Path grants left queued by an earlier test's characters would be this test's first frames'.
    ai_queue_clear(ai_path_request_queue());
    ASSERT_TRUE(ai_goal_table_build()) << thread_scratch_text();
    ASSERT_TRUE(search_goals_install());
    start_planner();
  }
  void TearDown() override {
    ai_goal_hooks_clear();
    ai_goal_table_release();
    search_scene::TearDown();
  }
  static ai_goal* goal(const char* class_name) { return const_cast<ai_goal*>(ai_goal_of_class(class_name)); }
  static ai_action* act(const char* class_name) { return const_cast<ai_action*>(action_named(class_name)); }
  static int rate(const char* class_name, npc* n) { return goal(class_name)->evaluate(n, ai_world_state{}); }
  // The searcher joined and its participant id in the npc and the goal context.
  ai_goal_context joined(npc* n) {
    ai_goal_context c = ai_goal_context_init(goal("search_goal"));
    c.goal_data = search_join(n, target_);
    n->ai_info->search.participant_id = c.goal_data;
    return c;
  }
};

TEST(search_lines, the_search_order_line_is_line_87) {
  EXPECT_STREQ(voice_line_name(SEARCH_ORDER_LINE), "com_src_ord_search");
}

// A civilian or a vururedo never rates the search; a civilian may accompany a searcher, a vururedo
// may not.
TEST_F(search_actions_test, who_rates_the_search_and_who_may_accompany_it) {
  struct row {
    int team;
    int search, accompany;
  };
  const row rows[] = {{TEAM_VIZ, SEARCH_GOAL_PRIORITY, ACCOMPANY_SEARCH_PRIORITY},
                      {TEAM_CIVILIAN, -1, ACCOMPANY_SEARCH_PRIORITY},
                      {TEAM_VURUREDO, -1, -1}};
  float x = -10.0f;
  for (const row& r : rows) {
    npc* partner = searcher({x, 0.0f, 0.0f});
    npc* n = searcher({x + 2.0f, 0.0f, 0.0f});
    ASSERT_TRUE(partner && n);
    partner->team = n->team = r.team;
    ASSERT_NE(joined(partner).goal_data, -1) << r.team;
    EXPECT_EQ(rate("search_goal", n), r.search) << r.team;
    EXPECT_EQ(rate("accompany_search_goal", n), r.accompany) << r.team;
    x += 20.0f;
  }
}

TEST_F(search_actions_test, an_enemy_back_in_sight_is_not_searched_for) {
  npc* n = searcher({-2.0f, 0.0f, 0.0f});
  n->status.target = target_->handle;
  EXPECT_EQ(rate("search_goal", n), SEARCH_GOAL_PRIORITY);
  know(n, target_, AI_AW_FIRST_CONTACT);
  EXPECT_EQ(rate("search_goal", n), -1);
}

TEST_F(search_actions_test, a_stored_spot_turns_the_location_steps_around) {
  npc* n = searcher({-2.0f, 0.0f, 0.0f});
  const ai_goal_context c = joined(n);
  ASSERT_NE(c.goal_data, -1);
  ai_action* get = act("search_get_external_location");
  ai_action* area = act("search_external_area_action");
  EXPECT_EQ(get->base_cost(n, c), SEARCH_GET_LOCATION_COST);
  EXPECT_EQ(area->base_cost(n, c), -1);
  nav_cell* cell = nav_find_nearest_cell(n->position, NAV_MESH_FOOT, nullptr, false, NAV_AVOID_BLOCKED, nullptr);
  ASSERT_TRUE(search_set_spot(c.goal_data, n->position, n->position, cell, nullptr));
  EXPECT_EQ(get->base_cost(n, c), -1);
  EXPECT_EQ(area->base_cost(n, c), SEARCH_AREA_COST);
}

TEST_F(search_actions_test, the_location_search_plans_walks_to_its_spot_and_lays_it_on_the_trail) {
  npc* n = searcher({-2.0f, 0.0f, 0.0f});
  n->status.target = target_->handle;
  ASSERT_NE(arm(n, "rifle"), nullptr);
  ASSERT_TRUE(plan(n, goal("search_goal"))) << "search goal planned";
  goal("search_goal")->on_plan_found(n, ai_goal_context_init(goal("search_goal")));
  const int32_t id = search_participant_of_npc(n->handle)->id;
  n->ai_info->search.participant_id = id;
  run(n, 5);
  vector3 spot;
  ASSERT_TRUE(search_get_spot(id, &spot, nullptr, nullptr, nullptr)) << "the first step found a spot";
  EXPECT_FALSE(phases_of(n, "search get ext location").empty());
}

// The side of the searcher's look from the way he faced on arrival, in degrees (left positive).
float look_side_degrees(const npc* n, const vector3& base) {
  const vector3 d{n->look_point.x - n->position.x, 0.0f, n->look_point.z - n->position.z};
  const float cross = base.z * d.x - base.x * d.z;
  return std::atan2(cross, vector3_dot(base, d)) * 57.29578f;
}

// A searcher far from his spot walks on and counts nothing; at it he stands with his weapon raised,
// looks 70 degrees to one side and then the other and back, and only then is the spot on his trail
// and counted as a point visited.
TEST_F(search_actions_test, at_a_spot_the_searcher_looks_round_both_ways_before_it_counts) {
  npc* n = searcher({-2.0f, 0.0f, 0.0f});
  n->status.target = target_->handle;
  ASSERT_NE(arm(n, "rifle"), nullptr);
  const ai_goal_context c = joined(n);
  ASSERT_NE(c.goal_data, -1);
  ai_awareness_set_target(aw(n), target_->handle, AI_AW_ENEMY_EXISTS, AI_LOOK_SWEEP_45, AI_AIM_WEAPON, -1);
  nav_cell* cell = nav_find_nearest_cell(n->position, NAV_MESH_FOOT, nullptr, false, NAV_AVOID_BLOCKED, nullptr);
  ai_action* area = act("search_external_area_action");
  const int visits = search_stats_get().points_visited;

  const vector3 far = n->position + vector3{0.0f, 0.0f, 10.0f};
  ASSERT_TRUE(search_set_spot(c.goal_data, far, far, cell, nullptr));
  ASSERT_EQ(area->enter(n, nullptr), AI_STATUS_DONE);
  area->update(n);
  EXPECT_EQ(n->ai_info->search.look_phase, 0) << "10 m off he walks on";
  EXPECT_EQ(search_stats_get().points_visited, visits);

  const vector3 spot = n->position + vector3{0.5f, 0.0f, 0.0f};
  ASSERT_TRUE(search_set_spot(c.goal_data, spot, spot, cell, nullptr));
  ASSERT_EQ(area->enter(n, nullptr), AI_STATUS_DONE);
  ASSERT_EQ(area->update(n), AI_STATUS_RUNNING);
  const vector3 base = n->ai_info->search.look_base;
  EXPECT_NE(n->human_flags[1] & HUMAN_F1_AIMING, 0u) << "weapon raised";
  EXPECT_NEAR(look_side_degrees(n, base), 70.0f, 1.0f);
  advance_ms(1500);
  ASSERT_EQ(area->update(n), AI_STATUS_RUNNING);
  EXPECT_NEAR(look_side_degrees(n, base), -70.0f, 1.0f);
  EXPECT_EQ(search_stats_get().points_visited, visits) << "not before he has looked round";
  advance_ms(1500);
  ASSERT_EQ(area->update(n), AI_STATUS_RUNNING);
  EXPECT_NEAR(look_side_degrees(n, base), 0.0f, 1.0f);
  advance_ms(800);
  EXPECT_EQ(area->update(n), AI_STATUS_DONE);
  EXPECT_EQ(search_stats_get().points_visited, visits + 1);
  EXPECT_FALSE(search_get_spot(c.goal_data, nullptr, nullptr, nullptr, nullptr)) << "the spot is on his trail";
  EXPECT_EQ(n->ai_info->search.look_phase, 0);
}

TEST_F(search_actions_test, the_building_search_gives_up_on_a_navpoint_after_6_failed_moves) {
  // The house stands off the walkable square: no move reaches its navpoints.
  ASSERT_NE(house({68.0f, 0.0f, 0.0f}, 2), nullptr);
  npc* first = searcher({55.0f, 0.0f, 0.0f}, {66.0f, 0.0f, 0.0f});
  ASSERT_NE(joined(first).goal_data, -1);
  npc* n = searcher({56.0f, 0.0f, 0.0f}, {66.0f, 0.0f, 0.0f});
  const ai_goal_context c = joined(n);
  const search_point* p = search_participant_point(c.goal_data);
  ASSERT_TRUE(p && p->kind == SEARCH_POINT_BUILDING);
  ai_action* walk = act("search_building_action");
  ai_step_context step;
  ai_world_state needed;
  ASSERT_EQ(walk->plan_cost(step, needed, n, c, nullptr), SEARCH_BUILDING_COST);
  walk->on_plan_adopted(n, step);
  ASSERT_EQ(walk->enter(n, nullptr), AI_STATUS_DONE);
  for (int i = 1; i < SEARCH_BUILDING_RETRIES; ++i) {
    EXPECT_EQ(walk->update(n), AI_STATUS_RUNNING) << i;
    advance_ms(AI_MOVE_RETRY_MAX_MS + 10);  // past the failed request's retry wait
    ai_queue_age(ai_path_request_queue());  // a new frame's path grants
  }
  EXPECT_EQ(n->ai_info->search.retries, SEARCH_BUILDING_RETRIES - 1);
  EXPECT_EQ(walk->update(n), AI_STATUS_FAILED);
  EXPECT_EQ(search_point_from_id(p->id)->state, SEARCH_POINT_SEARCHED) << "a failed walk counts as searched";
}

// In a building the searcher walks to the nearest path navpoint he has not looked round at, looks
// round there and goes on to the next nearest; once he has seen each the building is finished.
TEST_F(search_actions_test, the_building_search_looks_round_at_each_navpoint_nearest_first_then_finishes) {
  ASSERT_NE(house({10.0f, 0.0f, 0.0f}, 3), nullptr);  // path navpoints 10, 11 and 12 m east
  npc* first = searcher({6.0f, 0.0f, 0.0f}, {8.0f, 0.0f, 0.0f});
  ASSERT_NE(joined(first).goal_data, -1);
  npc* n = searcher({13.5f, 0.0f, 1.0f}, {8.0f, 0.0f, 0.0f});
  const ai_goal_context c = joined(n);
  const search_point* point = search_participant_point(c.goal_data);
  ASSERT_TRUE(point && point->kind == SEARCH_POINT_BUILDING);
  const int32_t point_id = point->id;
  ai_action* walk = act("search_building_action");
  ai_step_context step;
  ai_world_state needed;
  ASSERT_EQ(walk->enter(n, nullptr), AI_STATUS_DONE);
  const int visits = search_stats_get().points_visited;
  int status = AI_STATUS_RUNNING;
  for (const float east : {12.0f, 11.0f, 10.0f}) {
    // The step as each plan makes it (the house's mover keeps the path there from being found).
    ASSERT_EQ(walk->plan_cost(step, needed, n, c, nullptr), SEARCH_BUILDING_COST) << east;
    walk->on_plan_adopted(n, step);
    const navpoint* p = navpoint_from_handle(n->ai_info->search.building_navpoint);
    ASSERT_NE(p, nullptr) << east;
    EXPECT_NEAR(p->position.x, origin_.x + east, 0.01f) << "the nearest one not yet seen";
    n->set_transform(p->position, n->orientation, false);  // he is there
    EXPECT_EQ(walk->update(n), AI_STATUS_RUNNING) << "he looks round";
    EXPECT_GT(n->ai_info->search.look_phase, 0);
    for (const int ms : {1500, 1500, 800}) {
      advance_ms(ms);
      status = walk->update(n);
    }
  }
  EXPECT_EQ(status, AI_STATUS_DONE) << "every navpoint seen";
  EXPECT_EQ(search_stats_get().points_visited, visits + 3);
  const search_point* after = search_point_from_id(point_id);
  ASSERT_NE(after, nullptr);
  EXPECT_EQ(after->state, SEARCH_POINT_FINISHED);
}

TEST_F(search_actions_test, a_waiting_searcher_looks_at_its_partners_head_and_ends_when_it_is_near_and_still) {
  npc* n = searcher({0.0f, 0.0f, 0.0f});
  const ai_goal_context c = joined(n);
  npc* partner = searcher({0.0f, 0.0f, -10.0f});
  ASSERT_TRUE(ai_follow_group_join(partner, n, 7)) << thread_scratch_text();
  partner->action_sub_state = 1;
  ai_action* wait = act("search_wait_for_ally_action");
  ai_step_context step;
  ai_world_state needed;
  ASSERT_EQ(wait->plan_cost(step, needed, n, c, nullptr), SEARCH_WAIT_COST);
  EXPECT_EQ(step.objects[0], partner->handle);
  wait->on_plan_adopted(n, step);
  ASSERT_EQ(wait->enter(n, nullptr), AI_STATUS_DONE);
  EXPECT_EQ(wait->update(n), AI_STATUS_RUNNING);
  advance_ms(2100);
  EXPECT_EQ(wait->update(n), AI_STATUS_RUNNING);
  EXPECT_EQ(n->look_target, partner->handle);
  EXPECT_FLOAT_EQ(n->look_point.y, SEARCH_PARTNER_HEAD) << "its partner's head height";
  partner->position = n->position + vector3{0.0f, 0.0f, -5.0f};
  EXPECT_EQ(wait->update(n), AI_STATUS_RUNNING) << "near but still moving";
  partner->action_sub_state = 0;
  EXPECT_EQ(wait->update(n), AI_STATUS_DONE);
  ai_follow_group_leave(partner);
}

// The accompanying searcher is refused by a searcher who already has a follower, unless it is that
// follower.
TEST_F(search_actions_test, a_searcher_with_a_follower_takes_no_second_companion) {
  npc* leader = searcher({0.0f, 0.0f, 0.0f});
  ASSERT_NE(joined(leader).goal_data, -1);
  npc* first = searcher({-3.0f, 0.0f, 0.0f});
  npc* second = searcher({3.0f, 0.0f, 0.0f});
  ai_action* accompany = act("accompany_search_action");
  first->ai_info->search.partner = second->ai_info->search.partner = leader->handle;
  ASSERT_EQ(accompany->enter(first, nullptr), AI_STATUS_DONE) << thread_scratch_text();
  EXPECT_EQ(ai_follow_group_leader(first), leader) << "in single file behind the searcher";
  EXPECT_EQ(accompany->enter(second, nullptr), AI_STATUS_FAILED);
  EXPECT_EQ(accompany->enter(first, accompany), AI_STATUS_DONE) << "its own follower may enter again";
  accompany->exit(first, nullptr);
  EXPECT_EQ(ai_follow_group_leader(first), nullptr) << "the exit leaves the group";
}

TEST_F(search_actions_test, the_watch_is_rated_only_within_1_m_of_its_building_off_the_ground_mesh) {
  object* building = place("zvk_mover", {0.0f, 4.0f, 10.0f});
  ASSERT_NE(building, nullptr);
  struct row {
    vector3 at;
    int rating;
    const char* why;
  };
  const row rows[] = {{{0.5f, 4.0f, 10.0f}, WATCH_AREA_PRIORITY, "on the building"},
                      {{2.0f, 4.0f, 10.0f}, -1, "2 m away"},
                      {{0.5f, 0.0f, 10.0f}, -1, "on the ground mesh"}};
  for (const row& r : rows) {
    npc* n = searcher(r.at);
    ASSERT_NE(n, nullptr);
    ai_awareness_new_entry(aw(n), building->handle, AI_AW_BUILDING, OBJECT_TYPE_MOVER, building->position, 1.0f, 0);
    EXPECT_EQ(rate("watch_area_goal", n), r.rating) << r.why;
  }
}

}  // namespace
}  // namespace search_actions_cases
