// The cell path search on small test meshes: one cell, a start placed on the border (and one
// too far), a corridor smoothed to its ends, a wall of blocked cells walked round, the budget and
// the crowd cost; then smoothing and finishing on hand-made rings; then the planner's goal placed
// on the border or refused with its reason.
#include "ai/navigation/nav_cell_search.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "ai/nav_agents.h"
#include "ai/nav_services.h"
#include "ai/navigation/nav_cell_geometry.h"
#include "ai/navigation/nav_path_smooth.h"
#include "ai/navigation/nav_route_planning.h"
#include "ai/navigation/nav_search_scratch.h"
#include "ai/navigation/nav_walks.h"
#include "ai/npc_ai_info.h"
#include "characters/npc.h"
#include "characters/path_following.h"
#include "tests/ai/nav_fixture.h"

namespace nav_cell_search_cases {
namespace {

// Each case starts with a full waypoint pool, an empty search state and no route states. The
// checks that compare nav_waypoints_free_count() with NAV_PATH_POINTS_MAX depend on this, and so
// does each case clearing its own rings.
class nav_cell_search_test : public ::testing::Test {
 protected:
  void SetUp() override {
    nav_waypoints_reset();
    nav_search_state_reset();
    nav_route_states_reset();
  }
  void TearDown() override { nav_zones_clear(); }
};

// A path is a circular list: ring is its first waypoint and ring->previous its last. The first
// node is also the stop mark, so the loop tests after the step; a null ring gives an empty list.
std::vector<vector3> points_of(const nav_path_point* ring) {
  std::vector<vector3> out;
  const nav_path_point* w = ring;
  if (!w) return out;
  do {
    out.push_back(w->position);
    w = w->next;
  } while (w != ring);
  return out;
}

// Compares x and z only. A case that cares about height has to check y itself.
void expect_near(const vector3& a, const vector3& b, float tolerance = 1e-4f) {
  EXPECT_NEAR(a.x, b.x, tolerance);
  EXPECT_NEAR(a.z, b.z, tolerance);
}

// Builds a path by hand, without search or smoothing, so a case knows exactly which waypoints go
// into the pass it tests. The waypoints come from the shared pool, and the caller gives them back
// with nav_path_clear.
nav_path_point* raw_ring(const std::vector<vector3>& points, nav_test_zone& z) {
  nav_path_point* ring = nullptr;
  for (const vector3& p : points) {
    nav_cell* c = z.cell_at(p.x, p.z);
    nav_path_append(&ring, nav_path_point_alloc(p, nav_cell_to_handle(c), OBJECT_HANDLE_NONE));
  }
  return ring;
}

// Whether every segment of the ring walks only over unblocked cells.
bool ring_clear_of_blocked(const nav_path_point* ring) {
  // The loop stops at the last waypoint, because the link from there back to the first closes the
  // list and is not a leg of the route. The ring must not be null; a single waypoint has no legs
  // and passes.
  const nav_path_point* w = ring;
  while (w->next != ring) {
    if (!nav_walk_straight_test_points(w->position, w->next->position, w->cell, w->next->cell)) return false;
    w = w->next;
  }
  return true;
}

TEST_F(nav_cell_search_test, an_edge_midpoint_is_the_mean_of_its_vertices) {
  nav_test_zone z(nav_grid{0, 0, 2, 2, 2, 1});
  vector3 m;
  ASSERT_TRUE(nav_cell_edge_midpoint(z.cell(0), 1, &m));
  vector3 a, b;
  nav_cell_edge_points(z.cell(0), 1, &a, &b);
  expect_near(m, (a + b) * 0.5f);
  // The grid lies at height 1, and expect_near leaves y out, so the height is checked here.
  EXPECT_FLOAT_EQ(m.y, 1.0f);
  // A triangle has edges 0 to 2, so 3 is the first index to be refused.
  EXPECT_FALSE(nav_cell_edge_midpoint(z.cell(0), 3, &m));
  EXPECT_FALSE(nav_cell_edge_midpoint(nullptr, 0, &m));
}

TEST_F(nav_cell_search_test, start_and_end_in_one_cell_give_the_two_points) {
  nav_test_zone z(nav_grid{0, 0, 4, 4, 2, 0});
  nav_cell_search_record r;
  // Both points lie in the square from 0 to 2 and on the same side of its diagonal x = z (0.3 <
  // 1.6 and 1.1 < 1.8), hence in one triangle. Without cell handles the search has to find the
  // cells from the positions.
  nav_path_point* ring = nav_cell_path_find_record(&r, {1.6f, 0, 0.3f}, {1.8f, 0, 1.1f}, NAV_HANDLE_NONE,
                                                   NAV_HANDLE_NONE, nav_cell_search_options{});
  ASSERT_EQ(r.status, NAV_SEARCH_FOUND);
  ASSERT_EQ(r.start_cell, r.end_cell);
  const std::vector<vector3> p = points_of(ring);
  ASSERT_EQ(p.size(), 2u);
  expect_near(p[0], {1.6f, 0, 0.3f});
  expect_near(p[1], {1.8f, 0, 1.1f});
  nav_path_clear(&ring);
  // Clearing the ring fills the pool again, so the search itself holds on to no waypoint.
  EXPECT_EQ(nav_waypoints_free_count(), NAV_PATH_POINTS_MAX);
}

TEST_F(nav_cell_search_test, a_start_within_2_of_the_mesh_is_placed_on_its_border_and_beyond_it_has_no_cell) {
  nav_test_zone z(nav_grid{0, 0, 10, 10, 2, 0});
  // The two distances lie just either side of the reach of 2. direct_status is what the same
  // search answers once allow_direct is set: it changes the outcome only for the start that has no
  // cell.
  struct {
    float outside;
    int status;
    int direct_status;
  } cases[] = {{1.9f, NAV_SEARCH_FOUND, NAV_SEARCH_FOUND}, {2.1f, NAV_SEARCH_NO_START, NAV_SEARCH_DIRECT}};
  for (const auto& c : cases) {
    nav_cell_search_record r;
    nav_cell_search_options o;
    nav_path_point* ring =
        nav_cell_path_find_record(&r, {-c.outside, 0, 5.0f}, {8.0f, 0, 5.0f}, NAV_HANDLE_NONE, NAV_HANDLE_NONE, o);
    EXPECT_EQ(r.status, c.status) << c.outside;
    if (c.status == NAV_SEARCH_FOUND) {
      ASSERT_TRUE(ring);
      EXPECT_NEAR(ring->position.x, 0.0f, 0.05f);  // on the border
      EXPECT_NEAR(ring->position.z, 5.0f, 0.05f);
    } else {
      EXPECT_FALSE(ring);
    }
    // In the 2.1 case ring is null here, so clearing has to accept an empty path.
    nav_path_clear(&ring);
    o.allow_direct = true;
    ring = nav_cell_path_find_record(&r, {-c.outside, 0, 5.0f}, {8.0f, 0, 5.0f}, NAV_HANDLE_NONE, NAV_HANDLE_NONE, o);
    EXPECT_EQ(r.status, c.direct_status) << c.outside;
    if (c.direct_status == NAV_SEARCH_DIRECT) {
      EXPECT_TRUE(r.direct);
      ASSERT_EQ(nav_path_count(ring), 2);
      // A direct path is just the two ends and its first waypoint names no cell, so code that
      // follows such a path can't count on a cell being there.
      EXPECT_EQ(ring->cell, NAV_HANDLE_NONE);
    }
    nav_path_clear(&ring);
  }
  // An end with no cell and no fallback.
  nav_cell_search_record r;
  nav_cell_search(&r, {5, 0, 5}, {30, 0, 5}, NAV_HANDLE_NONE, NAV_HANDLE_NONE, nav_cell_search_options{});
  // The end is 20 beyond the border at x = 10, far out of reach, and allow_direct is off by
  // default.
  EXPECT_EQ(r.status, NAV_SEARCH_NO_END);
  // Ends within 0.001 squared: nothing.
  nav_cell_search(&r, {5, 0, 5}, {5.01f, 0, 5}, NAV_HANDLE_NONE, NAV_HANDLE_NONE, nav_cell_search_options{});
  // The ends are 0.01 apart, which is 0.0001 squared and under the limit. The status is the same
  // one a closed or too distant route gets, so it does not tell these cases apart.
  EXPECT_EQ(r.status, NAV_SEARCH_NOTHING);
}

// A search keeps the planes of the cells it reaches; welding a zone's rim to its neighbour moves
// vertices, and the next search must put its heights on the moved planes, not the kept ones.
TEST_F(nav_cell_search_test, heights_follow_the_planes_the_rim_welding_moves_after_a_search) {
  // The zones meet at x = 10, a at height 0 and b at 0.04. Start and end both lie in b, the end at
  // x = 10.4 in the column of cells that touches the rim.
  nav_test_zone a(nav_grid_mesh({0, 0, 10, 10, 2.5f, 0.0f}), 0x01ff0001, 1);
  nav_test_zone b(nav_grid_mesh({10, 0, 20, 10, 2.5f, 0.04f}), 0x02ff0002, 2);
  const vector3 start{19.0f, 0.04f, 5.0f}, end{10.4f, 0.04f, 4.0f};
  // Runs the same search each time and returns the height of the last waypoint, with the end's
  // cell through the pointer. The -1 for a missing ring matches no height on these meshes.
  auto end_height = [&](nav_cell** end_cell) {
    nav_cell_search_record r;
    nav_cell_search(&r, start, end, NAV_HANDLE_NONE, NAV_HANDLE_NONE, nav_cell_search_options{});
    EXPECT_EQ(r.status, NAV_SEARCH_FOUND);
    const float y = r.ring ? r.ring->previous->position.y : -1.0f;
    *end_cell = r.end_cell;
    nav_path_clear(&r.ring);
    return y;
  };
  nav_cell* cell = nullptr;
  // This first search is needed for more than its value: it makes the search keep the planes that
  // the welding then changes.
  EXPECT_FLOAT_EQ(end_height(&cell), 0.04f);  // b alone is flat
  nav_zone_stitch(&b.zone);                   // b's rim takes a's heights
  const float welded = end_height(&cell);
  ASSERT_TRUE(cell);
  vector3 fresh = end;
  nav_cell_plane_height(cell, &fresh);
  // After welding, the end's cell rises from 0 at x = 10 to 0.04 at x = 12.5, so at 10.4 the
  // height is 0.04 * 0.4 / 2.5 = 0.0064. A kept plane would still give 0.04. The bound of 0.03
  // below also proves that the rim really moved.
  EXPECT_FLOAT_EQ(welded, fresh.y);
  EXPECT_LT(welded, 0.03f);
}

TEST_F(nav_cell_search_test, a_straight_corridor_of_ten_cells_collapses_to_its_ends) {
  nav_test_zone z(nav_grid{0, 0, 5, 1, 1, 0});  // ten triangles in a row
  nav_cell_search_record r;
  nav_path_point* ring = nav_cell_path_find_record(&r, {0.2f, 0, 0.5f}, {4.8f, 0, 0.5f}, NAV_HANDLE_NONE,
                                                   NAV_HANDLE_NONE, nav_cell_search_options{});
  ASSERT_EQ(r.status, NAV_SEARCH_FOUND);
  const std::vector<vector3> p = points_of(ring);
  // The line z = 0.5 stays on the mesh from end to end, so no waypoint is needed between the two.
  ASSERT_EQ(p.size(), 2u);
  expect_near(p[0], {0.2f, 0, 0.5f});
  expect_near(p[1], {4.8f, 0, 0.5f});
  nav_path_clear(&ring);
}

// A wall of blocked cells at x 4 to 6 with a gap at the top: the route goes through the gap.
TEST_F(nav_cell_search_test, a_route_goes_round_a_wall_of_blocked_cells_and_ends_at_the_goal) {
  nav_test_zone z(nav_grid{0, 0, 10, 10, 2, 0});
  for (nav_cell& c : z.foot().cells) {
    const vector3 centre = nav_cell_center(&c);
    // Cells are chosen by their centres, so whole triangles are blocked. In the column from 4 to 6
    // the centres of the top square lie at z 8.67 and 9.33, which leaves that square open as the
    // gap.
    if (centre.x > 4.0f && centre.x < 6.0f && centre.z < 8.0f) c.flags |= NAV_CELL_BLOCKED;
  }
  nav_cell_search_record r;
  nav_path_point* ring = nav_cell_path_find_record(&r, {1.0f, 0, 1.0f}, {9.0f, 0, 1.0f}, NAV_HANDLE_NONE,
                                                   NAV_HANDLE_NONE, nav_cell_search_options{});
  ASSERT_EQ(r.status, NAV_SEARCH_FOUND);
  ASSERT_TRUE(ring);
  // The straight line at z = 1 runs into the wall, so at least one corner must stay between the
  // two ends.
  EXPECT_GE(nav_path_count(ring), 3);
  EXPECT_TRUE(ring_clear_of_blocked(ring));
  bool through_gap = false;
  // The open square begins at z = 8; the 0.1 of slack allows for a corner placed right at its
  // lower edge.
  for (const vector3& p : points_of(ring)) through_gap |= p.z >= 7.9f;
  EXPECT_TRUE(through_gap);
  expect_near(ring->previous->position, {9.0f, 0, 1.0f}, 0.1f);
  nav_path_clear(&ring);
  // Closed all the way: no route.
  for (nav_cell& c : z.foot().cells)
    if (nav_cell_center(&c).x > 4.0f && nav_cell_center(&c).x < 6.0f) c.flags |= NAV_CELL_BLOCKED;
  ring = nav_cell_path_find_record(&r, {1.0f, 0, 1.0f}, {9.0f, 0, 1.0f}, NAV_HANDLE_NONE, NAV_HANDLE_NONE,
                                   nav_cell_search_options{});
  // Without the limit on z the top square is blocked too, and the column cuts the mesh in two. The
  // record is reused, so the status must be written anew by each search.
  EXPECT_EQ(r.status, NAV_SEARCH_NOTHING);
  EXPECT_FALSE(ring);
}

TEST_F(nav_cell_search_test, the_budget_grows_with_the_span_and_stops_at_350_or_500) {
  nav_test_zone z(nav_grid{0, 0, 400, 4, 2, 0});
  nav_cell* a = z.cell_at(1.5f, 0.5f);
  nav_cell* b = z.cell_at(9.5f, 0.5f);
  const float near = nav_cell_search_budget(a, {1.5f, 0, 0.5f}, b, {9.5f, 0, 0.5f}, false, false);
  // The points are 8 apart. At 1.5 for each unit that is 12 above the base, and the bounds of 9
  // and 21 leave room for how the span is measured.
  EXPECT_GT(near, NAV_SEARCH_BUDGET_BASE + 1.5f * 6.0f);
  EXPECT_LT(near, NAV_SEARCH_BUDGET_BASE + 1.5f * 14.0f);
  nav_cell* far = z.cell_at(399.5f, 0.5f);
  // At the same rate 398 units would come to 597, more than either cap. The first flag raises the
  // cap from 350 to 500; the second gives the full 350 even for the short span.
  EXPECT_FLOAT_EQ(nav_cell_search_budget(a, {1.5f, 0, 0.5f}, far, {399.5f, 0, 0.5f}, false, false), 350.0f);
  EXPECT_FLOAT_EQ(nav_cell_search_budget(a, {1.5f, 0, 0.5f}, far, {399.5f, 0, 0.5f}, true, false), 500.0f);
  EXPECT_FLOAT_EQ(nav_cell_search_budget(a, {1.5f, 0, 0.5f}, b, {9.5f, 0, 0.5f}, false, true), 350.0f);
  // Beyond the budget's reach the search finds nothing.
  nav_cell_search_record r;
  nav_cell_search(&r, {1.5f, 0, 0.5f}, {399.5f, 0, 0.5f}, NAV_HANDLE_NONE, NAV_HANDLE_NONE, nav_cell_search_options{});
  // The strip is open all the way, so only the budget stops this search, and the status does not
  // say so.
  EXPECT_EQ(r.status, NAV_SEARCH_NOTHING);
}

// ---- smoothing and finishing ----

TEST_F(nav_cell_search_test, a_fixed_waypoint_survives_smoothing_and_each_side_is_smoothed_alone) {
  nav_test_zone z(nav_grid{0, 0, 10, 2, 1, 0});
  nav_path_point* ring = raw_ring({{0.3f, 0, 1.1f},
                                   {1.5f, 0, 0.9f},
                                   {2.5f, 0, 1.2f},
                                   {3.5f, 0, 0.8f},
                                   {5.1f, 0, 1.3f},
                                   {6.5f, 0, 1.05f},
                                   {7.5f, 0, 0.7f},
                                   {9.6f, 0, 1.05f}},
                                  z);
  nav_path_point* fixed = ring->next->next->next->next;  // (5.1, 1.3)
  // No cell is blocked here, so nothing but this flag keeps the waypoint: of the eight, only the
  // start, this one and the end remain.
  fixed->flags |= NAV_POINT_FIXED;
  nav_path_options o;
  nav_path_smooth(&ring, o);
  const std::vector<vector3> p = points_of(ring);
  ASSERT_EQ(p.size(), 3u);
  expect_near(p[1], {5.1f, 0, 1.3f});
  // Two waypoints at one position leave one.
  nav_path_point* twin = nav_path_point_alloc(p[2], ring->previous->cell, OBJECT_HANDLE_NONE);
  twin->flags |= NAV_POINT_FIXED;
  nav_path_append(&ring, twin);
  // After the append, ring->previous is the twin and the one before it the old end. With both
  // fixed, the case shows that the flag does not protect a waypoint from the merging of equal
  // positions.
  ring->previous->previous->flags |= NAV_POINT_FIXED;
  nav_path_smooth(&ring, o);
  EXPECT_EQ(nav_path_count(ring), 3);
  nav_path_clear(&ring);
}

TEST_F(nav_cell_search_test, kept_aside_waypoints_return_at_the_end_of_the_ring) {
  nav_test_zone z(nav_grid{0, 0, 10, 2, 1, 0});
  nav_path_point* ring = raw_ring({{0.3f, 0, 1.1f}, {1.5f, 0, 0.9f}, {4.5f, 0, 0.9f}, {9.6f, 0, 1.05f}}, z);
  // This is the waypoint at (4.5, 0.9), third of four. Smoothing takes it out of the route and
  // appends it afterwards, so ring->previous is then this waypoint and not the route's end at
  // (9.6, 1.05).
  ring->next->next->flags |= NAV_POINT_SET_ASIDE;
  nav_path_smooth(&ring, nav_path_options{});
  const std::vector<vector3> p = points_of(ring);
  ASSERT_EQ(p.size(), 3u);
  expect_near(p[2], {4.5f, 0, 0.9f});
  EXPECT_TRUE(ring->previous->flags & NAV_POINT_SET_ASIDE);
  nav_path_clear(&ring);
}

TEST_F(nav_cell_search_test, finishing_gives_directions_and_remaining_lengths_without_nan) {
  nav_path_point* ring = nullptr;
  nav_path_append(&ring, nav_path_point_alloc({0, 0, 0}, NAV_HANDLE_NONE, OBJECT_HANDLE_NONE));
  // A single waypoint has no leg to take a direction from and gets (0, 0, 1). No zone exists in
  // this case: finishing needs positions only, not cells.
  nav_path_finalize(&ring);
  EXPECT_FLOAT_EQ(ring->direction.z, 1.0f);
  EXPECT_FLOAT_EQ(ring->remaining_length, 0.0f);
  nav_path_append(&ring, nav_path_point_alloc({3, 0, 0}, NAV_HANDLE_NONE, OBJECT_HANDLE_NONE));
  nav_path_append(&ring, nav_path_point_alloc({3.05f, 0, 0}, NAV_HANDLE_NONE, OBJECT_HANDLE_NONE));  // dropped
  nav_path_append(&ring, nav_path_point_alloc({3, 0, 4}, NAV_HANDLE_NONE, OBJECT_HANDLE_NONE));
  nav_path_finalize(&ring);
  ASSERT_EQ(nav_path_count(ring), 3);
  // Lengths add up from the end: 0 at the last waypoint, 4 for the leg along z, then 3 + 4 = 7 at
  // the first. Finishing the ring a second time replaces the values the first call left.
  EXPECT_FLOAT_EQ(ring->remaining_length, 7.0f);
  EXPECT_FLOAT_EQ(ring->direction.x, 1.0f);
  EXPECT_FLOAT_EQ(ring->next->remaining_length, 4.0f);
  EXPECT_FLOAT_EQ(ring->next->direction.z, 1.0f);
  EXPECT_FLOAT_EQ(ring->previous->remaining_length, 0.0f);
  EXPECT_FLOAT_EQ(ring->previous->direction.z, 1.0f);
  nav_path_clear(&ring);
}

TEST_F(nav_cell_search_test, closest_points_of_two_lines_and_parallel_lines_refused) {
  float s = 0, t = 0;
  vector3 a, b;
  // The first segment runs along x at height 0, the second along z at height 1, and they pass over
  // each other at x = 1, z = 0. That is halfway along both, hence 0.5 for s and t.
  ASSERT_TRUE(segment_closest_points({0, 0, 0}, {2, 0, 0}, {1, 1, -1}, {1, 1, 1}, &s, &t, &a, &b));
  EXPECT_FLOAT_EQ(s, 0.5f);
  EXPECT_FLOAT_EQ(t, 0.5f);
  EXPECT_FLOAT_EQ(b.y, 1.0f);
  // Parallel lines have no single closest pair, so the answer is false and the outputs are not to
  // be used.
  EXPECT_FALSE(segment_closest_points({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {2, 1, 0}, &s, &t, &a, &b));
}

TEST_F(nav_cell_search_test, the_corner_pass_moves_a_waypoint_within_its_cell_and_keeps_the_legs_walkable) {
  nav_test_zone z(nav_grid{0, 0, 20, 20, 2, 0});
  nav_path_point* ring = raw_ring({{1.3f, 0, 0.7f}, {9.0f, 0, 17.5f}, {17.3f, 0, 4.7f}}, z);
  // The flag marks a waypoint as done. The start never moves, so it is marked beforehand and the
  // pass can work on from it.
  ring->flags |= NAV_POINT_CORNERED;
  nav_path_point* w = ring->next;
  // Copied first, because the pass moves the waypoint in place. The returned count is the number
  // of waypoints moved.
  const vector3 before = w->position;
  EXPECT_EQ(nav_path_pull_corners(&ring, 1, 0, false, 1000.0f), 1);
  EXPECT_GT(vector3_distance_xz(w->position, before), 0.5f);
  EXPECT_TRUE(nav_cell_contains_point(nav_cell_from_handle(w->cell), w->position));
  EXPECT_TRUE(ring_clear_of_blocked(ring));
  EXPECT_TRUE(w->flags & NAV_POINT_CORNERED);
  EXPECT_TRUE(ring->previous->flags & NAV_POINT_CORNERED);  // the last follows a done waypoint
  // A corner whose nearest edge runs parallel to its neighbours' line stays.
  nav_path_clear(&ring);
  // Both neighbours now have z = 0.7, so their line runs exactly along x; in the first ring it
  // rose from 0.7 to 4.7.
  ring = raw_ring({{1.3f, 0, 0.7f}, {9.0f, 0, 17.5f}, {17.3f, 0, 0.7f}}, z);
  ring->flags |= NAV_POINT_CORNERED;
  EXPECT_EQ(nav_path_pull_corners(&ring, 1, 0, false, 1000.0f), 0);
  nav_path_clear(&ring);
}

// ---- the planner ----

class nav_plan_test : public nav_cell_search_test {
 protected:
  void SetUp() override {
    nav_cell_search_test::SetUp();
    walker_.type = OBJECT_TYPE_HUMAN;
    walker_.subtype = OBJECT_SUBTYPE_NPC;
    walker_.handle = 0x7311;
    walker_.team = 0;
    npc_ai_info_reset_fields(&info_);
    // The character and its AI record point at each other, so the planner can get from the walker
    // to the record where it reports a failure.
    info_.owner = &walker_;
    walker_.ai_info = &info_;
  }
  void TearDown() override {
    // Members are destroyed in reverse order, info_ before walker_. Cutting the link here keeps
    // walker_ from pointing at a record that is already gone.
    walker_.ai_info = nullptr;
    nav_cell_search_test::TearDown();
  }
  npc walker_;
  npc_ai_info info_;
};

TEST_F(nav_plan_test, a_goal_1_9_off_the_mesh_is_moved_onto_its_border_and_at_2_1_the_move_result_is_8) {
  nav_test_zone z(nav_grid{0, 0, 10, 10, 2, 0});
  const nav_agent agent = nav_agent_of(&walker_);
  nav_path_point* ring = nav_plan_path(&agent, {2, 0, 5}, {11.9f, 0, 5}, false);
  ASSERT_TRUE(ring);
  // The goal is 1.9 beyond the border at x = 10, so the path ends on the border instead of at the
  // goal asked for.
  expect_near(ring->previous->position, {10.0f, 0, 5.0f}, 0.05f);
  EXPECT_FLOAT_EQ(ring->previous->remaining_length, 0.0f);
  nav_path_clear(&ring);
  EXPECT_FALSE(nav_plan_path(&agent, {2, 0, 5}, {12.1f, 0, 5}, false));
  // The planner returns only a null ring on failure; the reason is read from the agent's route
  // state.
  EXPECT_EQ(nav_route_state_of(&agent)->move_result, NAV_FAIL_GOAL_OFF);
  // The path services hand the reason on to the NPC's AI record.
  human_path_state path;
  EXPECT_FALSE(nav_plan_human_path(&walker_, {2, 0, 5}, {12.1f, 0, 5}, 0, 0, &path));
  EXPECT_EQ(info_.move_result, NAV_FAIL_GOAL_OFF);
  // Neither the refused plans nor the path service keep waypoints from the pool.
  EXPECT_EQ(nav_waypoints_free_count(), NAV_PATH_POINTS_MAX);
}

TEST_F(nav_plan_test, the_human_path_record_gets_cells_and_leaves_out_the_start) {
  nav_test_zone z(nav_grid{0, 0, 10, 10, 2, 0});
  for (nav_cell& c : z.foot().cells) {
    const vector3 centre = nav_cell_center(&c);
    if (centre.x > 4.0f && centre.x < 6.0f && centre.z < 8.0f) c.flags |= NAV_CELL_BLOCKED;
  }
  walker_.position = {1, 0, 1};
  human_path_state path;
  ASSERT_TRUE(nav_plan_human_path(&walker_, {1, 0, 1}, {9, 0, 1}, 0, 0, &path));
  ASSERT_GE(path.count, 2);
  // The walker already stands at the start, so the first point of the record is the first one to
  // walk to.
  EXPECT_GT(vector3_distance_xz(path.points[0].position, {1, 0, 1}), 0.5f);
  for (int i = 0; i < path.count; ++i) EXPECT_TRUE(path.points[i].cell.valid()) << i;
  expect_near(path.points[path.count - 1].position, {9, 0, 1}, 0.1f);
  // The case clears no ring itself: the points are in the record, and the service has already
  // given its waypoints back.
  EXPECT_EQ(nav_waypoints_free_count(), NAV_PATH_POINTS_MAX);
}

}  // namespace
}  // namespace nav_cell_search_cases
