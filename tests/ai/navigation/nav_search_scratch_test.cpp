// Waypoint rings and the searches' open lists: the pool's free ring, capacities from the free
// temporary pool, ids and their wrap, full scratch, and the stable order of equal keys.
#include "ai/navigation/nav_search_scratch.h"

#include <gtest/gtest.h>

#include <vector>

#include "ai/navigation/nav_state_reset.h"
#include "ai/navigation/nav_waypoints.h"
#include "base/mempool_virtual.h"
#include "tests/ai/nav_fixture.h"
#include "world/level_objects/navpoint.h"

namespace {

// Checks the fixed-size storage behind path searches by filling it to its limit, reading the
// refusal, then draining it and comparing counts and order. The tests share global state: the
// common temporary pool, the waypoint pool and the search id counters. Each test therefore starts
// from a reset, and the pool mark is taken after it. Teardown ends both searches before releasing
// to that mark, because their scratch lies in the pool above it. It also runs after tests that
// have already ended their searches, so a repeated end has to be harmless.
class nav_scratch_test : public ::testing::Test {
 protected:
  void SetUp() override {
    nav_state_reset();
    mark_ = common_mempool()->get_mark();
  }
  void TearDown() override {
    nav_search_end();
    road_search_end();
    common_mempool()->release_to_mark(mark_);
    nav_zones_clear();
  }
  // Leaves exactly `bytes` free in the temporary pool.
  void leave_free(size_t bytes) {
    virtual_mempool* pool = common_mempool();
    ASSERT_GE(pool->available(), bytes);
    if (pool->available() > bytes) {
      ASSERT_NE(pool->allocate(pool->available() - bytes, 1), nullptr);
    }
    ASSERT_EQ(pool->available(), bytes);
  }
  size_t mark_ = 0;
};

TEST_F(nav_scratch_test, the_waypoint_pool_empties_refuses_and_recovers_and_rings_pass_their_head_on) {
  std::vector<nav_path_point*> taken;
  for (int i = 0; i < NAV_PATH_POINTS_MAX; ++i) {
    nav_path_point* p = nav_path_point_alloc({float(i), 0, 0}, NAV_HANDLE_NONE, OBJECT_HANDLE_NONE);
    ASSERT_NE(p, nullptr) << i;
    EXPECT_EQ(p->next, nullptr);
    EXPECT_EQ(p->remaining_length, 0.0f);
    EXPECT_EQ(p->detour_group, -1);
    taken.push_back(p);
  }
  EXPECT_EQ(nav_waypoints_free_count(), 0);
  EXPECT_EQ(nav_path_point_alloc_blank(), nullptr);
  nav_path_point_free(taken.back(), nullptr);
  taken.pop_back();
  // Every other point is still taken, so this allocation can only succeed with the point just
  // freed.
  nav_path_point* again = nav_path_point_alloc_blank();
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->cell, NAV_HANDLE_NONE);
  taken.push_back(again);

  // A ring of three: freeing the head makes its successor the head.
  nav_path_point* ring = nullptr;
  for (int i = 0; i < 3; ++i) nav_path_append(&ring, taken[i]);
  ASSERT_EQ(nav_path_count(ring), 3);
  // With points 0, 1, 2 in the ring, freeing 0 returns 1 and moves the caller's head to it. The
  // links close around the gap, so the new head's previous is 2.
  EXPECT_EQ(nav_path_point_free_next(ring, &ring), taken[1]);
  EXPECT_EQ(ring, taken[1]);
  EXPECT_EQ(ring->previous, taken[2]);
  EXPECT_EQ(nav_path_point_free_next(taken[2], &ring), nullptr);  // its successor is the head: the end
  nav_path_point_free(ring, &ring);
  EXPECT_EQ(ring, nullptr);
  // Clearing an empty ring must add nothing to the free list; the count stays at the three points
  // freed above.
  nav_path_clear(&ring);
  EXPECT_EQ(nav_waypoints_free_count(), 3);
  for (size_t i = 3; i < taken.size(); ++i) nav_path_point_free(taken[i], nullptr);
  EXPECT_EQ(nav_waypoints_free_count(), NAV_PATH_POINTS_MAX);
}

TEST_F(nav_scratch_test, capacities_come_from_the_free_pool_and_a_new_begin_releases_the_old_scratch) {
  struct row {
    size_t free;
    int cells, roads;
  };
  // The free bytes set the capacity until a cap applies: 240000 / 4000 and 6000 / 100 both come to
  // 60 bytes a state. Cells stop at 4096, while roads already stop at 3064 in the first row.
  for (const row& r : {row{240000, 4000, 3064}, row{1000000, 4096, 3064}, row{6000, 100, 100}}) {
    SCOPED_TRACE(r.free);
    leave_free(r.free);
    nav_search_begin();
    EXPECT_EQ(nav_search_scratch_get().capacity, r.cells);
    nav_search_end();
    road_search_begin();
    EXPECT_EQ(road_search_scratch_get().capacity, r.roads);
    road_search_end();
    EXPECT_EQ(common_mempool()->available(), r.free);
    // Drops the filler block from leave_free, which would otherwise leave too little for a later,
    // larger row.
    common_mempool()->release_to_mark(mark_);
  }
  // Two begins in a row: two ids, one allocation.
  const int32_t a = nav_search_begin();
  const size_t used = common_mempool()->used();
  const int32_t b = nav_search_begin();
  EXPECT_NE(a, b);
  EXPECT_EQ(common_mempool()->used(), used);
  nav_search_end();
  EXPECT_EQ(common_mempool()->used(), mark_);
}

TEST_F(nav_scratch_test, ids_never_reach_zero_and_a_wrap_clears_the_stale_stamps) {
  nav_test_zone z(nav_grid{0, 0, 2, 2, 1, 0});
  EXPECT_EQ(nav_search_begin(), 1);  // after the reset
  nav_cell* c = z.cell(0);
  ASSERT_TRUE(nav_search_push(c, {}, 1, 1, -1));
  EXPECT_NE(nav_search_node_of(c), nullptr);
  // 2^32 searches later the counter comes round to this stamp again.
  nav_search_ids_set(-1);
  // Counting on from -1 gives 0, which is skipped. The cell still carries stamp 1 from the first
  // search, so without the clearing it would pass for a node of this one.
  EXPECT_EQ(nav_search_begin(), 1);
  EXPECT_EQ(nav_search_node_of(c), nullptr);
  EXPECT_EQ(node_heap_begin(), 1);
  EXPECT_EQ(road_search_begin(), 1);
}

TEST_F(nav_scratch_test, a_full_scratch_refuses_unchanged_and_equal_keys_pop_oldest_first) {
  nav_test_zone z(nav_grid{0, 0, 3, 1, 1, 0});
  leave_free(3 * NAV_SEARCH_BYTES_PER_STATE);
  nav_search_begin();
  ASSERT_EQ(nav_search_scratch_get().capacity, 3);
  nav_cell* c[6];
  for (int i = 0; i < 6; ++i) c[i] = z.cell(i);
  ASSERT_TRUE(nav_search_push(c[0], {}, 2, 3, -1));  // key 5
  ASSERT_TRUE(nav_search_push(c[1], {}, 4, 1, 0));   // key 5, pushed later
  ASSERT_TRUE(nav_search_push(c[2], {}, 1, 1, 1));   // key 2
  // A refused push must not stamp the cell, or a lookup would take it for part of the search.
  const uint32_t stamp = c[3]->stamp;
  EXPECT_FALSE(nav_search_push(c[3], {}, 0, 0, 2));
  EXPECT_EQ(nav_search_scratch_get().node_count, 3);
  EXPECT_EQ(nav_search_scratch_get().open_count, 3);
  EXPECT_EQ(c[3]->stamp, stamp);
  EXPECT_EQ(nav_search_pop(), c[2]);
  EXPECT_EQ(nav_search_pop(), c[0]);
  EXPECT_EQ(nav_search_pop(), c[1]);
  EXPECT_EQ(nav_search_pop(), nullptr);
  // A popped cell keeps its node and only loses its open mark.
  EXPECT_EQ(nav_search_node_of(c[0])->open, 0);
  nav_search_end();
  common_mempool()->release_to_mark(mark_);

  // A larger heap: lowered costs move up, pops come out in key order.
  nav_search_begin();
  const float keys[6] = {5, 3, 8, 1, 9, 2};
  for (int i = 0; i < 6; ++i) ASSERT_TRUE(nav_search_push(c[i], {}, keys[i], 0, -1));
  // Writing the cost directly leaves the heap out of order until the sift from the node's current
  // index.
  nav_search_node_of(c[4])->cost = 0.5f;  // 9 becomes the least
  nav_search_sift_up(nav_search_node_of(c[4])->heap_index);
  // Sorted keys are 0.5, 1, 2, 3, 5, 8, held by cells 4, 3, 5, 1, 0, 2.
  const int order[6] = {4, 3, 5, 1, 0, 2};
  for (int i : order) EXPECT_EQ(nav_search_pop(), c[i]);
}

TEST_F(nav_scratch_test, the_navpoint_heap_refuses_its_513th_navpoint_and_keeps_order) {
  static navpoint points[NODE_HEAP_MAX + 1];
  node_heap_begin();
  for (int i = 0; i < NODE_HEAP_MAX; ++i) {
    // Costs run 0, 37, 74, 10 and so on, scattered over 0 to 100. They repeat after 101 pushes, so
    // the pops below may be equal but never fall.
    points[i].search_cost = static_cast<float>((i * 37) % 101);
    points[i].search_heuristic = 0.0f;
    ASSERT_TRUE(node_heap_push(&points[i]));
  }
  EXPECT_FALSE(node_heap_push(&points[NODE_HEAP_MAX]));
  EXPECT_EQ(node_heap_get().count, NODE_HEAP_MAX);
  float last = -1.0f;
  for (int i = 0; i < NODE_HEAP_MAX; ++i) {
    navpoint* n = node_heap_pop();
    ASSERT_NE(n, nullptr);
    EXPECT_GE(n->search_cost, last);
    last = n->search_cost;
  }
  EXPECT_EQ(node_heap_pop(), nullptr);
}

}  // namespace
