// Finding cells for points: the box on the terrain height, hints and their 10-unit walk, border
// points out of blocked cells, ties, border edges, handle upkeep.
#include "ai/navigation/nav_point_queries.h"

#include <gtest/gtest.h>

#include "ai/navigation/nav_cell_geometry.h"
#include "ai/navigation/nav_level_queries.h"
#include "base/clock.h"
#include "physics/queries.h"
#include "tests/ai/nav_fixture.h"

namespace {

class nav_point_query_test : public ::testing::Test {
 protected:
  void TearDown() override { nav_zones_clear(); }
};

TEST_F(nav_point_query_test, the_nearest_cell_is_searched_about_the_terrain_height_not_the_point) {
  {
    nav_test_zone ground(nav_grid{0, 0, 4, 4, 1, 0});
    nav_handle h = NAV_HANDLE_NONE;
    vector3 out;
    // 8 m above the cells: the box stands on the ground below.
    nav_cell* c = nav_find_nearest_cell({1.3f, 8.0f, 2.2f}, NAV_MESH_FOOT, &h, false, NAV_AVOID_BLOCKED, &out);
    ASSERT_NE(c, nullptr);
    EXPECT_TRUE(nav_cell_contains_point(c, {1.3f, 0, 2.2f}));
    EXPECT_EQ(h, nav_cell_to_handle(c));
    // Off the mesh: null unless outside is allowed; the out point is the point moved into the winner.
    EXPECT_EQ(nav_find_nearest_cell({4.3f, 0, 2.2f}, NAV_MESH_FOOT, &h, false, NAV_AVOID_BLOCKED, &out), nullptr);
    EXPECT_EQ(h, NAV_HANDLE_NONE);
    EXPECT_LT(out.x, 4.0f);
    EXPECT_NE(nav_find_nearest_cell({4.3f, 0, 2.2f}, NAV_MESH_FOOT, &h, true, NAV_AVOID_BLOCKED, &out), nullptr);
    // The vehicle mesh's box is wider.
    EXPECT_NE(nav_find_nearest_cell({6.5f, 0, 2.2f}, NAV_MESH_VEHICLE, &h, true, NAV_AVOID_BLOCKED, &out), nullptr);
    EXPECT_EQ(nav_find_nearest_cell({6.5f, 0, 2.2f}, NAV_MESH_FOOT, &h, true, NAV_AVOID_BLOCKED, &out), nullptr);
  }
  // Cells 12 m up, with the ground (no terrain: height 0) far below: out of the box.
  nav_test_zone roof(nav_grid{0, 0, 4, 4, 1, 12});
  EXPECT_EQ(nav_find_nearest_cell({1.3f, 12.0f, 2.2f}, NAV_MESH_FOOT, nullptr, true, NAV_AVOID_BLOCKED, nullptr),
            nullptr);
}

TEST_F(nav_point_query_test, of_equal_candidates_the_first_of_the_query_wins_and_the_fans_prefer_the_nearer_centroid) {
  // Two zones with the same cells: the query lists the first loaded zone's cells first.
  nav_test_zone first(nav_mesh_desc(nav_grid_mesh({0, 0, 2, 2, 1, 0})), 0x01ff0001, 1);
  nav_test_zone second(nav_mesh_desc(nav_grid_mesh({0, 0, 2, 2, 1, 0})), 0x02ff0002, 2);
  for (const vector3& p : {vector3{0.7f, 0, 0.2f}, vector3{1, 0, 1}, vector3{2.3f, 0, 0.5f}}) {
    nav_cell* c = nav_find_nearest_cell(p, NAV_MESH_FOOT, nullptr, true, NAV_AVOID_BLOCKED, nullptr);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(nav_cell_mesh(c, nullptr), &first.foot());
  }
  // Two cells holding a point of their shared edge x = 1: the one whose centroid is nearer wins.
  const vector3 p{1, 0, 0.3f};
  nav_cell* near_cell = first.cell_at(0.7f, 0.2f);  // centroid (2/3, 1/3)
  nav_cell* far_cell = first.cell_at(1.2f, 0.5f);   // centroid (4/3, 2/3)
  ASSERT_TRUE(near_cell && far_cell);
  ASSERT_TRUE(nav_cell_contains_point(near_cell, p) && nav_cell_contains_point(far_cell, p));
  nav_cell* best = far_cell;
  float best_distance = 0.0f;
  nav_cell_prefer_closer(&best, &best_distance, near_cell, p);
  EXPECT_EQ(best, near_cell);
  nav_cell_prefer_closer(&best, &best_distance, far_cell, p);
  EXPECT_EQ(best, near_cell);
}

TEST_F(nav_point_query_test, a_hint_walks_up_to_ten_units_and_falls_back_beyond) {
  nav_test_zone z(nav_grid{0, 0, 20, 1, 1, 0});
  nav_cell* hint = z.cell_at(0.7f, 0.2f);
  ASSERT_NE(hint, nullptr);
  // The hint's farthest edge lies at x = 1.
  struct row {
    float x;
    bool no_fallback;
    bool found;
  };
  for (const row& r : {row{10.9f, true, true}, row{11.1f, true, false}, row{11.1f, false, true}}) {
    SCOPED_TRACE(r.x);
    const vector3 p{r.x, 0, 0.3f};
    nav_handle h = NAV_HANDLE_NONE;
    vector3 out;
    nav_cell* c = nav_find_cell_from_hint(p, &out, hint, NAV_MESH_FOOT, &h, r.no_fallback, false, NAV_AVOID_BLOCKED);
    EXPECT_EQ(c != nullptr, r.found);
    if (!c) continue;
    EXPECT_TRUE(nav_cell_contains_point(c, p));
    EXPECT_EQ(h, nav_cell_to_handle(c));
  }
}

TEST_F(nav_point_query_test, border_points_leave_a_blocked_cell_into_its_walkable_neighbour_and_walks_stop_before_it) {
  nav_mesh_desc m = nav_grid_mesh({0, 0, 3, 1, 1, 0});
  m.flags.assign(m.triangles.size(), 0);
  m.flags[2] = m.flags[3] = NAV_CELL_BLOCKED;  // the middle square
  nav_test_zone z(m);
  const vector3 p{1.5f, 0, 0.45f};
  nav_cell* start = z.cell_at(1.5f, 0.45f);
  ASSERT_TRUE(start && (start->flags & NAV_CELL_BLOCKED));
  vector3 out;
  nav_cell* cell = nullptr;
  ASSERT_TRUE(nav_find_nearest_border_point(p, NAV_MESH_FOOT, &out, &cell));
  ASSERT_NE(cell, nullptr);
  EXPECT_FALSE(cell->flags & NAV_CELL_BLOCKED);
  EXPECT_TRUE(nav_cell_contains_point(cell, out));
  EXPECT_LT(vector3_distance_xz(out, p), 0.6f);
  // The walk toward a point behind the blocked square stops at the last walkable cell.
  nav_cell* last = nullptr;
  EXPECT_FALSE(nav_cell_walk_to_point(z.cell_at(0.7f, 0.2f), {2.5f, 0, 0.5f}, NAV_AVOID_BLOCKED, &last));
  ASSERT_NE(last, nullptr);
  EXPECT_FALSE(last->flags & NAV_CELL_BLOCKED);
  EXPECT_TRUE(nav_cell_walk_to_point(z.cell_at(0.7f, 0.2f), {2.5f, 0, 0.5f}, NAV_ALLOW_ALL, &last));
  EXPECT_TRUE(nav_cell_contains_point(last, {2.5f, 0, 0.5f}));
}

TEST_F(nav_point_query_test, border_edges_face_the_point_and_stop_at_sixteen) {
  nav_test_zone z(nav_grid{0, 0, 5, 5, 1, 0});
  nav_wall_edge edges[NAV_BORDER_EDGES_MAX];
  // From the middle with a reach over the whole mesh: 20 rim edges, 16 reported.
  EXPECT_EQ(nav_collect_border_edges({2.5f, 0, 2.5f}, z.cell_at(2.7f, 2.6f), 20.0f, edges), NAV_BORDER_EDGES_MAX);
  // Just outside the rim at x = 0: the rim there faces away from the point.
  const vector3 outside{-0.05f, 0, 2.5f};
  const int n = nav_collect_border_edges(outside, z.cell_at(0.2f, 2.6f), 3.0f, edges);
  EXPECT_GT(n, 0);
  for (int i = 0; i < n; ++i) {
    const nav_wall_edge& e = edges[i];
    EXPECT_FALSE(e.start_x == 0.0f && e.end_x == 0.0f) << "an edge facing away was reported";
    EXPECT_GE(e.normal_x * (outside.x - e.start_x) + e.normal_z * (outside.z - e.start_z), 0.0f);
    EXPECT_NEAR(e.normal_x * e.normal_x + e.normal_z * e.normal_z, 1.0f, 1e-5f);
  }
}

TEST_F(nav_point_query_test, a_cached_handle_follows_its_point_and_a_lost_one_retries_after_a_while) {
  nav_test_zone z(nav_grid{0, 0, 4, 4, 1, 0});
  nav_handle h = nav_cell_to_handle(z.cell_at(1.3f, 1.2f));
  timestamp retry;
  nav_cell_handle_refresh({1.2f, 0, 1.7f}, &h, NAV_MESH_FOOT, &retry);  // a neighbour about a shared vertex
  EXPECT_TRUE(nav_cell_contains_point(nav_cell_from_handle(h), {1.2f, 0, 1.7f}));
  EXPECT_FALSE(timestamp_valid(retry));
  // No cell: looked up, then not again until the retry time has come.
  h = NAV_HANDLE_NONE;
  nav_cell_handle_refresh({2.5f, 0, 2.5f}, &h, NAV_MESH_FOOT, &retry);
  EXPECT_NE(h, NAV_HANDLE_NONE);
  EXPECT_TRUE(timestamp_valid(retry));
  const int32_t left = timestamp_time_left(retry);
  EXPECT_GE(left, NAV_HANDLE_RETRY_MIN_MS);
  EXPECT_LE(left, NAV_HANDLE_RETRY_MAX_MS);
  h = NAV_HANDLE_NONE;
  nav_cell_handle_refresh({2.5f, 0, 2.5f}, &h, NAV_MESH_FOOT, &retry);
  EXPECT_EQ(h, NAV_HANDLE_NONE);
}

TEST_F(nav_point_query_test, the_level_closest_point_lands_on_the_foot_mesh_within_the_radius) {
  nav_test_zone ground(nav_grid{0, 0, 4, 4, 1, 0});
  vector3 at;
  int64_t cell = -1;
  // 1.5 m off the mesh's edge: found with a radius of 2, moved onto the edge, its cell named.
  ASSERT_TRUE(nav_level_closest_point({5.5f, 0, 2.2f}, 2.0f, &at, &cell));
  EXPECT_NEAR(at.x, 4.0f, 0.01f);
  EXPECT_NEAR(at.z, 2.2f, 0.01f);
  const nav_cell* c = nav_cell_from_handle(static_cast<nav_handle>(cell));
  ASSERT_NE(c, nullptr);
  EXPECT_TRUE(nav_cell_contains_point(c, at));
  // No cell within the box of a radius of 1: none.
  EXPECT_FALSE(nav_level_closest_point({8.0f, 0, 2.2f}, 1.0f, &at, &cell));
}

// The box search weighs every cell in the box, not only the first the query lists: on a fine grid
// of 800 cells, the cell nearest to a centre in the far corner lies well past the first hundred.
TEST_F(nav_point_query_test, the_box_search_finds_the_nearest_cell_among_all_in_a_large_box) {
  nav_test_zone z(nav_grid{0, 0, 20, 20, 1, 0});
  const vector3 centre{18.3f, 0, 18.6f};
  vector3 out;
  nav_cell* cell = nullptr;
  ASSERT_TRUE(nav_find_cell_in_box(centre, NAV_MESH_FOOT, {25, 2, 25}, &out, &cell));
  ASSERT_NE(cell, nullptr);
  EXPECT_LT(vector3_distance(out, centre), 0.75f) << out.x << " " << out.z;
  EXPECT_TRUE(nav_cell_contains_point(cell, out));
  // No cell in a box beside the grid.
  EXPECT_FALSE(nav_find_cell_in_box({40, 0, 40}, NAV_MESH_FOOT, {5, 2, 5}, &out, &cell));
}

}  // namespace
