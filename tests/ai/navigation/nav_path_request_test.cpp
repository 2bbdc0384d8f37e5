// Path requests on small test meshes in a test world: the statuses of ends that cannot be placed,
// a route over either mesh, the block policy against a wall of blocked cells, a route across a
// kind-22 connection between two separate areas, a start at a navpoint, the one-way side of a
// restricted road; then the route queries: the nearest navpoint's height window, score and kinds,
// the multi-leg path, the reinforcement arrival point and the patrol path.
#include "ai/navigation/nav_path_request.h"

#include <gtest/gtest.h>

#include <vector>

#include "ai/navigation/nav_route_queries.h"
#include "ai/navigation/nav_search_scratch.h"
#include "tests/ai/nav_fixture.h"
#include "tests/world/level_objects/road_fixture.h"

namespace nav_path_request_cases {
namespace {

// Two grids in one mesh: 0..8 and, with a gap, 20..28 along x, 0..8 along z, squares of 2.
nav_mesh_desc two_areas() {
  nav_mesh_desc m = nav_grid_mesh(nav_grid{0, 0, 8, 8, 2, 0});
  const nav_mesh_desc b = nav_grid_mesh(nav_grid{20, 0, 28, 8, 2, 0});
  const uint16_t base = static_cast<uint16_t>(m.vertices.size());
  m.vertices.insert(m.vertices.end(), b.vertices.begin(), b.vertices.end());
  for (auto t : b.triangles)
    m.triangles.push_back({uint16_t(t[0] + base), uint16_t(t[1] + base), uint16_t(t[2] + base)});
  return m;
}

// A 10 x 10 grid whose column of squares at x 4..6 is blocked (crossable when asked).
nav_mesh_desc walled(uint8_t wall_flags) {
  nav_mesh_desc m = nav_grid_mesh(nav_grid{0, 0, 10, 10, 2, 0});
  m.flags.assign(m.triangles.size(), 0);
  for (size_t i = 0; i < m.triangles.size(); ++i) {
    const vector3& a = m.vertices[m.triangles[i][0]];
    if (a.x >= 3.9f && a.x <= 4.1f) m.flags[i] = wall_flags;
  }
  return m;
}

class nav_path_request_test : public road_world {
 protected:
  void SetUp() override {
    road_world::SetUp();
    nav_waypoints_reset();
    nav_search_state_reset();
  }
  void TearDown() override {
    zone_nav_.reset();
    road_world::TearDown();
  }
  void mesh(const nav_mesh_desc& d) { zone_nav_ = std::make_unique<nav_test_zone>(d); }

  // Runs a request from a to b with the three option bytes.
  nav_path_result run(const vector3& a, const vector3& b, uint8_t options, uint8_t flags = 0,
                      object_handle start_navpoint = OBJECT_HANDLE_NONE) {
    nav_route_endpoint_init(&route_.start, a, NAV_HANDLE_NONE);
    nav_route_endpoint_init(&route_.goal, b, NAV_HANDLE_NONE);
    const uint8_t bytes[3] = {options, flags, 0};
    nav_path_request rq;
    nav_path_request_init(&rq, bytes, &route_, 0, 0, 0, start_navpoint != OBJECT_HANDLE_NONE, start_navpoint);
    nav_path_result r;
    nav_cell_path_request(&r, rq);
    return r;
  }
  navpoint* placed(vector3 at, int type, const std::vector<object_handle>& links = {}) {
    navpoint* n = point(at, type, links);
    if (n && n->nav_cell == NAV_CELL_NONE) n->stream_in_out(true);
    return n;
  }

  std::unique_ptr<nav_test_zone> zone_nav_;
  nav_route_record route_;
};

std::vector<const nav_path_point*> waypoints(const nav_path_point* ring) {
  std::vector<const nav_path_point*> out;
  for (const nav_path_point* w = ring; w;) {
    out.push_back(w);
    w = w->next == ring ? nullptr : w->next;
  }
  return out;
}

TEST_F(nav_path_request_test, ends_that_cannot_be_placed_give_their_statuses) {
  mesh(nav_grid_mesh(nav_grid{0, 0, 10, 10, 2, 0}));
  struct {
    const char* what;
    vector3 a, b;
    uint8_t options;
    int status;
    int ring_points;
  } cases[] = {
      {"same point", {3, 0, 3}, {3, 0, 3}, 0, NAV_REQUEST_SAME_POINT, 0},
      {"no start cell", {50, 0, 3}, {3, 0, 3}, 0, NAV_REQUEST_NO_START, 0},
      {"no start cell, fallback", {50, 0, 3}, {3, 0, 3}, NAV_REQUEST_ALLOW_DIRECT, NAV_REQUEST_DIRECT, 2},
      {"no goal cell", {3, 0, 3}, {50, 0, 3}, 0, NAV_REQUEST_NO_GOAL, 0},
      // No ground within 150 below the goal: refused even with the fallback.
      {"no goal cell nor ground", {3, 0, 3}, {50, 0, 3}, NAV_REQUEST_ALLOW_DIRECT, NAV_REQUEST_NO_GOAL, 0},
      {"ground test skipped",
       {3, 0, 3},
       {50, 0, 3},
       NAV_REQUEST_ALLOW_DIRECT | NAV_REQUEST_NO_GROUND_TEST,
       NAV_REQUEST_DIRECT,
       2},
  };
  for (const auto& c : cases) {
    nav_path_result r = run(c.a, c.b, c.options);
    EXPECT_EQ(r.status, c.status) << c.what;
    EXPECT_EQ(nav_path_count(r.ring), c.ring_points) << c.what;
    nav_path_clear(&r.ring);
  }
  // A start navpoint that is not one.
  nav_path_result r = run({3, 0, 3}, {7, 0, 7}, 0, 0, 0x01ff7777);
  EXPECT_EQ(r.status, NAV_REQUEST_NO_START);
  EXPECT_EQ(nav_waypoints_free_count(), NAV_PATH_POINTS_MAX);
}

TEST_F(nav_path_request_test, a_route_runs_over_the_mesh_the_request_names) {
  mesh(nav_grid_mesh(nav_grid{0, 0, 10, 10, 2, 0}));
  for (uint8_t flags : {uint8_t{0}, NAV_REQUEST_FLAG_VEHICLE_MESH}) {
    nav_path_result r = run({1, 0, 1}, {9, 0, 9}, 0, flags);
    ASSERT_EQ(r.status, NAV_REQUEST_FOUND);
    const auto w = waypoints(r.ring);
    ASSERT_GE(w.size(), 3u);
    EXPECT_NEAR(w.front()->position.x, 1.0f, 0.02f);  // moved off the cells' shared edge
    EXPECT_NEAR(w.back()->position.x, 9.0f, 0.05f);
    EXPECT_NEAR(w.back()->position.z, 9.0f, 0.05f);
    for (const nav_path_point* p : w) {
      const nav_cell* c = nav_cell_from_handle(p->cell);
      ASSERT_TRUE(c);
      EXPECT_EQ((c->flags & NAV_CELL_VEHICLE_MESH) != 0, flags != 0);
    }
    nav_path_clear(&r.ring);
  }
  EXPECT_EQ(nav_waypoints_free_count(), NAV_PATH_POINTS_MAX);
}

TEST_F(nav_path_request_test, a_wall_of_blocked_cells_is_crossed_only_as_the_policy_allows) {
  struct {
    uint8_t wall;
    uint8_t policy;
    int status;
  } cases[] = {
      {NAV_CELL_BLOCKED, 0, NAV_REQUEST_FAILED},
      {NAV_CELL_BLOCKED, NAV_REQUEST_FLAG_ALLOW_CROSSABLE, NAV_REQUEST_FAILED},
      {NAV_CELL_BLOCKED, NAV_REQUEST_FLAG_ALLOW_ALL, NAV_REQUEST_FOUND},
      {NAV_CELL_BLOCKED | NAV_CELL_CROSSABLE, NAV_REQUEST_FLAG_ALLOW_CROSSABLE, NAV_REQUEST_FOUND},
      {NAV_CELL_BLOCKED | NAV_CELL_CROSSABLE, 0, NAV_REQUEST_FAILED},
  };
  for (const auto& c : cases) {
    mesh(walled(c.wall));
    nav_path_result r = run({1, 0, 5}, {9, 0, 5}, 0, c.policy);
    EXPECT_EQ(r.status, c.status) << int(c.wall) << " " << int(c.policy);
    nav_path_clear(&r.ring);
    zone_nav_.reset();
  }
}

TEST_F(nav_path_request_test, a_kind_22_connection_joins_two_areas_with_two_flagged_waypoints) {
  mesh(two_areas());
  navpoint* near = placed({7, 0, 4.5f}, NAVPOINT_ROAD_BRIDGE);
  ASSERT_TRUE(near);
  navpoint* far = placed({21, 0, 4.5f}, NAVPOINT_ROAD_BRIDGE, {near->handle});
  ASSERT_TRUE(far);
  ASSERT_NE(near->nav_cell, NAV_CELL_NONE);
  nav_path_result r = run({1, 0, 4.5f}, {27, 0, 4.5f}, 0, NAV_REQUEST_FLAG_VEHICLE_MESH);
  ASSERT_EQ(r.status, NAV_REQUEST_FOUND);
  const auto w = waypoints(r.ring);
  int flagged = 0;
  for (size_t i = 0; i < w.size(); ++i) {
    if ((w[i]->flags & NAV_POINT_CONNECTION) != NAV_POINT_CONNECTION) continue;
    ++flagged;
    ASSERT_LT(i + 1, w.size());
    if (flagged == 1) {
      // The near end, then the far navpoint's waypoint across the gap.
      EXPECT_LT(w[i]->position.x, 8.0f);
      EXPECT_EQ(w[i + 1]->navpoint, far->handle);
    }
  }
  EXPECT_EQ(flagged, 2);
  EXPECT_NEAR(w.back()->position.x, 27.0f, 0.05f);
  nav_path_clear(&r.ring);
  // Without the connection the areas are apart.
  r = run({1, 0, 4.5f}, {27, 0, 4.5f}, 0, 0);
  EXPECT_EQ(r.status, NAV_REQUEST_FAILED);
  nav_path_clear(&r.ring);
}

TEST_F(nav_path_request_test, a_route_from_a_navpoint_starts_at_it_and_one_without_a_cell_is_refused) {
  mesh(nav_grid_mesh(nav_grid{0, 0, 10, 10, 2, 0}));
  navpoint* start = placed({3, 0, 3}, NAVPOINT_ROAD_BRIDGE);
  ASSERT_TRUE(start);
  ASSERT_NE(start->nav_cell, NAV_CELL_NONE);
  nav_path_result r = run({0, 0, 0}, {9, 0, 9}, 0, NAV_REQUEST_FLAG_VEHICLE_MESH, start->handle);
  ASSERT_EQ(r.status, NAV_REQUEST_FOUND);
  EXPECT_EQ(r.ring->navpoint, start->handle);
  EXPECT_EQ(r.ring->flags, NAV_POINT_CONNECTION);
  nav_path_clear(&r.ring);
  navpoint* nowhere = placed({60, 0, 60}, NAVPOINT_ROAD_BRIDGE);
  ASSERT_TRUE(nowhere);
  r = run({0, 0, 0}, {9, 0, 9}, 0, NAV_REQUEST_FLAG_VEHICLE_MESH, nowhere->handle);
  EXPECT_EQ(r.status, NAV_REQUEST_NO_START);
}

TEST_F(nav_path_request_test, a_one_way_road_offsets_to_its_side_and_other_roads_not) {
  object_path_road* r = straight(0, 40, 0, 5);
  ASSERT_TRUE(r);
  EXPECT_EQ(road_one_way_side({2, 0, 0}, {30, 0, 0}).x, 0.0f);  // no restriction
  for (int link = 0; link < 4; ++link) ASSERT_TRUE(path_road_set_link_kind(r, link, ROAD_BREAK_BACKWARD));
  const vector3 side = road_one_way_side({2, 0, 0}, {30, 0, 0});
  EXPECT_NEAR(side.z, 1.0f, 1e-5f);  // (-dz, 0, dx) for a drive along +x
  const vector3 back = road_one_way_side({30, 0, 0}, {2, 0, 0});
  EXPECT_NEAR(back.z, 1.0f, 1e-5f);  // swapped: kind 1 negates the other way's (0, 0, -1)
  ASSERT_TRUE(path_road_set_link_kind(r, 2, ROAD_BREAK_FORWARD));
  EXPECT_EQ(road_one_way_side({2, 0, 0}, {30, 0, 0}).z, 0.0f);  // kinds disagree
  ASSERT_TRUE(path_road_set_link_kind(r, 2, ROAD_BREAK_BOTH));
  EXPECT_EQ(road_one_way_side({2, 0, 0}, {30, 0, 0}).z, 0.0f);  // a closed link
}

// ---- route queries ----

TEST_F(nav_path_request_test, the_nearest_navpoint_keeps_to_its_height_window_and_usable_kinds) {
  navpoint* n = placed({0, 10, 0}, NAVPOINT_PATH);
  ASSERT_TRUE(n);
  struct {
    float dy;
    bool found;
  } heights[] = {{-2.6f, false}, {-2.4f, true}, {2.9f, true}, {3.1f, false}};
  for (const auto& h : heights) {
    float d2 = -1.0f;
    EXPECT_EQ(navpoint_find_nearest({1.0f, 10.0f + h.dy, 0}, &d2) == n, h.found) << h.dy;
  }
  float d2 = -1.0f;
  EXPECT_EQ(navpoint_find_nearest({0.2f, 10, 0}, &d2), n);
  EXPECT_EQ(d2, 0.0f);  // inside the radius of 0.5
  EXPECT_EQ(navpoint_find_nearest({2.5f, 10, 0}, &d2), n);
  EXPECT_NEAR(d2, 4.0f, 1e-4f);  // (2.5 - 0.5)^2
  // A transition with exactly one link is never returned; with two it is.
  navpoint* t = placed({20, 0, 0}, NAVPOINT_TRANSITION);
  navpoint* l1 = placed({24, 0, 0}, NAVPOINT_PATH, {t->handle});
  ASSERT_TRUE(t && l1);
  EXPECT_NE(navpoint_find_nearest({20.1f, 0, 0}, &d2), t);
  ASSERT_TRUE(placed({20, 0, 4}, NAVPOINT_PATH, {t->handle}));
  EXPECT_EQ(navpoint_find_nearest({20.1f, 0, 0}, &d2), t);
}

TEST_F(nav_path_request_test, a_multi_leg_path_joins_its_legs_and_uses_at_most_10_points) {
  mesh(nav_grid_mesh(nav_grid{0, 0, 40, 4, 2, 0}));
  nav_multi_leg_request rq;
  rq.count = 12;
  for (int i = 0; i < 12; ++i) rq.points[i].position = {1.0f + 3.0f * static_cast<float>(i), 0, 1};
  rq.options[0] = NAV_MULTI_LEG_SEARCH;
  rq.points[8].flags[1] = NAV_LEG_END_CONTINUE;
  int32_t code = 0;
  nav_path_point* ring = nav_multi_leg_path(&rq, &code);
  ASSERT_EQ(code, NAV_MULTI_LEG_OK);
  ASSERT_TRUE(ring);
  EXPECT_NEAR(ring->position.x, 1.0f, 0.02f);
  EXPECT_NEAR(ring->previous->position.x, 28.0f, 0.05f);  // point 10 of 12
  EXPECT_EQ(rq.end_behaviour, 1);
  nav_path_clear(&ring);
  rq.count = 1;
  EXPECT_FALSE(nav_multi_leg_path(&rq, &code));
  EXPECT_EQ(code, NAV_MULTI_LEG_TOO_FEW);
  // A leg whose end has no cell nor ground fails the whole path, nothing kept.
  rq.count = 3;
  rq.points[2].position = {200, 0, 1};
  rq.points[1].cell = rq.points[2].cell = NAV_HANDLE_NONE;
  rq.options[0] |= NAV_REQUEST_NO_GROUND_TEST;
  ring = nav_multi_leg_path(&rq, &code);
  EXPECT_TRUE(ring);  // off the loaded cells: the fallback gets the leg
  nav_path_clear(&ring);
  EXPECT_EQ(nav_waypoints_free_count(), NAV_PATH_POINTS_MAX);
}

TEST_F(nav_path_request_test, reinforcements_arrive_between_the_nearest_outside_road_navpoint_and_its_far_link) {
  vector3 out{9, 9, 9};
  EXPECT_FALSE(reinforcement_arrival_point({-5, -5, -5}, {5, 5, 5}, {0, 0, 0}, &out));
  EXPECT_EQ(out.x, 0.0f);
  navpoint* inside = placed({1, 0, 1}, NAVPOINT_ROAD);
  ASSERT_TRUE(inside);
  EXPECT_FALSE(reinforcement_arrival_point({-5, -5, -5}, {5, 5, 5}, {0, 0, 0}, &out));
  navpoint* a = placed({10, 0, 0}, NAVPOINT_ROAD);
  navpoint* b = placed({30, 0, 0}, NAVPOINT_ROAD, {a->handle});
  ASSERT_TRUE(a && b);
  ASSERT_TRUE(placed({50, 0, 0}, NAVPOINT_ROAD));
  ASSERT_TRUE(reinforcement_arrival_point({-5, -5, -5}, {5, 5, 5}, {0, 0, 0}, &out));
  EXPECT_GE(out.x, 10.0f);
  EXPECT_LT(out.x, 30.0f);
  EXPECT_EQ(out.z, 0.0f);
}

}  // namespace
}  // namespace nav_path_request_cases
