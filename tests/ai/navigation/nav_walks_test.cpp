// Walks across the cells: move probes at vertices, edges and borders, the fan's choice, points
// along a line, the arc walk's clean failure, and every walk ending on a mesh whose links loop.
#include "ai/navigation/nav_walks.h"

#include <gtest/gtest.h>

#include <cstring>

#include "ai/navigation/nav_cell_geometry.h"
#include "ai/navigation/nav_cell_walk.h"
#include "ai/navigation/nav_point_queries.h"
#include "base/message.h"
#include "tests/ai/nav_fixture.h"

namespace {

class nav_walk_test : public ::testing::Test {
 protected:
  void SetUp() override { nav_waypoints_reset(); }
  void TearDown() override { nav_zones_clear(); }
};

nav_move_result probe(nav_cell* cell, vector3 start, float dx, float dz, nav_cell** visited = nullptr,
                      int capacity = 0) {
  nav_move_request rq;
  rq.start = start;
  rq.start_cell = cell;
  rq.dx = dx;
  rq.dz = dz;
  rq.visited_capacity = capacity;
  nav_move_result r;
  r.visited_cells = visited;
  nav_move_probe_fan(&r, rq);
  return r;
}

TEST_F(nav_walk_test, probes_end_on_target_vertices_pass_edges_they_start_on_and_stop_at_border_vertices) {
  nav_test_zone z(nav_grid{0, 0, 2, 2, 1, 0});
  // A target on the far vertex of the cell it reaches, after crossing three cells.
  nav_move_result r = probe(z.cell_at(0.2f, 0.1f), {0.2f, 0, 0.1f}, 1.8f, 1.9f);
  EXPECT_EQ(r.kind, NAV_MOVE_REACHED);
  EXPECT_LT(vector3_distance_xz(r.end, {2, 0, 2}), 0.015f);
  EXPECT_TRUE(nav_cell_contains_point(r.end_cell, r.end));
  EXPECT_NEAR(r.distance, vector3_distance_xz({0.2f, 0, 0.1f}, r.end), 1e-5f);
  // Starting on the shared diagonal, heading into the other cell: no stop there.
  nav_cell* visited[4] = {};
  r = probe(z.cell_at(0.7f, 0.2f), {0.5f, 0, 0.5f}, -0.3f, 0.3f, visited, 4);
  EXPECT_EQ(r.kind, NAV_MOVE_REACHED);
  EXPECT_EQ(r.end_cell, z.cell_at(0.2f, 0.8f));
  EXPECT_EQ(r.visited_count, 2);
  EXPECT_EQ(visited[1], z.cell_at(0.2f, 0.8f));
  // Running into the mesh's corner vertex (2, 0).
  r = probe(z.cell_at(1.75f, 0.1f), {1.75f, 0, 0.25f}, 0.75f, -0.75f);
  EXPECT_EQ(r.kind, NAV_MOVE_STOPPED);
  EXPECT_LT(vector3_distance_xz(r.end, {2, 0, 0}), 0.015f);
  EXPECT_TRUE(nav_cell_contains_point(r.end_cell, r.end));
}

TEST_F(nav_walk_test, a_fan_keeps_the_straight_probe_unless_a_turned_one_goes_farther_and_the_positive_turn_first) {
  nav_test_zone z(nav_grid{0, 0, 10, 10, 1, 0});
  const vector3 start{5.3f, 0, 1.2f};
  nav_cell* cell = z.cell_at(5.3f, 1.2f);
  nav_move_request rq;
  rq.start = start;
  rq.start_cell = cell;
  rq.dz = -5.0f;
  nav_move_result straight;
  nav_move_probe(&straight, rq);
  ASSERT_EQ(straight.kind, NAV_MOVE_STOPPED);
  EXPECT_NEAR(straight.distance, 1.2f, 0.02f);
  struct row {
    float degrees;
    int winner;  // 0 straight, 1 the positive turn
  };
  for (const row& r : {row{10, 0}, row{30, 1}}) {
    SCOPED_TRACE(r.degrees);
    nav_move_request fan = rq;
    fan.fan_count = 1;
    fan.fan_angle = r.degrees * 3.14159265f / 180.0f;
    nav_move_result got;
    nav_move_probe_fan(&got, fan);
    nav_move_result expected = straight;
    if (r.winner) {
      nav_move_request turned = rq;
      vector3 d{0, 0, -5.0f};
      vector3_rotate_y(d, fan.fan_angle);
      turned.dx = d.x;
      turned.dz = d.z;
      nav_move_probe(&expected, turned);
      // Both turns reach the rim at the same distance; the positive one is kept.
      EXPECT_GT(expected.distance, straight.distance + NAV_FAN_GAIN);
    }
    EXPECT_EQ(got.end.x, expected.end.x);
    EXPECT_EQ(got.end.z, expected.end.z);
    EXPECT_EQ(got.distance, expected.distance);
  }
}

TEST_F(nav_walk_test, line_points_fail_past_a_hundred_crossings_and_at_the_line_end) {
  nav_test_zone z(nav_grid{0, 0, 60, 1, 1, 0});
  const vector3 from{0.5f, 0, 0.3f};
  const nav_handle fh = nav_cell_to_handle(z.cell_at(0.5f, 0.3f));
  auto sample = [&](const vector3& to, float f, vector3* out) {
    nav_handle cell;
    return nav_line_sample_points(fh, from, nav_cell_to_handle(z.cell_at(to.x, to.z)), to, &f, 1, out, &cell,
                                  NAV_AVOID_BLOCKED);
  };
  vector3 p;
  EXPECT_FALSE(sample({59.5f, 0, 0.6f}, 0.5f, &p));  // about 118 crossings
  ASSERT_TRUE(sample({5.5f, 0, 0.6f}, 0.5f, &p));
  EXPECT_LT(vector3_distance_xz(p, {3.0f, 0, 0.45f}), 0.02f);
  EXPECT_FALSE(sample({5.5f, 0, 0.6f}, 1.0f, &p));
  ASSERT_TRUE(sample({5.5f, 0, 0.6f}, 0.0f, &p));
  EXPECT_LT(vector3_distance_xz(p, from), 0.02f);
}

TEST_F(nav_walk_test, an_arc_walk_lays_its_waypoints_or_leaves_no_list_behind) {
  nav_test_zone z(nav_grid{0, 0, 10, 10, 1, 0});
  const int free_before = nav_waypoints_free_count();
  nav_path_point* list = nullptr;
  // A quarter turn about (5.3, 5.2) from (8.3, 5.2), then on to (2.2, 2.1): points at 30 and 60
  // degrees and the arc's end on the vehicle mesh.
  const vector3 centre{5.3f, 0, 5.2f};
  ASSERT_TRUE(nav_arc_path_build(&list, NAV_HANDLE_NONE, {8.3f, 0, 5.2f}, {5.3f, 0, 2.2f}, 3.0f, centre,
                                 {2.2f, 0, 2.1f}, 4.5f, 1, true));
  EXPECT_EQ(nav_path_count(list), 3);
  for (const nav_path_point* w = list; w; w = w->next == list ? nullptr : w->next) {
    EXPECT_NEAR(vector3_distance_xz(w->position, centre), 3.0f, 1e-4f);
    EXPECT_TRUE(nav_cell_contains_point(nav_cell_from_handle(w->cell), w->position));
  }
  nav_path_clear(&list);
  // Turning about (2.2, 5.3) from (5.2, 5.3) runs off the mesh at x < 0 before its end.
  EXPECT_FALSE(nav_arc_path_build(&list, NAV_HANDLE_NONE, {5.2f, 0, 5.3f}, {-0.8f, 0, 5.3f}, 3.0f, {2.2f, 0, 5.3f},
                                  {0, 0, 0}, 20.0f, 1, true));
  EXPECT_EQ(list, nullptr);
  EXPECT_EQ(nav_waypoints_free_count(), free_before);
}

int g_out_of_steps_lines = 0;

TEST_F(nav_walk_test, on_a_mesh_whose_links_loop_every_walk_ends_within_its_bound_and_warns_once) {
  nav_test_zone z(nav_grid{0, 0, 4, 1, 1, 0});
  // Join the rim at x = 0 to the rim at x = 4 both ways: a straight line east never leaves.
  nav_cell* left = nullptr;
  nav_cell* right = nullptr;
  int left_edge = -1, right_edge = -1;
  for (nav_cell& c : z.foot().cells)
    for (int e = 0; e < 3; ++e) {
      vector3 a, b;
      ASSERT_TRUE(nav_cell_edge_points(&c, e, &a, &b));
      if (c.neighbours[e] || a.x != b.x) continue;
      if (a.x == 0.0f) left = &c, left_edge = e;
      if (a.x == 4.0f) right = &c, right_edge = e;
    }
  ASSERT_TRUE(left && right);
  left->neighbours[left_edge] = right;
  right->neighbours[right_edge] = left;

  const int before = nav_walk_overruns();
  g_out_of_steps_lines = 0;
  debug_set_sink([](const char* line) { g_out_of_steps_lines += std::strstr(line, "ran out of steps") != nullptr; });
  const vector3 start{0.5f, 0, 0.3f};
  const vector3 far{100, 0, 0.5f};
  nav_cell* cell = z.cell_at(0.5f, 0.3f);
  nav_cell* last = nullptr;
  EXPECT_FALSE(nav_cell_walk_to_point(cell, far, NAV_ALLOW_ALL, &last));
  EXPECT_NE(last, nullptr);
  const nav_move_result r = probe(cell, start, 100, 0.2f);
  EXPECT_EQ(r.kind, NAV_MOVE_STOPPED);
  EXPECT_TRUE(nav_cell_contains_point(r.end_cell, r.end));
  vector3 end;
  nav_cell* end_cell = nullptr;
  EXPECT_FALSE(nav_mesh_raycast(start, cell, far, &end, &end_cell, true, nullptr));
  EXPECT_FALSE(nav_walk_straight_test_points(start, far, nav_cell_to_handle(cell), nav_cell_to_handle(right)));
  debug_set_sink(nullptr);
  EXPECT_EQ(nav_walk_overruns() - before, 4);
  EXPECT_EQ(g_out_of_steps_lines, before == 0 ? 1 : 0);
}

}  // namespace
