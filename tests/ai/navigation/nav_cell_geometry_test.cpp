// One cell's geometry and the segment crossings: shared edges never disagree, points are moved
// into cells by 0.01, the crossing kinds with their end-point rules, degenerate cells.
#include "ai/navigation/nav_cell_geometry.h"

#include <gtest/gtest.h>

#include <cmath>

#include "base/random.h"
#include "tests/ai/nav_fixture.h"

namespace {

class nav_geometry_test : public ::testing::Test {
 protected:
  void TearDown() override { nav_zones_clear(); }
};

TEST_F(nav_geometry_test, a_shared_edge_holds_its_points_for_both_cells_and_clamping_steps_in_by_a_centimetre) {
  nav_test_zone z(nav_grid{0, 0, 1, 1, 1, 0});  // two cells sharing the diagonal x = z
  nav_cell* a = z.cell_at(0.7f, 0.2f);
  nav_cell* b = z.cell_at(0.2f, 0.7f);
  ASSERT_TRUE(a && b && a != b);
  const vector3 on_edge{0.5f, 0.0f, 0.5f};
  EXPECT_TRUE(nav_cell_contains_point(a, on_edge));
  EXPECT_TRUE(nav_cell_contains_point(b, on_edge));
  for (nav_cell* c : {a, b}) {
    const vector3 p = nav_cell_clamp_point(c, on_edge);
    EXPECT_NEAR(vector3_distance_xz(p, on_edge), 0.01f, 1e-4f);
    EXPECT_EQ(z.cell_at(p.x, p.z), c);
  }
  // Strictly inside: not moved.
  const vector3 inside{0.7f, 3.0f, 0.2f};
  const vector3 kept = nav_cell_clamp_point(a, inside);
  EXPECT_EQ(kept.x, inside.x);
  EXPECT_EQ(kept.z, inside.z);
  // Points about the shared edge: always in one of the two, never strictly inside both.
  random_seed(7);
  for (int i = 0; i < 2000; ++i) {
    const float t = random_unit_float();
    const float off = (random_unit_float() - 0.5f) * 1e-6f;
    const float x = t + off, zz = t - off;
    const bool in_a = nav_cell_contains_point_xz(a, x, zz), in_b = nav_cell_contains_point_xz(b, x, zz);
    EXPECT_TRUE(in_a || in_b) << x << " " << zz;
    int shared_a = -1, shared_b = -1;
    for (int e = 0; e < 3; ++e) {
      if (a->neighbours[e] == b) shared_a = e;
      if (b->neighbours[e] == a) shared_b = e;
    }
    ASSERT_GE(shared_a, 0);
    const int sa = nav_cell_edge_side(a, shared_a, x, zz), sb = nav_cell_edge_side(b, shared_b, x, zz);
    EXPECT_TRUE((sa == NAV_SIDE_ON && sb == NAV_SIDE_ON) || (sa != sb && sa != NAV_SIDE_ON && sb != NAV_SIDE_ON));
  }
}

TEST_F(nav_geometry_test, segment_crossings_answer_their_kind_and_the_end_points_decide_near_the_line) {
  const vector3 a{0, 0, 0}, b{2, 0, 0};
  struct row {
    vector3 p, q;
    int kind;
    float x, z;  // the crossing, when checked
    bool point;
  };
  const row rows[] = {
      {{1, 0, -1}, {1, 0, 1}, NAV_CROSS_BOTH, 1, 0, true},
      {{3, 0, -1}, {3, 0, 1}, NAV_CROSS_PATH_ONLY, 3, 0, true},
      {{1, 0, 1}, {1, 0, 3}, NAV_CROSS_EDGE_ONLY, 0, 0, false},
      {{3, 0, 1}, {3, 0, 3}, NAV_CROSS_NONE, 0, 0, false},
      {{0, 0, 0}, {2, 0, 0}, NAV_CROSS_COLLINEAR, 0, 0, false},
      {{0, 0, 1}, {2, 0, 1}, NAV_CROSS_PARALLEL, 0, 0, false},
      // Starting on the line: crossed at the start.
      {{1, 0, 0}, {1, 0, 1}, NAV_CROSS_BOTH, 1, 0, true},
      // Ending on the line: crossed at the end.
      {{1, 0, -1}, {1, 0, 0}, NAV_CROSS_BOTH, 1, 0, true},
      // A start within the dead band counts as on the line although the crossing lies behind it.
      {{1, 0, 0.00001f}, {1, 0, 1}, NAV_CROSS_BOTH, 1, 0.00001f, true},
      // Near the line but outside the dead band, both ends on one side: it does not reach the edge.
      {{1, 0, 0.0004f}, {1, 0, 1}, NAV_CROSS_EDGE_ONLY, 0, 0, false},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(testing::Message() << r.p.x << "," << r.p.z << " -> " << r.q.x << "," << r.q.z);
    vector3 x{-9, -9, -9};
    EXPECT_EQ(segment_intersect_xz(r.p, r.q, a, b, &x), r.kind);
    if (!r.point) continue;
    EXPECT_NEAR(x.x, r.x, 1e-5f);
    EXPECT_NEAR(x.z, r.z, 1e-5f);
  }
  // 2-D segments: parameters in [0, 1] on both, parallel ones never.
  vector2 out;
  EXPECT_TRUE(segment_intersect_2d({1, -1}, {1, 1}, {0, 0}, {2, 0}, &out));
  EXPECT_FLOAT_EQ(out.x, 1.0f);
  EXPECT_FALSE(segment_intersect_2d({3, -1}, {3, 1}, {0, 0}, {2, 0}, &out));
  EXPECT_FALSE(segment_intersect_2d({0, 1}, {2, 1}, {0, 0}, {2, 0}, &out));
}

TEST_F(nav_geometry_test, a_degenerate_cell_gets_no_random_point_nor_a_broken_direction) {
  nav_mesh_desc m;
  m.vertices = {{0, 0, 0}, {4, 0, 0}, {0, 0, 4}, {0, 0, 0}};
  m.triangles = {{0, 1, 2}, {3, 0, 2}};  // the second has a zero-length edge from vertex 0
  nav_test_zone z(m);
  vector3 p{-7, -7, -7};
  random_seed(3);
  for (int i = 0; i < 200; ++i) {
    ASSERT_TRUE(nav_cell_random_point(z.cell(0), &p));
    EXPECT_TRUE(nav_cell_contains_point(z.cell(0), p));
  }
  p = {-7, -7, -7};
  EXPECT_FALSE(nav_cell_random_point(z.cell(1), &p));
  EXPECT_EQ(p.x, -7.0f);
  EXPECT_FALSE(nav_cell_random_point(nullptr, &p));
  // A zero-length edge has the direction (0, 0, 1), never NaN.
  bool zero_edge_seen = false;
  for (int e = 0; e < 3; ++e) {
    const vector3 d = nav_cell_edge_direction(z.cell(1), e);
    EXPECT_TRUE(vector3_is_finite(d));
    vector3 va, vb;
    ASSERT_TRUE(nav_cell_edge_points(z.cell(1), e, &va, &vb));
    if (vector3_distance_squared(va, vb) == 0.0f) {
      zero_edge_seen = true;
      EXPECT_EQ(d.z, 1.0f);
    }
  }
  EXPECT_TRUE(zero_edge_seen);
}

}  // namespace
