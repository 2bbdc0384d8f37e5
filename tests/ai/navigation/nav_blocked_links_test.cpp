// What a detour group blocks, in a physics scene: a flat ground mesh with a box building whose
// upper floor is a slab 3 m up carrying cells of its own; the ground floor's crate links the ground
// cells only, an outline vertex over overlapping cells links the one nearest the crate's bottom,
// and unloading the zone frees the groups that held its cells.

#include "ai/navigation/nav_blocked_links.h"

#include <gtest/gtest.h>

#include <vector>

#include "ai/navigation/nav_cell_detours.h"
#include "ai/navigation/nav_detour_footprints.h"
#include "ai/navigation/nav_detour_groups.h"
#include "ai/navigation/nav_detour_queries.h"
#include "ai/navigation/nav_walks.h"
#include "base/message.h"
#include "base/random.h"
#include "physics/collision_filter.h"
#include "physics/physics_world.h"
#include "physics/rigid_body.h"
#include "tests/ai/detour_square.h"
#include "tests/ai/nav_fixture.h"

namespace {

constexpr float UPPER_FLOOR = 3.0f;
constexpr float SLAB = 0.2f;

// The ground grid (0..10 in x and z, 2 m squares) and the upper floor's grid (0..4) in one mesh.
nav_mesh_desc two_floors(bool upper) {
  nav_mesh_desc m = nav_grid_mesh({0.0f, 0.0f, 10.0f, 10.0f, 2.0f, 0.0f});
  if (!upper) return m;
  const nav_mesh_desc top = nav_grid_mesh({0.0f, 0.0f, 4.0f, 4.0f, 2.0f, UPPER_FLOOR});
  const uint16_t base = static_cast<uint16_t>(m.vertices.size());
  m.vertices.insert(m.vertices.end(), top.vertices.begin(), top.vertices.end());
  for (auto t : top.triangles)
    m.triangles.push_back({uint16_t(t[0] + base), uint16_t(t[1] + base), uint16_t(t[2] + base)});
  return m;
}

struct blocked_links_test : ::testing::Test {
  static void SetUpTestSuite() { ASSERT_NE(physics_world_init(), nullptr) << thread_scratch_text(); }
  void SetUp() override {
    random_seed(11);
    nav_detour_footprints_reset();
    nav_detour_groups_reset();
  }
  void TearDown() override {
    for (body_handle b : bodies) physkit_rigid_body_release(b);
    physics_entity_remove_flush();
    nav_detour_groups_reset();
    nav_detour_footprints_reset();
  }

  // The upper floor's slab: a fixed box under the upper cells.
  void slab() {
    physkit_body_create_info info;
    physkit_body_init_defaults(&info);
    info.shape_kind = PHYSKIT_SHAPE_KIND_BOX;
    info.box_size = {4.0f, SLAB, 4.0f};
    info.position = {2.0f, UPPER_FLOOR - SLAB * 0.5f, 2.0f};
    info.motion_type = KIT_MOTION_FIXED;
    info.filter_info = collision_filter_make(0, 0);
    const body_handle b = physkit_rigid_body_create(info);
    ASSERT_NE(b, BODY_NONE) << thread_scratch_text();
    bodies.push_back(b);
    physics_entity_add_flush();
  }

  // A grouped square footprint from (x0, z0) to (x1, z1), standing from y0 to y1.
  nav_detour_group* crate(float x0, float z0, float x1, float z1, float y0, float y1) {
    nav_test_square_detour(x0, z0, x1, z1, y0, y1);
    bool formed = false;
    return nav_detour_cluster(nullptr, &formed);
  }

  // The linked cells of the group: how many lie on each floor.
  static void floors(const nav_detour_group* g, int* ground, int* upper) {
    *ground = *upper = 0;
    for (nav_detour_cell_link* l = nav_detour_cell_links_first(); l; l = nav_detour_cell_links_next(l)) {
      if (l->group != g) continue;
      vector3 v[3];
      ASSERT_TRUE(nav_cell_vertices(l->cell, v));
      ++(v[0].y > 1.0f ? *upper : *ground);
    }
  }

  std::vector<body_handle> bodies;
};

TEST_F(blocked_links_test, a_crate_on_the_ground_floor_leaves_the_floor_above_free_under_its_slab) {
  nav_test_zone zone(two_floors(true));
  slab();
  nav_detour_group* g = crate(1.2f, 1.2f, 2.8f, 2.8f, 0.0f, 1.0f);
  ASSERT_NE(g, nullptr);
  nav_detour_group_block_cells(g);
  EXPECT_TRUE(g->flags & NAV_GROUP_CELLS_BLOCKED);
  int ground = 0, upper = 0;
  floors(g, &ground, &upper);
  EXPECT_GT(ground, 0);
  EXPECT_EQ(upper, 0);
  EXPECT_EQ(g->cell_links, ground);
  // Every outline vertex found the ground cell under it.
  for (int k = 0; nav_detour_vertex* v = nav_detour_outline_vertex_at(k, g); ++k) {
    const nav_cell* c = nav_cell_from_handle(v->cell);
    ASSERT_NE(c, nullptr);
    vector3 cv[3];
    nav_cell_vertices(c, cv);
    EXPECT_LT(cv[0].y, 1.0f);
  }
  // The probe and the cell queries see the group.
  nav_cell* under = zone.cell_at(2.1f, 1.9f);
  ASSERT_NE(under, nullptr);
  EXPECT_EQ(nav_cell_detour_at_point(under, {2.1f, 0.0f, 1.9f}), g);
}

TEST_F(blocked_links_test, without_the_slab_an_outline_vertex_over_two_floors_links_only_the_nearest) {
  nav_test_zone zone(two_floors(true));
  nav_detour_group* g = crate(1.2f, 1.2f, 2.8f, 2.8f, 0.0f, 1.0f);
  ASSERT_NE(g, nullptr);
  nav_detour_group_block_cells(g);
  int ground = 0, upper = 0;
  floors(g, &ground, &upper);
  EXPECT_GT(ground, 0);
  // Nothing separates the floors: upper cells join through their vertices and edges, but no
  // outline vertex names one: each names the ground cell nearest the crate's bottom.
  EXPECT_GT(upper, 0);
  for (int k = 0; nav_detour_vertex* v = nav_detour_outline_vertex_at(k, g); ++k) {
    vector3 cv[3];
    ASSERT_TRUE(nav_cell_vertices(nav_cell_from_handle(v->cell), cv));
    EXPECT_LT(cv[0].y, 1.0f);
  }
}

TEST_F(blocked_links_test, cells_far_below_the_group_are_not_linked) {
  nav_test_zone zone(two_floors(false));
  nav_detour_group* g = crate(1.2f, 1.2f, 2.8f, 2.8f, 4.0f, 5.0f);
  ASSERT_NE(g, nullptr);
  nav_detour_group_block_cells(g);
  EXPECT_EQ(g->cell_links, 0);
  EXPECT_TRUE(g->flags & NAV_GROUP_CELLS_BLOCKED);
}

TEST_F(blocked_links_test, unloading_the_zone_frees_its_groups_and_their_footprints_are_grouped_again) {
  nav_detour_group* g = nullptr;
  {
    nav_test_zone zone(two_floors(false));
    g = crate(1.2f, 1.2f, 2.8f, 2.8f, 0.0f, 1.0f);
    ASSERT_NE(g, nullptr);
    nav_detour_group_block_cells(g);
    ASSERT_GT(g->cell_links, 0);
    const nav_detour_group_handle h = g->handle;
    nav_cell* under = zone.cell_at(2.1f, 1.9f);
    nav_detours_zone_unload(&zone.zone);
    EXPECT_EQ(nav_detour_group_from_handle(h), nullptr);
    EXPECT_EQ(nav_detour_cell_links_in_use(), 0);
    EXPECT_EQ(under->detour_link, NAV_LIST_NONE);
    EXPECT_EQ(nav_detours().count(nav_detour_ungrouped_head()), 1);
  }
  // A group not yet blocked has no cells: an unload anywhere frees it too.
  bool formed = false;
  g = nav_detour_cluster(nullptr, &formed);
  ASSERT_NE(g, nullptr);
  nav_test_zone other(two_floors(false));
  nav_detours_zone_unload(&other.zone);
  EXPECT_EQ(nav_detour_groups_in_use(), 0);
  // With cells again the pass groups the footprint and blocks its cells.
  for (int f = 0; f < 4; ++f) nav_detour_groups_update();
  ASSERT_EQ(nav_detour_groups_in_use(), 1);
  EXPECT_GT(nav_detour_groups_first()->cell_links, 0);
}

TEST_F(blocked_links_test, a_move_probe_toward_a_blocked_group_stops_with_kind_2) {
  nav_test_zone zone(two_floors(false));
  nav_detour_group* g = crate(4.2f, 4.2f, 5.8f, 5.8f, 0.0f, 1.0f);
  ASSERT_NE(g, nullptr);
  nav_detour_group_block_cells(g);
  nav_move_request r;
  r.start = {1.1f, 0.0f, 5.1f};
  r.start_cell = zone.cell_at(1.1f, 5.1f);
  r.dx = 8.0f;
  r.dz = 0.0f;
  nav_move_result m;
  nav_move_probe_fan(&m, r);
  EXPECT_EQ(m.kind, NAV_MOVE_DETOUR);
  EXPECT_EQ(m.group, g);
  EXPECT_NEAR(m.end.x, 4.2f, 0.05f);
  // Ignoring detours the same move goes through.
  r.flags = NAV_MOVE_IGNORE_DETOURS;
  nav_move_probe_fan(&m, r);
  EXPECT_EQ(m.kind, NAV_MOVE_REACHED);
}

}  // namespace
