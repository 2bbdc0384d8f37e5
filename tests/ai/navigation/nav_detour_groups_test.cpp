// Detour groups built from hand-made footprints: clustering, the traced union outline, absorbing,
// releasing members, the full group table and the merge step; and the queries the walks use.

#include "ai/navigation/nav_detour_groups.h"

#include <gtest/gtest.h>

#include <vector>

#include "ai/navigation/nav_blocked_links.h"
#include "ai/navigation/nav_detour_footprints.h"
#include "ai/navigation/nav_detour_queries.h"
#include "ai/navigation/nav_obstacles.h"
#include "base/random.h"
#include "tests/ai/detour_square.h"

namespace {

struct detour_groups_test : ::testing::Test {
  void SetUp() override {
    random_seed(7);
    nav_detour_footprints_reset();
    nav_detour_groups_reset();
  }
  void TearDown() override {
    nav_detour_groups_reset();
    nav_detour_footprints_reset();
  }

  // An ungrouped square footprint from (x0, z0) to (x1, z1), running round its interior the way
  // footprints do; its index.
  uint16_t square(float x0, float z0, float x1, float z1, uint8_t flags = 0) {
    const uint16_t i = nav_test_square_detour(x0, z0, x1, z1, 0.0f, 1.9f, flags);
    EXPECT_NE(i, NAV_LIST_NONE);
    return i;
  }

  static std::vector<nav_xz> outline(const nav_detour_group* g) {
    std::vector<nav_xz> out;
    for (int k = 0; nav_detour_vertex* v = nav_detour_outline_vertex_at(k, g); ++k) out.push_back({v->x, v->z});
    return out;
  }
  static bool has_point(const std::vector<nav_xz>& pts, float x, float z, float tolerance = 0.06f) {
    for (const nav_xz& p : pts)
      if (std::fabs(p.x - x) < tolerance && std::fabs(p.z - z) < tolerance) return true;
    return false;
  }
  static int ungrouped() { return nav_detours().count(nav_detour_ungrouped_head()); }
};

TEST_F(detour_groups_test, two_overlapping_footprints_make_one_union_outline_and_a_third_inside_is_absorbed) {
  square(0.0f, 0.0f, 2.0f, 2.0f);
  square(1.9f, 0.5f, 3.9f, 2.5f);
  square(0.5f, 0.5f, 1.5f, 1.5f);
  bool formed = false;
  nav_detour_group* g = nav_detour_cluster(nullptr, &formed);
  ASSERT_TRUE(formed);
  ASSERT_NE(g, nullptr);
  const std::vector<nav_xz> pts = outline(g);
  // Both squares' outer corners (three of the first, three of the second) plus the two crossings.
  ASSERT_EQ(pts.size(), 8u);
  for (const nav_xz& p : std::vector<nav_xz>{{0, 0}, {0, 2}, {2, 0}, {1.9f, 2.5f}, {3.9f, 2.5f}, {3.9f, 0.5f}})
    EXPECT_TRUE(has_point(pts, p.x, p.z)) << p.x << ", " << p.z;
  EXPECT_TRUE(has_point(pts, 1.9f, 2.0f));
  EXPECT_TRUE(has_point(pts, 2.0f, 0.5f));
  EXPECT_FALSE(has_point(pts, 2.0f, 2.0f));
  EXPECT_EQ(g->member_count, 3);
  EXPECT_EQ(ungrouped(), 0);
  EXPECT_TRUE(nav_detour_group_contains_point(g, {3.0f, 0.0f, 2.0f}));
  EXPECT_FALSE(nav_detour_group_contains_point(g, {3.0f, 0.0f, 0.2f}));
}

TEST_F(detour_groups_test, footprints_whose_boxes_only_touch_are_not_clustered) {
  square(0.0f, 0.0f, 1.0f, 1.0f);
  square(1.0f, 0.0f, 2.0f, 1.0f);
  bool formed = false;
  nav_detour_group* g = nav_detour_cluster(nullptr, &formed);
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->member_count, 1);
  EXPECT_EQ(ungrouped(), 1);
}

TEST_F(detour_groups_test, a_cluster_stops_at_fifteen_footprints_or_an_area_of_a_hundred) {
  for (int k = 0; k < 20; ++k) square(0.1f * k, 0.0f, 0.1f * k + 1.0f, 1.0f);
  bool formed = false;
  nav_detour_group* g = nav_detour_cluster(nullptr, &formed);
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->member_count, 15);
  EXPECT_EQ(ungrouped(), 5);

  nav_detour_footprints_reset();
  nav_detour_groups_reset();
  // Long strips: the second one grows the box past 100 (11 x 10) and the cluster stops there.
  square(0.0f, 0.0f, 6.0f, 10.0f);
  square(5.0f, 0.0f, 11.0f, 10.0f);
  square(10.0f, 0.0f, 12.0f, 10.0f);
  g = nav_detour_cluster(nullptr, &formed);
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->member_count, 2);
  EXPECT_EQ(ungrouped(), 1);
}

TEST_F(detour_groups_test, a_cluster_of_footprints_without_points_is_refused_and_stays_ungrouped) {
  const uint16_t i = square(0.0f, 0.0f, 1.0f, 1.0f);
  nav_detours()[i].vertex_count = 0;
  bool formed = false;
  EXPECT_EQ(nav_detour_cluster(nullptr, &formed), nullptr);
  EXPECT_TRUE(formed);
  EXPECT_EQ(nav_detour_groups_in_use(), 0);
  EXPECT_EQ(ungrouped(), 1);
}

TEST_F(detour_groups_test, releasing_an_interior_member_keeps_the_group_and_an_outline_member_regroups_the_rest) {
  nav_obstacle a, b, c;
  a.detour = square(0.0f, 0.0f, 2.0f, 2.0f);
  b.detour = square(1.5f, 0.0f, 3.5f, 2.0f);
  c.detour = square(0.5f, 0.5f, 1.5f, 1.5f);
  bool formed = false;
  nav_detour_group* g = nav_detour_cluster(nullptr, &formed);
  ASSERT_NE(g, nullptr);
  const nav_detour_group_handle h = g->handle;
  const std::vector<nav_xz> before = outline(g);
  nav_detour_release(&c, false);
  EXPECT_EQ(c.detour, NAV_LIST_NONE);
  ASSERT_EQ(nav_detour_group_from_handle(h), g);
  EXPECT_EQ(outline(g).size(), before.size());
  // An outline member with regrouping at once: the rest forms a new group straight away.
  nav_detour_release(&b, true);
  EXPECT_EQ(nav_detour_group_from_handle(h), nullptr);
  ASSERT_EQ(nav_detour_groups_in_use(), 1);
  EXPECT_EQ(nav_detours()[a.detour].group, nav_detour_groups_first());
  EXPECT_EQ(outline(nav_detour_groups_first()).size(), 4u);
  // Without regrouping the rest returns to the ungrouped list for the pass.
  nav_detour_release(&a, false);
  EXPECT_EQ(nav_detour_groups_in_use(), 0);
  EXPECT_EQ(nav_detours().free_count(), NAV_DETOURS_MAX);
}

TEST_F(detour_groups_test, with_every_group_in_use_new_footprints_stay_ungrouped_and_merging_does_nothing) {
  for (int k = 0; k < NAV_DETOUR_GROUPS; ++k) {
    square(3.0f * k, 0.0f, 3.0f * k + 1.0f, 1.0f);
    bool formed = false;
    ASSERT_NE(nav_detour_cluster(nullptr, &formed), nullptr) << k;
  }
  for (nav_detour_group* g = nav_detour_groups_first(); g; g = nav_detour_groups_next(g))
    g->flags |= NAV_GROUP_CELLS_BLOCKED;
  square(0.0f, 5.0f, 1.0f, 6.0f);
  bool formed = false;
  EXPECT_EQ(nav_detour_cluster(nullptr, &formed), nullptr);
  EXPECT_EQ(ungrouped(), 1);
  EXPECT_FALSE(nav_detour_groups_merge_step());
}

TEST_F(detour_groups_test, groups_whose_outlines_cross_unite_and_a_group_inside_another_is_absorbed) {
  bool formed = false;
  square(0.0f, 0.0f, 2.0f, 2.0f);
  nav_detour_group* p = nav_detour_cluster(nullptr, &formed);
  square(1.5f, 0.5f, 3.5f, 1.5f);
  nav_detour_group* q = nav_detour_cluster(nullptr, &formed);
  square(0.5f, 0.5f, 1.0f, 1.0f);
  nav_detour_group* inner = nav_detour_cluster(nullptr, &formed);
  ASSERT_TRUE(p && q && inner);
  const nav_detour_group_handle inner_handle = inner->handle;
  for (nav_detour_group* g : {p, q, inner}) g->flags |= NAV_GROUP_CELLS_BLOCKED;
  q->flags |= NAV_GROUP_MERGE_CHECKED;
  inner->flags |= NAV_GROUP_MERGE_CHECKED;
  // P unchecked: it crosses Q, the two become one new group.
  ASSERT_TRUE(nav_detour_groups_merge_step());
  EXPECT_EQ(nav_detour_groups_in_use(), 2);
  nav_detour_group* r = nullptr;
  for (nav_detour_group* g = nav_detour_groups_first(); g; g = nav_detour_groups_next(g))
    if (g->handle != inner_handle) r = g;
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->member_count, 2);
  EXPECT_EQ(outline(r).size(), 8u);
  EXPECT_TRUE(nav_detour_group_contains_point(r, {3.0f, 0.0f, 1.0f}));
  // The union starts unchecked only when both had their cells blocked: it is; it absorbs the inner one.
  ASSERT_TRUE(r->flags & NAV_GROUP_CELLS_BLOCKED);
  ASSERT_TRUE(nav_detour_groups_merge_step());
  EXPECT_EQ(nav_detour_group_from_handle(inner_handle), nullptr);
  EXPECT_EQ(nav_detour_groups_in_use(), 1);
  EXPECT_EQ(r->member_count, 3);
  EXPECT_EQ(outline(r).size(), 8u);
}

TEST_F(detour_groups_test, group_serials_advance_so_a_freed_slot_gets_a_new_handle) {
  square(0.0f, 0.0f, 1.0f, 1.0f);
  bool formed = false;
  nav_detour_group* g = nav_detour_cluster(nullptr, &formed);
  const nav_detour_group_handle h = g->handle;
  nav_detour_group_free(g, nullptr);
  EXPECT_EQ(nav_detour_group_from_handle(h), nullptr);
  EXPECT_EQ(nav_detour_group_from_handle(NAV_DETOUR_GROUP_NONE), nullptr);
  g = nav_detour_cluster(nullptr, &formed);
  ASSERT_NE(g, nullptr);
  EXPECT_NE(g->handle, h);
  EXPECT_EQ(nav_detour_group_from_handle(g->handle), g);
}

// ---- queries ----

struct detour_queries_test : detour_groups_test {
  nav_detour_group* unit_square() {
    square(0.0f, 0.0f, 2.0f, 2.0f);
    bool formed = false;
    nav_detour_group* g = nav_detour_cluster(nullptr, &formed);
    // Exact corners for the boundary cases: the traced outline carries a little jitter.
    const nav_xz corners[4] = {{0, 0}, {0, 2}, {2, 2}, {2, 0}};
    int start = 0;
    for (int k = 0; k < 4; ++k) {
      nav_detour_vertex* v = nav_detour_outline_vertex_at(k, g);
      if (v->x < 1.0f && v->z < 1.0f) start = k;
    }
    for (int k = 0; k < 4; ++k) {
      nav_detour_vertex* v = nav_detour_outline_vertex_at((start + k) % 4, g);
      v->x = corners[k].x;
      v->z = corners[k].z;
    }
    return g;
  }
  static nav_walk_point at(const nav_detour_group* g, int vertex) {
    nav_walk_point p;
    p.vertex = nav_detour_outline_vertex_at(vertex, g);
    p.group = const_cast<nav_detour_group*>(g);
    p.position = {p.vertex->x, 0.0f, p.vertex->z};
    return p;
  }
};

TEST_F(detour_queries_test, containment_is_half_open) {
  nav_detour_group* g = unit_square();
  ASSERT_EQ(outline(g).size(), 4u);
  struct row {
    float x, z;
    bool inside;
  } rows[] = {{1.0f, 2.0f, true}, {1.0f, 0.0f, false}, {0.0f, 1.0f, false},
              {1.0f, 1.0f, true}, {3.0f, 1.0f, false}, {1.0f, 2.1f, false}};
  for (const row& r : rows)
    EXPECT_EQ(nav_detour_group_contains_point(g, {r.x, 0.0f, r.z}), r.inside) << r.x << ", " << r.z;
  EXPECT_FALSE(nav_detour_group_contains_point(nullptr, {1.0f, 0.0f, 1.0f}));
}

TEST_F(detour_queries_test, entries_blocks_and_anchored_points) {
  nav_detour_group* g = unit_square();
  vector3 x;
  int edge = -1;
  // From outside across the edge at x 0: enters there.
  ASSERT_TRUE(nav_detour_group_first_entry({-1.0f, 0.0f, 1.0f}, {1.0f, 0.0f, 1.0f}, g, &x, &edge));
  EXPECT_NEAR(x.x, 0.0f, 1e-5f);
  EXPECT_NEAR(x.z, 1.0f, 1e-5f);
  // Starting on the edge and leading outward: no entry.
  EXPECT_FALSE(nav_detour_group_first_entry({0.0f, 0.0f, 1.0f}, {-1.0f, 0.0f, 1.0f}, g, &x, &edge));
  // Starting inside: blocked, but no first entry.
  EXPECT_FALSE(nav_detour_group_first_entry({1.0f, 0.0f, 1.0f}, {5.0f, 0.0f, 1.0f}, g, &x, &edge));
  EXPECT_TRUE(nav_detour_group_blocks_segment({1.0f, 0.0f, 1.0f}, {5.0f, 0.0f, 1.0f}, g));
  EXPECT_FALSE(nav_detour_group_blocks_segment({-1.0f, 0.0f, -1.0f}, {-1.0f, 0.0f, 5.0f}, g));
  // Leaving: from inside to outside through the edge at x 2.
  nav_walk_point s, t;
  s.position = {1.0f, 0.0f, 1.0f};
  t.position = {3.0f, 0.0f, 1.0f};
  ASSERT_TRUE(nav_detour_group_exit(s, t, g, &x, &edge));
  EXPECT_NEAR(x.x, 2.0f, 1e-5f);
  // Waypoints on neighbouring outline vertices see each other; on opposite corners they do not.
  EXPECT_FALSE(nav_detour_segment_crosses_group(at(g, 0), at(g, 1), g));
  EXPECT_FALSE(nav_detour_segment_crosses_group(at(g, 1), at(g, 0), g));
  EXPECT_TRUE(nav_detour_segment_crosses_group(at(g, 0), at(g, 2), g));
  EXPECT_TRUE(nav_detour_segment_crosses_group(at(g, 1), at(g, 3), g));
  // The nearest outline point and its edge.
  vector3 near;
  ASSERT_TRUE(nav_detour_group_nearest_outline_point({-1.0f, 0.0f, 1.0f}, g, &near, &edge));
  EXPECT_NEAR(near.x, 0.0f, 1e-5f);
  EXPECT_NEAR(near.z, 1.0f, 1e-5f);
}

TEST_F(detour_queries_test, walk_points_resolve_their_group_and_vertex_only_while_the_handle_is_current) {
  nav_detour_group* g = unit_square();
  const nav_walk_point p = nav_walk_point_init({0.0f, 0.0f, 0.0f}, NAV_HANDLE_NONE, static_cast<int>(g->handle), 2);
  EXPECT_EQ(p.group, g);
  EXPECT_EQ(p.vertex, nav_detour_outline_vertex_at(2, g));
  EXPECT_EQ(nav_detour_outline_vertex_index(g, p.vertex), 2);
  EXPECT_EQ(nav_detour_outline_vertex_at(4, g), nullptr);
  EXPECT_EQ(nav_detour_outline_vertex_at(-1, g), nullptr);
  const nav_detour_group_handle h = g->handle;
  nav_detour_group_free(g, nullptr);
  EXPECT_EQ(nav_walk_point_init({}, NAV_HANDLE_NONE, static_cast<int>(h), 2).group, nullptr);
}

TEST(detour_trace_crossing, accepts_only_an_edge_leaving_to_the_outer_side) {
  nav_xz x;
  // P->Q runs +z (inner side +x); R->S runs from +x to -x across it: leaves, accepted.
  EXPECT_TRUE(nav_detour_trace_crossing({0, 0}, {0, 2}, {1, 1}, {-1, 1}, &x));
  EXPECT_NEAR(x.z, 1.0f, 1e-6f);
  EXPECT_FALSE(nav_detour_trace_crossing({0, 0}, {0, 2}, {-1, 1}, {1, 1}, &x));
  // Collinear: a crossing at P when P lies on R->S, none when R->S starts ahead of P or has no length.
  EXPECT_TRUE(nav_detour_trace_crossing({0, 0}, {0, 2}, {0, -1}, {0, 1}, &x));
  EXPECT_NEAR(x.z, 0.0f, 1e-6f);
  EXPECT_FALSE(nav_detour_trace_crossing({0, 0}, {0, 2}, {0, 1}, {0, 3}, &x));
  EXPECT_FALSE(nav_detour_trace_crossing({0, 0}, {0, 2}, {0, 0}, {0, 0}, &x));
}

}  // namespace
