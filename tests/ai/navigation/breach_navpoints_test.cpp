// Breach navpoints over flat ground with a walkable grid: a wall hole beside a building's network
// gets a breach navpoint in it and a transition on the mesh outside; a floor hole too small, a sill
// too high and a graph too far get none; a second breach navpoint inside the same piece goes with
// its neighbours; the nearest point of a navpoint's footprint.
#include "ai/navigation/breach_navpoints.h"

#include <gtest/gtest.h>

#include <vector>

#include "ai/navigation/nav_repair_queue.h"
#include "destruction/destroyed_volumes.h"
#include "physics/physics_world.h"
#include "physics/queries.h"
#include "platform/physics/kit_body.h"
#include "platform/physics/kit_shape.h"
#include "platform/physics/kit_system.h"
#include "tests/ai/flat_terrain.h"
#include "tests/ai/nav_fixture.h"
#include "tests/world/level_objects/road_fixture.h"
#include "world/zone_physics.h"

namespace breach_cases {
namespace {

class breach_test : public road_world {
 protected:
  static void SetUpTestSuite() { ASSERT_NE(physics_world_init(), nullptr) << thread_scratch_text(); }
  void SetUp() override {
    road_world::SetUp();
    grid_ = std::make_unique<nav_test_zone>(nav_grid{-120, 80, -80, 120, 2, 0});
    // Flat terrain at height 0 over the test zone's cell: x from -511 to 0, z from 0 to 511.
    terrain_ = std::make_unique<flat_test_terrain>();
    float h = -1.0f;
    ASSERT_TRUE(terrain_height_at(-100, 100, false, &h, nullptr));
  }
  void TearDown() override {
    terrain_.reset();
    grid_.reset();
    road_world::TearDown();
  }
  // The building's graph: two path navpoints 4 apart along x from `x` toward -x, z = 100, linked.
  void graph(float x, float y = 0.0f) {
    p1_ = point({x, y, 100}, NAVPOINT_PATH);
    p2_ = point({x - 4, y, 100}, NAVPOINT_PATH, {p1_->handle});
    ASSERT_TRUE(p1_ && p2_ && navpoint_linked(p1_, p2_));
  }
  // A hole in a wall across x at x = -98: 0.3 thick, 1.6 wide, 2.2 high, its sill at `sill`.
  static destroyed_volume wall_hole(float sill) {
    destroyed_volume v;
    v.position = {-98, sill, 100};
    v.local_min = {-0.15f, 0, -0.8f};
    v.local_max = {0.15f, 2.2f, 0.8f};
    return v;
  }
  static std::vector<navpoint*> made_of_kind(uint8_t kind) {
    std::vector<navpoint*> out;
    const world& w = world_main();
    const world_object_list& list = w.type_lists[NAVPOINT_TYPE];
    for (int i = 0; i < list.count; ++i) {
      navpoint* n = navpoint_from_object(w.objects[list.items[i]]);
      if (n && !n->is_being_destroyed() && n->navpoint_type == kind) out.push_back(n);
    }
    return out;
  }

  std::unique_ptr<flat_test_terrain> terrain_;
  std::unique_ptr<nav_test_zone> grid_;
  navpoint *p1_ = nullptr, *p2_ = nullptr;
};

TEST_F(breach_test, a_wall_hole_beside_the_graph_gets_a_breach_linked_into_it_and_to_the_mesh_outside) {
  graph(-100);
  const int made = navpoint_made_in_play_count();
  nav_repair_entry entry;
  breach_navpoints_update(&entry, wall_hole(0));
  const std::vector<navpoint*> breaches = made_of_kind(NAVPOINT_BREACH_WALL);
  ASSERT_EQ(breaches.size(), 1u);
  navpoint* d = breaches[0];
  EXPECT_NEAR(d->position.x, -98.0f, 1e-4f);
  EXPECT_TRUE(navpoint_linked(d, p1_));
  EXPECT_EQ(d->network_id, p1_->network_id);
  const std::vector<navpoint*> outside = made_of_kind(NAVPOINT_TRANSITION);
  ASSERT_EQ(outside.size(), 1u);
  EXPECT_TRUE(navpoint_linked(d, outside[0]));
  EXPECT_GT(outside[0]->position.x, -97.0f) << "on the mesh beyond the wall";
  EXPECT_EQ(outside[0]->network_id, d->network_id);
  EXPECT_EQ(entry.flags, NAV_REPAIR_PROCESSED | NAV_REPAIR_FIRST_DONE | NAV_REPAIR_SECOND_DONE);
  EXPECT_EQ(navpoint_made_in_play_count(), made + 2);
  // A second pass finds the breach in place and makes nothing more.
  nav_repair_entry again;
  breach_navpoints_update(&again, wall_hole(0));
  EXPECT_EQ(made_of_kind(NAVPOINT_BREACH_WALL).size(), 1u);
  EXPECT_EQ(again.flags, NAV_REPAIR_PROCESSED);
}

TEST_F(breach_test, openings_that_do_not_qualify_get_no_navpoints) {
  struct opening_case {
    const char* what;
    float graph_x;
    destroyed_volume v;
  };
  destroyed_volume floor_hole;
  floor_hole.position = {-100, 3, 100};
  floor_hole.local_min = {-0.6f, -0.15f, -0.6f};
  floor_hole.local_max = {0.6f, 0.15f, 0.6f};
  const opening_case cases[] = {
      {"a 1.2 by 1.2 floor hole", -100.0f, floor_hole},
      {"a sill 0.6 above the nearest navpoint", -100.0f, wall_hole(0.6f)},
      {"the nearest graph point 5.5 away", -103.5f, wall_hole(0)},
  };
  for (const opening_case& c : cases) {
    graph(c.graph_x);
    nav_repair_entry entry;
    breach_navpoints_update(&entry, c.v);
    EXPECT_TRUE(made_of_kind(NAVPOINT_BREACH_WALL).empty()) << c.what;
    EXPECT_TRUE(made_of_kind(NAVPOINT_BREACH_FLOOR).empty()) << c.what;
    EXPECT_EQ(entry.flags, NAV_REPAIR_PROCESSED) << c.what;
    object_destroy(p1_, w_, false);
    object_destroy(p2_, w_, false);
  }
}

TEST_F(breach_test, a_second_breach_navpoint_inside_the_same_piece_goes_with_its_neighbours) {
  navpoint* kept = point({-98, 0, 100}, NAVPOINT_BREACH_WALL);
  navpoint* second = point({-98, 0, 100.5f}, NAVPOINT_BREACH_WALL);
  navpoint* keeper_link = point({-99, 0, 100}, NAVPOINT_PATH, {kept->handle});
  const uint8_t neighbour_kinds[] = {NAVPOINT_BREACH_APPROACH, NAVPOINT_TRANSITION, NAVPOINT_BREACH_LANDING};
  std::vector<object_handle> neighbours;
  for (uint8_t kind : neighbour_kinds) neighbours.push_back(point({-96, 0, 100.5f}, kind, {second->handle})->handle);
  navpoint* path = point({-98, 0, 103}, NAVPOINT_PATH, {second->handle});
  ASSERT_TRUE(kept && second && keeper_link && path);
  nav_repair_entry entry;
  breach_navpoints_update(&entry, wall_hole(0));
  EXPECT_FALSE(kept->is_being_destroyed());
  EXPECT_TRUE(second->is_being_destroyed() || !navpoint_from_handle(second->handle));
  for (object_handle h : neighbours) {
    const navpoint* n = navpoint_from_handle(h);
    EXPECT_TRUE(!n || n->is_being_destroyed());
  }
  EXPECT_FALSE(path->is_being_destroyed()) << "a path navpoint is not the breach's own";
}

TEST_F(breach_test, the_nearest_point_of_a_footprint_is_on_a_link_or_on_the_disc) {
  graph(-100);
  float distance = 0.0f;
  navpoint* other = nullptr;
  // Beside the link: its nearest point, the link's other end.
  vector3 q = navpoint_closest_point({-102, 0, 103}, p1_, &distance, &other);
  EXPECT_EQ(other, p2_);
  EXPECT_NEAR(q.x, -102.0f, 1e-4f);
  EXPECT_NEAR(distance, 3.0f, 1e-4f);
  // Within the disc: the disc's rim toward the point, the distance below zero.
  q = navpoint_closest_point({-100.2f, 0, 100}, p1_, &distance, &other);
  EXPECT_EQ(other, nullptr);
  EXPECT_NEAR(q.x, -100.5f, 1e-4f);
  EXPECT_NEAR(distance, -0.3f, 1e-4f);
  // A breach navpoint with its one link is no part of the footprint.
  navpoint* lone = point({-100, 0, 96}, NAVPOINT_BREACH_WALL, {p1_->handle});
  ASSERT_NE(lone, nullptr);
  navpoint_closest_point({-100, 0, 97}, p1_, &distance, &other);
  EXPECT_NE(other, lone);
}

}  // namespace
}  // namespace breach_cases
