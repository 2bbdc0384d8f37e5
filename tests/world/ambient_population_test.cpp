// The ambient population's regions (one a pedestrian network), the nearest ambient navpoint and
// the route record's walked list.
#include "world/ambient_population.h"
#include "base/random.h"
#include "tests/world/level_objects/road_fixture.h"

namespace {

class ambient_population_test : public road_world {
 protected:
  void SetUp() override {
    road_world::SetUp();
    ambient_regions_clear();
    random_seed(7);
  }
  void TearDown() override {
    ambient_regions_clear();
    road_world::TearDown();
  }
  // A cross of pedestrian points around (0, 0, 0): the centre, then east, west, north and south
  // arms of two points 10 m apart.
  void cross() {
    centre_ = point({0, 0, 0}, NAVPOINT_PEDESTRIAN);
    const vector3 dirs[4] = {{1, 0, 0}, {-1, 0, 0}, {0, 0, 1}, {0, 0, -1}};
    for (int a = 0; a < 4; ++a) {
      arm_[a][0] = point(dirs[a] * 10.0f, NAVPOINT_PEDESTRIAN, {centre_->handle});
      arm_[a][1] = point(dirs[a] * 20.0f, NAVPOINT_PEDESTRIAN, {arm_[a][0]->handle});
    }
  }
  navpoint* centre_ = nullptr;
  navpoint* arm_[4][2] = {};
};

TEST_F(ambient_population_test, every_pedestrian_network_is_one_region_and_patrol_points_are_none) {
  cross();
  navpoint* far_a = point({200, 0, 200}, NAVPOINT_PEDESTRIAN);
  point({210, 0, 200}, NAVPOINT_PEDESTRIAN, {far_a->handle});
  point({-300, 0, 0}, NAVPOINT_PATROL);
  ASSERT_EQ(ambient_region_count(), 2);
  const ambient_region* r = ambient_region_at(0);
  ASSERT_NE(r, nullptr);
  EXPECT_FLOAT_EQ(r->min.x, -20.0f - AMBIENT_REGION_MARGIN);
  EXPECT_FLOAT_EQ(r->max.z, 20.0f + AMBIENT_REGION_MARGIN);
  EXPECT_TRUE(ambient_region_exists_in_box({20, -30, 20}, {80, 30, 80}));        // touches the margin
  EXPECT_FALSE(ambient_region_exists_in_box({30, -30, 30}, {80, 30, 80}));       // between the two
  EXPECT_FALSE(ambient_region_exists_in_box({-330, -30, -30}, {-270, 30, 30}));  // the patrol point
  // A new network loaded later is found without asking for a rebuild.
  point({-300, 0, 10}, NAVPOINT_PEDESTRIAN);
  EXPECT_EQ(ambient_region_count(), 3);
}

TEST_F(ambient_population_test, the_nearest_navpoint_lies_within_the_radius) {
  cross();
  EXPECT_EQ(ambient_navpoint_find_nearest({18, 0, 1}, 5.0f), arm_[0][1]->handle);
  EXPECT_EQ(ambient_navpoint_find_nearest({4, 0, 4}, 6.0f), centre_->handle);
  EXPECT_EQ(ambient_navpoint_find_nearest({40, 0, 40}, 10.0f), OBJECT_HANDLE_NONE);
  EXPECT_EQ(ambient_navpoint_find_nearest({4, 0, 4}, -1.0f), OBJECT_HANDLE_NONE);
}

TEST_F(ambient_population_test, a_full_table_refuses_and_a_bad_box_is_refused) {
  EXPECT_FALSE(ambient_region_add({1, 0, 0}, {0, 0, 0}, OBJECT_HANDLE_NONE));
  EXPECT_FALSE(ambient_region_add({0, 0, 0}, {NAN, 0, 0}, OBJECT_HANDLE_NONE));
  for (int i = 0; i < AMBIENT_REGIONS_MAX; ++i) {
    const float x = static_cast<float>(i) * 100.0f;
    ASSERT_TRUE(ambient_region_add({x, 0, 0}, {x + 1, 1, 1}, OBJECT_HANDLE_NONE)) << i;
  }
  EXPECT_FALSE(ambient_region_add({0, 0, 0}, {1, 1, 1}, OBJECT_HANDLE_NONE));
  EXPECT_TRUE(ambient_region_exists_in_box({12700, 0, 0}, {12700.5f, 1, 1}));
}

TEST_F(ambient_population_test, the_visited_list_drops_its_oldest_entry_when_full) {
  ambient_route route;
  for (int i = 0; i < AMBIENT_VISITED_MAX + 2; ++i) {
    route.points[0] = static_cast<object_handle>(100 + i);
    route.count = 1;
    ASSERT_TRUE(ambient_route_pop_to_visited(&route));
    EXPECT_EQ(route.count, 0);
  }
  EXPECT_EQ(route.visited_count, AMBIENT_VISITED_MAX);
  EXPECT_FALSE(ambient_route_visited(&route, 101));
  EXPECT_TRUE(ambient_route_visited(&route, 102));
  EXPECT_TRUE(ambient_route_visited(&route, 100 + AMBIENT_VISITED_MAX + 1));
  EXPECT_FALSE(ambient_route_pop_to_visited(&route));
}

}  // namespace
