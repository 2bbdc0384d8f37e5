// A vehicle's mesh path smoothing over a made-up mesh: legs split by length, a straight path left
// alone, a corner relaxed only where the mesh allows, and the waypoints after the fourth kept.
#include "ai/driving/mesh_smoothing.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// The mesh: every point with x below `edge` is on it (cell = 1), nothing else; every leg within it
// passes.
float g_edge = 1000.0f;
bool g_hole = false;  // a hole inside the corner below
float g_clearance_seen = -1.0f;

bool on_mesh(const vector3& p) {
  return p.x < g_edge && !(g_hole && vector3_distance_xz(p, {3.2f, 0.0f, 0.8f}) < 0.6f);
}

bool fake_walk(const vector3& from, nav_handle, const vector3& to, nav_handle, float clearance) {
  g_clearance_seen = clearance;
  return on_mesh(from) && on_mesh(to);
}

bool fake_place(const vector3& from, nav_handle fc, const vector3& to, nav_handle tc, float clearance,
                const float* fractions, int count, vector3* points, nav_handle* cells) {
  if (!fake_walk(from, fc, to, tc, clearance)) return false;
  for (int i = 0; i < count; ++i) {
    points[i] = from + (to - from) * fractions[i];
    cells[i] = 1;
  }
  return true;
}

nav_handle fake_find_cell(const vector3& p, nav_handle) { return on_mesh(p) ? 1 : NAV_HANDLE_NONE; }

const vehicle_path_mesh FAKE = {fake_walk, fake_place, fake_find_cell};

class mesh_smoothing_test : public ::testing::Test {
 protected:
  void SetUp() override {
    nav_waypoints_reset();
    g_edge = 1000.0f;
    g_hole = false;
  }
  void TearDown() override { nav_path_clear(&ring_); }
  void make(const std::vector<vector3>& points) {
    for (const vector3& p : points) nav_path_append(&ring_, nav_path_point_alloc(p, 1, OBJECT_HANDLE_NONE));
  }
  std::vector<vector3> read() const {
    std::vector<vector3> out;
    const nav_path_point* w = ring_;
    if (!w) return out;
    do {
      out.push_back(w->position);
      w = w->next;
    } while (w != ring_);
    return out;
  }
  nav_path_point* ring_ = nullptr;
};

TEST_F(mesh_smoothing_test, legs_split_by_length) {
  struct row {
    float length;
    std::vector<float> inserted;
  };
  const row rows[] = {{4.0f, {}}, {12.0f, {6.0f}}, {45.0f, {15.0f, 30.0f}}};
  for (const row& r : rows) {
    vehicle_path_work_point points[VEHICLE_PATH_WORK_POINTS];
    // Three points on a line, the middle leg the one measured.
    points[0].position = {-3, 0, 0};
    points[1].position = {0, 0, 0};
    points[2].position = {r.length, 0, 0};
    points[3].position = {r.length + 3.0f, 0, 0};
    int count = 4;
    vehicle_path_subdivide(points, &count, 1, FAKE);
    ASSERT_EQ(count, 4 + static_cast<int>(r.inserted.size())) << r.length;
    for (size_t i = 0; i < r.inserted.size(); ++i) EXPECT_NEAR(points[2 + i].position.x, r.inserted[i], 0.01f);
    EXPECT_EQ(points[count - 1].position.x, r.length + 3.0f);
  }
  EXPECT_EQ(g_clearance_seen, 12.0f);
}

TEST_F(mesh_smoothing_test, a_kept_end_or_a_leg_off_the_mesh_is_not_split) {
  vehicle_path_work_point points[VEHICLE_PATH_WORK_POINTS];
  points[0].position = {0, 0, 0};
  points[1].position = {20, 0, 0};
  points[2].position = {40, 0, 0};
  points[1].fixed = 1;
  int count = 3;
  vehicle_path_subdivide(points, &count, 0, FAKE);
  EXPECT_EQ(count, 3);
  points[1].fixed = 0;
  g_edge = 30.0f;  // the second leg leaves the mesh
  vehicle_path_subdivide(points, &count, 0, FAKE);
  EXPECT_EQ(count, 4);
  EXPECT_EQ(points[3].position.x, 40.0f);
}

TEST_F(mesh_smoothing_test, a_straight_path_is_unchanged) {
  make({{0, 0, 0}, {3, 0, 0}, {6, 0, 0}, {9, 0, 0}});
  vehicle_path_smooth(&ring_, 0, FAKE);
  const std::vector<vector3> out = read();
  ASSERT_EQ(out.size(), 4u);
  for (size_t i = 0; i < out.size(); ++i) {
    EXPECT_NEAR(out[i].x, 3.0f * i, 1e-5f);
    EXPECT_NEAR(out[i].z, 0.0f, 1e-5f);
  }
}

TEST_F(mesh_smoothing_test, a_corner_is_relaxed_unless_it_would_leave_the_mesh) {
  // A right-angle corner at (4, 0, 0); relaxing moves it inward toward -x, +z.
  const std::vector<vector3> corner = {{0, 0, 0}, {4, 0, 0}, {4, 0, 4}};
  make(corner);
  vehicle_path_smooth(&ring_, 0, FAKE);
  std::vector<vector3> out = read();
  ASSERT_EQ(out.size(), 3u);
  EXPECT_LT(out[1].x, 4.0f);
  EXPECT_GT(out[1].z, 0.0f);
  nav_path_clear(&ring_);
  // A hole where the relaxed corner would go: the corner stays.
  g_hole = true;
  make(corner);
  vehicle_path_smooth(&ring_, 0, FAKE);
  out = read();
  ASSERT_EQ(out.size(), 3u);
  EXPECT_EQ(out[1].x, 4.0f);
  EXPECT_EQ(out[1].z, 0.0f);
}

TEST_F(mesh_smoothing_test, waypoints_after_the_fourth_are_kept_in_order) {
  make({{0, 0, 0}, {2, 0, 0}, {4, 0, 0}, {6, 0, 0}, {7, 0, 0}, {8, 0, 9}, {9, 0, 20}});
  const int free_before = nav_waypoints_free_count();
  vehicle_path_smooth(&ring_, 2, FAKE);
  const std::vector<vector3> out = read();
  ASSERT_EQ(out.size(), 7u);
  EXPECT_EQ(out[4].x, 7.0f);
  EXPECT_EQ(out[5].z, 9.0f);
  EXPECT_EQ(out[6].z, 20.0f);
  EXPECT_EQ(nav_waypoints_free_count(), free_before);
}

}  // namespace
