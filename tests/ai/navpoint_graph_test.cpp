// The navpoint graph A* over a small network of level navpoints: the shortest chain of links, a
// special link costing 2.5 times its length, a link blocked by a detour skipped, the override
// switch ignoring link bytes, and the best exit toward a goal.
#include <gtest/gtest.h>

#include "ai/navigation/nav_route_planning.h"
#include "ai/navigation/nav_search_scratch.h"
#include "ai/navigation/navpoint_graph.h"
#include "tests/world/level_objects/road_fixture.h"

namespace navpoint_graph_cases {
namespace {

class navpoint_graph_test : public road_world {
 protected:
  void SetUp() override {
    road_world::SetUp();
    nav_search_state_reset();
    nav_override_switch_set(false);
  }
  void TearDown() override {
    nav_override_switch_set(false);
    road_world::TearDown();
  }
  // A at 0, B at 4 and C at 8 along x; D beside them: A-B-C costs 8, A-D-C costs 10.
  void build() {
    a_ = point({0, 0, 0}, NAVPOINT_PATH);
    b_ = point({4, 0, 0}, NAVPOINT_PATH, {a_->handle});
    c_ = point({8, 0, 0}, NAVPOINT_PATH, {b_->handle});
    d_ = point({4, 0, 3}, NAVPOINT_PATH, {a_->handle, c_->handle});
    ASSERT_TRUE(a_ && b_ && c_ && d_);
  }
  int link_to(navpoint* from, navpoint* to) {
    for (int i = 0; i < from->link_count; ++i)
      if (from->links[i] == to) return i;
    return -1;
  }
  navpoint* via() {
    navpoint* route[8];
    const int n = navpoint_graph_route(a_, c_, route, 8);
    return n == 3 ? route[1] : nullptr;
  }
  navpoint *a_ = nullptr, *b_ = nullptr, *c_ = nullptr, *d_ = nullptr;
};

TEST_F(navpoint_graph_test, special_links_cost_2_5_times_and_detour_blocked_links_are_skipped) {
  build();
  EXPECT_EQ(via(), b_);
  const int ab = link_to(a_, b_);
  ASSERT_GE(ab, 0);
  a_->link_flags[ab] = 0x01;  // special: 4 x 2.5 + 4 = 14 > 10
  EXPECT_EQ(via(), d_);
  a_->link_flags[ab] = NAV_LINK_DETOUR_BLOCKED;
  EXPECT_EQ(via(), d_);
  nav_override_switch_set(true);  // link bytes ignored
  EXPECT_EQ(via(), b_);
  nav_override_switch_set(false);
  // Cut the other way as well: no route.
  a_->link_flags[link_to(a_, d_)] = NAV_LINK_DETOUR_BLOCKED;
  navpoint* route[8];
  EXPECT_EQ(navpoint_graph_route(a_, c_, route, 8), -1);
}

TEST_F(navpoint_graph_test, the_waypoint_route_ends_at_the_goal_navpoint_and_different_networks_have_none) {
  build();
  nav_waypoints_reset();
  nav_path_point* ring = navpoint_graph_search(nullptr, {-1, 0, 0}, a_, c_, c_->position);
  ASSERT_TRUE(ring);
  EXPECT_EQ(ring->previous->navpoint, c_->handle);
  EXPECT_NEAR(ring->previous->position.x, 8.0f, 1e-4f);
  nav_path_clear(&ring);
  navpoint* lone = point({20, 0, 0}, NAVPOINT_PATH);
  ASSERT_TRUE(lone);
  EXPECT_FALSE(navpoint_graph_search(nullptr, {-1, 0, 0}, a_, lone, lone->position));
  EXPECT_EQ(nav_waypoints_free_count(), NAV_PATH_POINTS_MAX);
}

TEST_F(navpoint_graph_test, the_best_exit_is_the_transition_nearest_the_goal_by_cost) {
  build();
  navpoint* near_goal = point({8, 0, 2}, NAVPOINT_TRANSITION, {c_->handle});
  navpoint* far_side = point({-2, 0, 0}, NAVPOINT_TRANSITION, {a_->handle});
  ASSERT_TRUE(near_goal && far_side);
  float cost = 0.0f;
  EXPECT_EQ(navpoint_find_exit(a_, {10, 0, 4}, &cost, false, false, OBJECT_HANDLE_NONE), near_goal);
  EXPECT_NEAR(cost, 10.0f, 1e-3f);
  EXPECT_EQ(navpoint_find_exit(a_, {-5, 0, 0}, &cost, false, false, OBJECT_HANDLE_NONE), far_side);
  EXPECT_EQ(navpoint_find_exit(a_, {10, 0, 4}, &cost, false, false, near_goal->handle), far_side);
}

}  // namespace
}  // namespace navpoint_graph_cases
