// The pedestrian route record's walked list.
#include "world/ambient_population.h"

#include <gtest/gtest.h>

namespace {

TEST(ambient_population_test, the_visited_list_drops_its_oldest_entry_when_full) {
  ambient_route route;
  // Two pops more than the list holds, so handles 100 and 101 are pushed out and 102 is the oldest
  // left.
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
  // The last pop left count at 0, so with no point to move the call returns false.
  EXPECT_FALSE(ambient_route_pop_to_visited(&route));
}

}  // namespace
