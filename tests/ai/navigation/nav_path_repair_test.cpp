// Rerouting paths around detour groups on a flat mesh (0..40 by 0..20, 2 m squares) with a parked
// truck's group across the path at z = 10: the shorter or longer side, the look-ahead, one edge in
// and out, a goal inside, a start inside, the avoided list when no side can be walked, one group
// per call, and a repair that runs out of waypoint records.

#include "ai/navigation/nav_path_repair.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "ai/nav_services.h"
#include "ai/navigation/nav_blocked_links.h"
#include "ai/navigation/nav_detour_footprints.h"
#include "ai/navigation/nav_detour_groups.h"
#include "ai/navigation/nav_detour_queries.h"
#include "ai/navigation/nav_point_queries.h"
#include "ai/navigation/nav_waypoints.h"
#include "base/message.h"
#include "base/random.h"
#include "characters/human_avoid_state.h"
#include "physics/physics_world.h"
#include "tests/ai/detour_square.h"
#include "tests/ai/nav_fixture.h"

namespace {

struct path_repair_test : ::testing::Test {
  static void SetUpTestSuite() { ASSERT_NE(physics_world_init(), nullptr) << thread_scratch_text(); }
  void SetUp() override {
    random_seed(13);
    nav_waypoints_reset();
    nav_detour_footprints_reset();
    nav_detour_groups_reset();
    zone = std::make_unique<nav_test_zone>(nav_grid{0.0f, 0.0f, 40.0f, 20.0f, 2.0f, 0.0f});
  }
  void TearDown() override {
    nav_path_clear(&ring);
    nav_path_clear(&spare);
    zone.reset();
    nav_detour_groups_reset();
    nav_detour_footprints_reset();
  }

  // A grouped box footprint from (x0, z0) to (x1, z1) with its cells blocked.
  nav_detour_group* truck(float x0, float z0, float x1, float z1) {
    nav_test_square_detour(x0, z0, x1, z1, 0.0f, 2.0f);
    bool formed = false;
    nav_detour_group* g = nav_detour_cluster(nullptr, &formed);
    EXPECT_NE(g, nullptr);
    if (g) nav_detour_group_block_cells(g);
    return g;
  }

  static nav_handle cell(float x, float z) {
    nav_handle h = NAV_HANDLE_NONE;
    vector3 moved;
    nav_find_cell_from_hint_handle({x, 0.0f, z}, &moved, NAV_HANDLE_NONE, NAV_MESH_FOOT, &h, false, false,
                                   NAV_ALLOW_ALL);
    return h;
  }

  // The path through the points (x, z), each in its cell.
  void path(std::initializer_list<std::pair<float, float>> points) {
    for (auto [x, z] : points) {
      nav_path_point* w = nav_path_point_alloc({x, 0.0f, z}, cell(x, z), OBJECT_HANDLE_NONE);
      ASSERT_NE(w, nullptr);
      w->next = w->previous = nullptr;
      nav_path_append(&ring, w);
    }
  }

  std::vector<nav_path_point> points() const {
    std::vector<nav_path_point> out;
    if (!ring) return out;
    const nav_path_point* w = ring;
    do {
      out.push_back(*w);
      w = w->next;
    } while (w != ring);
    return out;
  }
  static int tagged(const std::vector<nav_path_point>& pts, const nav_detour_group* g) {
    int n = 0;
    for (const nav_path_point& p : pts) n += p.detour_group == static_cast<int32_t>(g->handle);
    return n;
  }

  // The repair over the human's record, copied to navigation's and back as the path services do.
  bool repair(uint32_t flags = 0) {
    nav_avoided_groups groups = nav_avoided_groups_of(state);
    const bool replanned = nav_path_detour_repair_ring(&ring, &groups, nullptr, flags, NAV_REPAIR_LOOK_AHEAD);
    nav_avoided_groups_store(groups, &state);
    return replanned;
  }

  std::unique_ptr<nav_test_zone> zone;
  nav_path_point* ring = nullptr;
  nav_path_point* spare = nullptr;
  human_avoid_state state;
};

TEST_F(path_repair_test, a_truck_within_the_look_ahead_is_passed_on_the_shorter_or_the_longer_side) {
  // The truck 10 ahead reaches 2 below the path and 4 above it; waypoints every 8 m.
  const struct {
    float head_x;
    uint32_t flags;
    bool lower_side;
  } rows[] = {
      {2.0f, 0, true},                        // the shorter side
      {2.0f, NAV_REPAIR_LONGER_SIDE, false},  // the longer side when asked
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.head_x);
    nav_path_clear(&ring);
    zone.reset();  // the cells forget their links with the mesh
    nav_detour_groups_reset();
    nav_detour_footprints_reset();
    zone = std::make_unique<nav_test_zone>(nav_grid{0.0f, 0.0f, 40.0f, 20.0f, 2.0f, 0.0f});
    nav_detour_group* g = truck(12.0f, 8.0f, 16.0f, 14.0f);
    ASSERT_NE(g, nullptr);
    const float x = row.head_x;
    path({{x, 10.0f}, {x + 8.0f, 10.0f}, {x + 16.0f, 10.0f}, {x + 24.0f, 10.0f}});
    EXPECT_FALSE(repair(row.flags));
    const std::vector<nav_path_point> pts = points();
    ASSERT_GE(tagged(pts, g), 4);  // P, two corners, X
    for (const nav_path_point& p : pts) {
      if (p.detour_group != static_cast<int32_t>(g->handle)) continue;
      EXPECT_GE(p.position.x, 11.9f);
      EXPECT_LE(p.position.x, 16.1f);
      if (std::fabs(p.position.z - 10.0f) < 0.5f) continue;  // P and X on the end edges
      if (row.lower_side)
        EXPECT_NEAR(p.position.z, 8.0f, 0.1f);
      else
        EXPECT_NEAR(p.position.z, 14.0f, 0.1f);
    }
    // The path still ends at its goal.
    EXPECT_NEAR(pts.back().position.x, x + 24.0f, 1e-4f);
  }
}

TEST_F(path_repair_test, the_truck_is_rerouted_once_the_human_comes_within_the_look_ahead) {
  nav_detour_group* g = truck(20.0f, 8.0f, 24.0f, 14.0f);
  ASSERT_NE(g, nullptr);
  path({{1.0f, 10.0f}, {9.0f, 10.0f}, {17.0f, 10.0f}, {25.0f, 10.0f}, {33.0f, 10.0f}});
  repair();
  EXPECT_EQ(tagged(points(), g), 0);
  // Walked on: the head now stands at 9.
  nav_path_point_free(ring, &ring);
  ring->position = {9.0f, 0.0f, 10.0f};
  repair();
  EXPECT_GE(tagged(points(), g), 4);
}

TEST_F(path_repair_test, entry_and_exit_on_one_edge_with_the_walk_open_insert_only_the_two_points) {
  nav_detour_group* g = truck(18.0f, 4.0f, 22.0f, 16.0f);
  ASSERT_NE(g, nullptr);
  // In through the edge x = 18 and out through it again.
  path({{10.0f, 10.0f}, {19.0f, 10.0f}, {10.0f, 12.0f}, {4.0f, 12.0f}});
  repair();
  const std::vector<nav_path_point> pts = points();
  ASSERT_EQ(pts.size(), 5u);
  EXPECT_EQ(tagged(pts, g), 2);
  EXPECT_NEAR(pts[1].position.x, 18.0f, 0.05f);
  EXPECT_NEAR(pts[2].position.x, 18.0f, 0.05f);
  EXPECT_NEAR(pts[3].position.x, 10.0f, 1e-4f);
}

TEST_F(path_repair_test, a_goal_inside_a_group_ends_the_path_at_the_outline_point_nearest_it) {
  nav_detour_group* g = truck(16.0f, 6.0f, 24.0f, 14.0f);
  ASSERT_NE(g, nullptr);
  path({{6.0f, 10.0f}, {12.0f, 10.0f}, {22.0f, 13.0f}});
  repair();
  const std::vector<nav_path_point> pts = points();
  ASSERT_GE(pts.size(), 4u);
  // The goal stays last and carries the group; before it the outline point nearest it (z = 14).
  EXPECT_NEAR(pts.back().position.x, 22.0f, 1e-4f);
  EXPECT_EQ(pts.back().detour_group, static_cast<int32_t>(g->handle));
  const nav_path_point& n = pts[pts.size() - 2];
  EXPECT_TRUE(n.flags & NAV_POINT_DETOUR_MARK);
  EXPECT_NEAR(n.position.x, 22.0f, 0.1f);
  EXPECT_NEAR(n.position.z, 14.0f, 0.1f);
}

TEST_F(path_repair_test, a_human_inside_a_group_first_walks_out_to_the_nearest_outline_point) {
  nav_detour_group* g = truck(18.0f, 6.0f, 24.0f, 14.0f);
  ASSERT_NE(g, nullptr);
  path({{19.0f, 10.0f}, {30.0f, 10.0f}, {36.0f, 10.0f}});
  repair();
  const std::vector<nav_path_point> pts = points();
  ASSERT_GE(pts.size(), 4u);
  EXPECT_TRUE(pts[1].flags & NAV_POINT_DETOUR_MARK);
  EXPECT_NEAR(pts[1].position.x, 18.0f, 0.1f);
  EXPECT_NEAR(pts[1].position.z, 10.0f, 0.1f);
  EXPECT_NEAR(pts.back().position.x, 36.0f, 1e-4f);
}

TEST_F(path_repair_test, with_four_groups_avoided_a_fifth_without_a_walkable_side_cuts_the_path) {
  // The fifth truck spans the whole street: its corners lie off the mesh.
  for (int k = 0; k < 4; ++k) {
    nav_detour_group* other = truck(30.0f + 2.0f * k, 1.0f, 31.0f + 2.0f * k, 2.0f);
    ASSERT_NE(other, nullptr);
    state.avoided_groups[state.avoided_count++] = other->handle;
  }
  nav_detour_group* g = truck(14.0f, -1.0f, 18.0f, 21.0f);
  ASSERT_NE(g, nullptr);
  path({{6.0f, 10.0f}, {12.0f, 10.0f}, {24.0f, 10.0f}});
  EXPECT_FALSE(repair());
  const std::vector<nav_path_point> pts = points();
  ASSERT_EQ(pts.size(), 2u);  // cut after the current waypoint
  EXPECT_NEAR(pts[1].position.x, 12.0f, 1e-4f);
  EXPECT_TRUE(state.behaviour_flags & HUMAN_BEHAVIOUR_PATH_CHANGED);
  EXPECT_EQ(state.avoided_count, 4);
}

TEST_F(path_repair_test, two_groups_ahead_take_two_calls) {
  nav_detour_group* first = truck(8.0f, 8.0f, 10.0f, 12.0f);
  nav_detour_group* second = truck(14.0f, 8.0f, 16.0f, 12.0f);
  ASSERT_TRUE(first && second);
  path({{4.0f, 10.0f}, {20.0f, 10.0f}, {26.0f, 10.0f}});
  repair();
  std::vector<nav_path_point> pts = points();
  EXPECT_GE(tagged(pts, first), 4);
  EXPECT_EQ(tagged(pts, second), 0);
  // Walked past the first detour: the next call takes the second group.
  while (ring->next->detour_group == static_cast<int32_t>(first->handle)) {
    ring->position = ring->next->position;
    ring->cell = ring->next->cell;
    nav_path_point_free(ring->next, &ring);
  }
  repair();
  pts = points();
  EXPECT_GE(tagged(pts, second), 4);
}

TEST_F(path_repair_test, a_repair_that_runs_out_of_waypoint_records_leaves_the_path_as_it_was) {
  nav_detour_group* g = truck(12.0f, 8.0f, 16.0f, 14.0f);
  ASSERT_NE(g, nullptr);
  path({{2.0f, 10.0f}, {10.0f, 10.0f}, {18.0f, 10.0f}, {26.0f, 10.0f}});
  const std::vector<nav_path_point> before = points();
  // Two records left: the detour needs four.
  while (nav_waypoints_free_count() > 2) {
    nav_path_point* w = nav_path_point_alloc_blank();
    w->next = w->previous = nullptr;
    nav_path_append(&spare, w);
  }
  EXPECT_FALSE(repair());
  const std::vector<nav_path_point> after = points();
  ASSERT_EQ(after.size(), before.size());
  for (size_t i = 0; i < before.size(); ++i) {
    EXPECT_EQ(after[i].position.x, before[i].position.x);
    EXPECT_EQ(after[i].detour_group, -1);
  }
  EXPECT_EQ(nav_waypoints_free_count(), 2);
}

}  // namespace
