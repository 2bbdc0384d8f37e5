// Navigation over the world's objects: navpoints placed on a loaded mesh (their cells, the cells'
// chains, the partner of a transition off the mesh), the navpoint box query's two ways, and the
// guard-node and road-path box queries, whose two ways give the same set.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "ai/navigation/nav_cell_geometry.h"
#include "ai/navigation/nav_helpers.h"
#include "tests/ai/nav_fixture.h"
#include "tests/world/level_objects/road_fixture.h"
#include "world/level_objects/guard_node.h"
#include "world/spatial_index.h"

namespace {

class nav_world_test : public road_world {
 protected:
  void SetUp() override {
    road_world::SetUp();
    // The level start gives the spatial index its sweeps.
    spatial_index_level_start();
  }
  void TearDown() override {
    road_world::TearDown();
    spatial_index_level_end();
    nav_zones_clear();
  }
};

TEST_F(nav_world_test, navpoints_stream_in_onto_the_loaded_mesh_and_chain_in_their_cells) {
  nav_test_zone mesh(nav_grid{0, 0, 8, 8, 2, 0});
  navpoint* walker = point({1, 0, 1.5f}, NAVPOINT_PEDESTRIAN);
  navpoint* gate = point({3, 0, 3.5f}, NAVPOINT_TRANSITION);
  navpoint* jump = point({5, 0, 5.5f}, NAVPOINT_ROAD_JUMP);
  navpoint* off = point({9.0f, 0, 3.3f}, NAVPOINT_TRANSITION);
  ASSERT_TRUE(walker && gate && jump && off);
  for (navpoint* n : {walker, gate, jump, off}) n->stream_in_out(true);
  for (navpoint* n : {walker, gate, jump}) {
    const nav_cell* c = nav_cell_from_handle(static_cast<nav_handle>(n->nav_cell));
    ASSERT_NE(c, nullptr);
    EXPECT_TRUE(nav_cell_contains_point(c, n->position));
  }
  EXPECT_FALSE(walker->nav_cell & NAV_HANDLE_VEHICLE_BIT);
  EXPECT_TRUE(jump->nav_cell & NAV_HANDLE_VEHICLE_BIT);  // roads stand on the vehicle mesh
  EXPECT_EQ(nav_cell_from_handle(static_cast<nav_handle>(gate->nav_cell))->navpoint, gate->handle);
  EXPECT_EQ(nav_cell_from_handle(static_cast<nav_handle>(jump->nav_cell))->navpoint, jump->handle);
  // Off the mesh: a partner on the nearest border point, in its cell's chain.
  EXPECT_EQ(off->navpoint_type, NAVPOINT_TRANSITION_PLACED);
  ASSERT_EQ(off->link_count, 1);
  navpoint* partner = off->links[0];
  const nav_cell* pc = nav_cell_from_handle(static_cast<nav_handle>(partner->nav_cell));
  ASSERT_NE(pc, nullptr);
  EXPECT_EQ(pc->navpoint, partner->handle);
  EXPECT_LT(partner->position.x, 8.0f);
  EXPECT_GT(partner->position.x, 6.0f);
}

TEST_F(nav_world_test, the_navpoint_box_query_tests_own_boxes_up_to_a_hundred_navpoints_and_the_index_above) {
  const vector3 centre{50, 0, 50};
  matrix33 turned;  // 45 degrees about y
  const float h = std::sqrt(0.5f);
  turned.right = {h, 0, -h};
  turned.forward = {h, 0, h};
  navpoint* middle = point(centre, NAVPOINT_PATROL);
  // Inside the turned box's bounding box but outside the turned box itself.
  navpoint* corner = point({56, 0, 56}, NAVPOINT_PATROL);
  ASSERT_TRUE(middle && corner);
  for (int i = 0; i < 98; ++i) ASSERT_NE(point({100.0f + i % 10, 0, 100.0f + i / 10}, NAVPOINT_PATROL), nullptr);
  object_handle out[8];
  ASSERT_EQ(world_main().type_lists[NAVPOINT_TYPE].count, 100);
  int n = navpoints_in_box(centre, {5, 1, 5}, {-5, -1, -5}, turned, out, 8, nullptr, nullptr);
  ASSERT_EQ(n, 1);
  EXPECT_EQ(out[0], middle->handle);
  ASSERT_NE(point({120, 0, 120}, NAVPOINT_PATROL), nullptr);
  spatial_index_flush_all();
  n = navpoints_in_box(centre, {5, 1, 5}, {-5, -1, -5}, turned, out, 8, nullptr, nullptr);
  EXPECT_EQ(n, 2);
}

TEST_F(nav_world_test, the_guard_node_and_road_path_box_queries_give_the_same_set_with_100_and_101_objects) {
  const vector3 centre{50, 0, 50};
  matrix33 turned;  // 45 degrees about y
  const float h = std::sqrt(0.5f);
  turned.right = {h, 0, -h};
  turned.forward = {h, 0, h};
  const auto node = [&](const vector3& at) {
    prop_block block;
    place(&block, at);
    object* o = make("object_guard_node", &block);
    prop_block_free(&block);
    return guard_node_from_object(o);
  };
  guard_node* middle = node(centre);
  guard_node* corner = node({56, 0, 56});  // in the turned box's bounding box only
  ASSERT_TRUE(middle && corner) << thread_scratch_text();
  // Two roads across the query box and far ones.
  object_path_road* across = straight(40, 60, 50);
  object_path_road* lower = straight(40, 60, 45);
  ASSERT_TRUE(across && lower);
  for (int i = 0; i < 98; ++i) {
    ASSERT_NE(node({100.0f + i % 10, 0, 100.0f + i / 10}), nullptr);
    ASSERT_NE(straight(200, 210, 200.0f + i), nullptr);
  }
  const auto nodes_found = [&] {
    object_handle out[8];
    const int n = guard_node_box_query(centre, turned, {5, 1, 5}, out, 8, nullptr, nullptr);
    return std::vector<object_handle>(out, out + n);
  };
  const auto roads_found = [&] {
    object_handle out[ROAD_PATH_BOX_MAX];
    const int n = road_path_box_query({44, -1, 44}, {56, 1, 56}, out);
    std::vector<object_handle> set(out, out + n);
    std::sort(set.begin(), set.end());
    return set;
  };
  ASSERT_EQ(world_main().type_lists[OBJECT_TYPE_GUARD_NODE].count, 100);
  ASSERT_EQ(world_main().type_lists[PATH_ROAD_TYPE].count, 100);
  const std::vector<object_handle> listed = nodes_found();
  EXPECT_EQ(listed, std::vector<object_handle>{middle->handle});
  std::vector<object_handle> both{across->handle, lower->handle};
  std::sort(both.begin(), both.end());
  EXPECT_EQ(roads_found(), both);
  ASSERT_NE(node({120, 0, 120}), nullptr);
  ASSERT_NE(straight(300, 310, 300), nullptr);
  spatial_index_flush_all();
  EXPECT_EQ(nodes_found(), listed) << "the spatial way keeps the own-box test";
  EXPECT_EQ(roads_found(), both);
  // The filter applies either way.
  object_handle out[8];
  EXPECT_EQ(guard_node_box_query(
                centre, turned, {5, 1, 5}, out, 8, [](object*, int, void*) { return false; }, nullptr),
            0);
}

}  // namespace
