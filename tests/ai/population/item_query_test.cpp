// The item box query: the world's item list is scanned up to 100 items and the spatial query
// answers above that; both find the items whose own boxes overlap the turned box, none of the far
// ones.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "ai/population/spawn_helpers.h"
#include "base/matrix.h"
#include "base/message.h"
#include "physics/physics_world.h"
#include "tests/ai/awareness_fixture.h"
#include "tests/weapons/item_rows.h"
#include "weapons/item_table.h"
#include "world/spatial_index.h"

namespace {

class item_query_test : public awareness_testing::awareness_test {
 protected:
  // The spatial index's partitions are sweeps of the physics kit.
  static void SetUpTestSuite() { ASSERT_NE(physics_world_init(), nullptr) << thread_scratch_text(); }
  void SetUp() override {
    awareness_test::SetUp();
    ASSERT_TRUE(item_rows_load({TEST_ITEM_ROW}));
    // The index's partitions get their sweeps when a level starts.
    spatial_index_level_start();
  }
  void TearDown() override {
    awareness_test::TearDown();
    spatial_index_level_end();
    physics_entity_remove_flush();
    item_table_main_clear();
  }
  object* item(vector3 offset) {
    prop_block block;
    item_block(&block, TEST_ITEM_ROW, origin_ + offset);
    object* o = object_create(w_, object_type_id("item"), &block, zone_, OBJECT_HANDLE_NONE);
    prop_block_free(&block);
    EXPECT_NE(o, nullptr) << thread_scratch_text();
    return o;
  }
  std::vector<object_handle> query() {
    spatial_index_flush_all();
    const matrix33 turned = matrix33_make_euler(0.0f, 0.0f, 0.6f);
    object_handle out[256];
    const int n = item_query_obb({-4.0f, -2.0f, -4.0f}, {4.0f, 2.0f, 4.0f}, origin_, turned, out, 256);
    std::vector<object_handle> found(out, out + n);
    std::sort(found.begin(), found.end());
    return found;
  }
};

TEST_F(item_query_test, the_scan_and_the_spatial_query_find_the_same_items_in_the_turned_box) {
  std::vector<object_handle> inside;
  for (int i = 0; i < 5; ++i) inside.push_back(item({static_cast<float>(i) - 2.0f, 0.0f, 1.0f})->handle);
  // 95 more far away: 100 items are scanned.
  for (int i = 0; i < 95; ++i) item({30.0f + static_cast<float>(i % 10) * 3.0f, 0.0f, 30.0f + (i / 10) * 3.0f});
  std::sort(inside.begin(), inside.end());
  EXPECT_EQ(query(), inside);
  // The 101st item, far away too, hands the query to the spatial index: the same set.
  item({-30.0f, 0.0f, -30.0f});
  EXPECT_EQ(query(), inside);
}

}  // namespace
