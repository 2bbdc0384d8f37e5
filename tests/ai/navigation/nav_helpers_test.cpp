// The navigation helpers that need no world: the strict box overlap and the count of vehicles on
// the road ahead over a loop of elements.
#include "ai/navigation/nav_helpers.h"

#include <gtest/gtest.h>

namespace {

TEST(nav_helpers_test, boxes_overlap_only_with_positive_volume) {
  struct row {
    vector3 b_min, b_max;
    bool overlaps;
  };
  const vector3 a_min{0, 0, 0}, a_max{1, 1, 1};
  const row rows[] = {
      {{1, 0, 0}, {2, 1, 1}, false},    // a shared face
      {{1, 1, 1}, {2, 2, 2}, false},    // a shared corner
      {{0.5f, 0, 0}, {2, 1, 1}, true},  // half inside
      {{0.2f, 0.2f, 0.2f}, {0.3f, 0.3f, 0.3f}, true},
      {{0, 0, -2}, {1, 1, -1}, false},
  };
  for (const row& r : rows) {
    EXPECT_EQ(bbox_overlaps(a_min, a_max, r.b_min, r.b_max), r.overlaps);
    EXPECT_EQ(bbox_overlaps(r.b_min, r.b_max, a_min, a_max), r.overlaps);
  }
}

TEST(nav_helpers_test, the_vehicles_ahead_stop_at_an_element_already_counted) {
  // Three elements in a loop, each with one successor; no objects are registered (no world), so
  // the count is 0, and the walk ends after each element was visited once.
  road_graph_element e[3];
  for (int i = 0; i < 3; ++i) {
    e[i].successors[0] = &e[(i + 1) % 3];
    e[i].successor_count = 1;
    e[i].objects[0] = 0x01ff0100 + i;
    e[i].object_count = 1;
    road_graph_ring_add(&e[i]);
  }
  EXPECT_EQ(road_count_vehicles_ahead(&e[0]), 0);
  EXPECT_EQ(road_graph_ring(), &e[0]);
  road_graph_ring_clear();
  EXPECT_EQ(road_graph_ring(), nullptr);
  EXPECT_EQ(e[1].next, nullptr);
  EXPECT_EQ(road_count_vehicles_ahead(nullptr), 0);
}

}  // namespace
