// The fixed-point kd-tree: its pool, the build's refusals, queries against a brute-force overlap
// test over seeded random tables, and the float-to-fixed conversion of a box maximum.
#include "render/scene/kdtree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "tests/render/partition_fixture.h"

namespace {

// Checks a spatial query structure by comparing its answers with a plain loop over the same items.
// The fixture owns the item and node arrays, and the tree only borrows pointers to them, so items
// must all be added before build hands the arrays over; a later add may move the storage the tree
// points to. Each test then goes through query, which sorts the payloads it gets back, because the
// tree's order of visiting is not part of what is tested.
struct kdtree : render_test::partition_fixture {
  rl_fp_kdtree* tree = nullptr;
  std::vector<rl_fp_kdtree_item> items;
  std::vector<rl_fp_kdtree_node> nodes;

  void SetUp() override {
    partition_fixture::SetUp();
    tree = rl_fp_kdtree_new();
    ASSERT_NE(tree, nullptr);
  }
  // Clearing the pointer makes a second call harmless, since the tree is given back only while it
  // is set.
  void release_partitions() override {
    if (tree != nullptr) tree->release();
    tree = nullptr;
  }
  void add(const vector3& min, const vector3& max, uint32_t payload) {
    rl_fp_kdtree_item item;
    bbox16_from_min_max(item.box, min, max);
    item.payload = payload;
    items.push_back(item);
  }
  // Hands the storage to the tree and builds it.
  bool build(int node_capacity) {
    // At least one node is allocated, so the pointer given to the tree is usable even for capacity
    // 0; the tree is still told the real capacity.
    nodes.assign(std::max(node_capacity, 1), rl_fp_kdtree_node{});
    tree->items = items.data();
    tree->item_count = int32_t(items.size());
    tree->nodes = nodes.data();
    tree->node_capacity = node_capacity;
    return rl_fp_kdtree_build(tree);
  }
  // The default capacity of 4096 is well above the largest table here, 800 items, so lists are cut
  // short only where a test passes a small capacity. Sorting keeps duplicates, so an item reported
  // twice would fail a comparison.
  std::vector<uint32_t> query(const vector3& min, const vector3& max, int capacity = 4096) {
    std::vector<const rl_fp_kdtree_item*> storage(capacity);
    rl_fp_kdtree_list list;
    list.capacity = capacity;
    list.items = storage.data();
    rl_fp_kdtree_query(tree, min, max, list);
    std::vector<uint32_t> payloads;
    for (int i = 0; i < list.count; ++i) payloads.push_back(list.items[i]->payload);
    std::sort(payloads.begin(), payloads.end());
    return payloads;
  }
  // The query box goes through the same fixed-point conversion as the items, so the reference
  // answer is decided on rounded coordinates, not on the original floats.
  std::vector<uint32_t> brute_force(const vector3& min, const vector3& max) const {
    bbox16 q;
    bbox16_from_min_max(q, min, max);
    std::vector<uint32_t> payloads;
    for (const rl_fp_kdtree_item& item : items)
      if (bbox16_overlap(item.box, q)) payloads.push_back(item.payload);
    std::sort(payloads.begin(), payloads.end());
    return payloads;
  }
};

TEST_F(kdtree, trees_come_from_the_pool_tagged_and_cleared) {
  EXPECT_EQ(tree->tag, RL_FP_KDTREE_TAG);
  EXPECT_EQ(tree->node_count, 0);
  EXPECT_EQ(tree->items, nullptr);
  EXPECT_EQ(rl_fp_kdtree_pool().capacity(), 6800u);
}

TEST_F(kdtree, one_item_is_answered_by_testing_it) {
  add(vector3{0, 0, 0}, vector3{1, 1, 1}, 7);
  EXPECT_FALSE(build(0));  // nothing to build for one item
  EXPECT_EQ(query(vector3{0.5f, 0.5f, 0.5f}, vector3{2, 2, 2}), std::vector<uint32_t>{7});
  EXPECT_TRUE(query(vector3{1, 0, 0}, vector3{2, 1, 1}).empty());  // touching is not overlapping
}

TEST_F(kdtree, too_little_node_storage_builds_nothing_and_queries_find_nothing) {
  for (int i = 0; i < 10; ++i) add(vector3{float(i), 0, 0}, vector3{float(i) + 0.5f, 1, 1}, uint32_t(i));
  // Ten items need room for nine nodes, one less than the item count: eight is refused outright
  // and nine is accepted, though the build may use fewer.
  EXPECT_FALSE(build(8));
  EXPECT_EQ(tree->node_count, 0);
  EXPECT_TRUE(query(vector3{-100, -100, -100}, vector3{100, 100, 100}).empty());
  EXPECT_TRUE(build(9));
  EXPECT_GT(tree->node_count, 1);
  EXPECT_LE(tree->node_count, 9);
}

TEST_F(kdtree, a_query_fills_at_most_the_list_capacity) {
  for (int i = 0; i < 40; ++i) add(vector3{float(i), 0, 0}, vector3{float(i) + 0.5f, 1, 1}, uint32_t(i));
  ASSERT_TRUE(build(39));
  EXPECT_EQ(query(vector3{-1, -1, -1}, vector3{100, 2, 2}, 5).size(), 5u);
  EXPECT_EQ(query(vector3{-1, -1, -1}, vector3{100, 2, 2}).size(), 40u);
}

// Item sets by seed and shape: scattered boxes, many identical boxes, boxes nested inside each
// other (a deep tree) and long thin slabs; random query boxes must find what brute force finds.
TEST_F(kdtree, random_items_and_queries_match_a_brute_force_overlap_test) {
  enum shape { SCATTERED, IDENTICAL, NESTED, SLABS };
  struct row {
    uint32_t seed;
    int count;
    shape kind;
  };
  const row rows[] = {{1, 2, SCATTERED},   {2, 3, SCATTERED},   {3, 17, SCATTERED},
                      {4, 200, SCATTERED}, {5, 500, SCATTERED}, {6, 50, IDENTICAL},
                      {7, 300, NESTED},    {8, 300, SLABS},     {9, 800, SCATTERED}};
  for (const row& r : rows) {
    SCOPED_TRACE(testing::Message() << "seed " << r.seed << " count " << r.count);
    std::mt19937 rng(r.seed);
    std::uniform_real_distribution<float> pos(-100.0f, 100.0f), size(0.0f, 20.0f);
    items.clear();
    for (int i = 0; i < r.count; ++i) {
      vector3 min{pos(rng), pos(rng), pos(rng)};
      vector3 extent{size(rng), size(rng), size(rng)};
      // The random values above are drawn even when a shape replaces them. Boxes that all coincide
      // cannot be told apart by any splitting plane.
      if (r.kind == IDENTICAL) min = vector3{1, 2, 3}, extent = vector3{4, 4, 4};
      if (r.kind == NESTED) {
        // Each box is 0.05 further in on every side, so box 299 is inset by 14.95 and still 170.1
        // wide. One fixed-point step is 1/16, or 0.0625, so neighbouring boxes can share rounded
        // coordinates.
        float inset = 0.05f * float(i);
        min = vector3{-100 + inset, -100 + inset, -100 + inset};
        extent = vector3{200 - 2 * inset, 200 - 2 * inset, 200 - 2 * inset};
      }
      if (r.kind == SLABS) extent = vector3{0.1f, 200.0f, size(rng)};
      add(min, min + extent, uint32_t(i));
    }
    ASSERT_TRUE(build(r.count - 1)) << thread_scratch_text();
    for (int q = 0; q < 100; ++q) {
      vector3 min{pos(rng), pos(rng), pos(rng)};
      vector3 max = min + vector3{size(rng) * 2, size(rng) * 2, size(rng) * 2};
      ASSERT_EQ(query(min, max), brute_force(min, max)) << "query " << q;
    }
  }
}

TEST_F(kdtree, fixed_box_maximum_rounds_up_and_leaves_the_minimum) {
  bbox16 box;
  box.min[0] = box.min[1] = box.min[2] = -5;
  // At 16 steps per unit, 0.01 becomes 0.16 and rounds up to 1, -0.01 becomes -0.16 and rounds up
  // to 0, and 2.0 is exactly 32. Rounding a maximum upwards means the box never loses part of what
  // it covers.
  fixed_box_set_max(vector3{0.01f, -0.01f, 2.0f}, box);
  EXPECT_EQ(box.max[0], 1);
  EXPECT_EQ(box.max[1], 0);
  EXPECT_EQ(box.max[2], 32);
  EXPECT_EQ(box.min[0], -5);
  // Values beyond the 16-bit range are clamped to its ends instead of wrapping round to the other
  // sign.
  fixed_box_set_max(vector3{1e9f, -1e9f, 0.0f}, box);
  EXPECT_EQ(box.max[0], 32767);
  EXPECT_EQ(box.max[1], -32768);
}

}  // namespace
