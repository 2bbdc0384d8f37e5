// The world state's small helpers: the 32-slot name table (full, repeated and long keys, keys
// copied by every insert form), the bounded appends, an object's box, and the two cell searches
// over a walkable grid on flat terrain.
#include "ai/campaign/world_state_helpers.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

#include "base/math_scalar.h"
#include "base/matrix.h"
#include "physics/physics_world.h"
#include "physics/queries.h"
#include "tests/ai/flat_terrain.h"
#include "tests/ai/nav_fixture.h"
#include "world/object.h"

namespace world_state_helper_cases {
namespace {

TEST(world_state_name_table, holds_32_keys_keeps_the_first_value_and_31_characters) {
  world_state_name_table t;
  hash_table_init(&t);
  char key[16];
  for (int i = 0; i < 32; ++i) {
    snprintf(key, sizeof key, "name_%d", i);
    const uint32_t v = static_cast<uint32_t>(i);
    ASSERT_TRUE(world_state_name_insert(&t, key, &v)) << i;
  }
  EXPECT_EQ(hash_table_insert_key("name_32", &t), WORLD_STATE_NAME_NONE);
  EXPECT_FALSE(world_state_name_add(&t, "name_33"));
  EXPECT_EQ(t.count(), 32u);
  EXPECT_FALSE(t.contains("name_32"));
  hash_table_init(&t);
  const uint32_t one = 1, two = 2;
  ASSERT_TRUE(world_state_name_insert(&t, "alpha", &one));
  EXPECT_FALSE(world_state_name_insert(&t, "alpha", &two));
  EXPECT_EQ(hash_table_insert_key("alpha", &t), WORLD_STATE_NAME_NONE);
  EXPECT_EQ(*t.find("alpha"), 1u);
  EXPECT_EQ(world_state_name_find_slot(&t, t.bucket_of("alpha"), "alpha"), t.find_slot("alpha"));
  EXPECT_EQ(world_state_name_find_slot(&t, t.bucket_of("beta"), "beta"), WORLD_STATE_NAME_NONE);
  const char* forty = "abcdefghijklmnopqrstuvwxyz0123456789ABCD";
  ASSERT_TRUE(world_state_name_add(&t, forty));
  EXPECT_STREQ(t.key(t.find_slot(forty)), "abcdefghijklmnopqrstuvwxyz01234");
  EXPECT_FALSE(world_state_name_insert(&t, nullptr, &one));
}

TEST(world_state_name_table, every_insert_form_keeps_its_own_copy_of_the_key) {
  world_state_name_table t;
  hash_table_init(&t);
  char a[8] = "first", b[8] = "second";
  const uint32_t v = 7;
  ASSERT_NE(hash_table_insert_key(a, &t), WORLD_STATE_NAME_NONE);
  ASSERT_TRUE(world_state_name_insert(&t, b, &v));
  snprintf(a, sizeof a, "gone");
  snprintf(b, sizeof b, "gone2");
  EXPECT_TRUE(t.contains("first"));
  EXPECT_EQ(*t.find("second"), 7u);
  EXPECT_FALSE(t.contains("gone"));
  // Built from pairs: a repeated key keeps its first value, the list ends at the null key.
  char c[8] = "one";
  const world_state_name_pair pairs[] = {{c, 1}, {"two", 2}, {"ONE", 3}, {nullptr, 4}, {"four", 4}};
  EXPECT_EQ(world_state_name_table_build(&t, pairs), 2);
  c[0] = 'x';
  EXPECT_EQ(*t.find("one"), 1u);
  EXPECT_FALSE(t.contains("four"));
}

struct record28 {
  int32_t words[7];
};

TEST(world_state_appends, a_full_array_answers_minus_one_and_keeps_its_count) {
  vector3 items[2];
  fixed_array<vector3> a{items, 2, 0};
  EXPECT_EQ(fixed_array_push_vec3(&a, {1, 2, 3}), 0);
  EXPECT_EQ(fixed_array_push_vec3(&a, {4, 5, 6}), 1);
  EXPECT_EQ(fixed_array_push_vec3(&a, {7, 8, 9}), -1);
  EXPECT_EQ(a.count, 2);
  EXPECT_EQ(items[1].y, 5.0f);
  record28 records[1];
  fixed_array<record28> r{records, 1, 0};
  EXPECT_EQ(fixed_array_push_28(&r, record28{{1, 2, 3, 4, 5, 6, 7}}), 0);
  EXPECT_EQ(fixed_array_push_28(&r, record28{}), -1);
  EXPECT_EQ(records[0].words[6], 7);
}

class box_object : public object {
 public:
  const char* get_class_name() override { return "test_box"; }
  void release() override {}
  void get_local_bbox(vector3* min, vector3* max) override {
    *min = lo;
    *max = hi;
  }
  vector3 lo{-1, 0, -1}, hi{1, 2, 1};
};

TEST(world_state_box, a_point_is_tested_against_the_turned_box) {
  box_object o;
  o.position = {10, 0, 0};
  o.hi = {3, 1, 1};
  o.lo = {0, -1, 0};
  // A quarter turn about y: the box's local x runs along world -z.
  matrix33_rotation_y(o.orientation, PI_2);
  EXPECT_TRUE(object_box_contains_point(&o, {10, 0, -2.5f}));
  EXPECT_FALSE(object_box_contains_point(&o, {12.5f, 0, 0}));
  EXPECT_FALSE(object_box_contains_point(nullptr, {0, 0, 0}));
}

// A 20 x 20 grid of 2 m squares at x -120..-100, z 100..120 over flat terrain at height 0.
class world_state_cells : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_NE(physics_world_init(), nullptr) << thread_scratch_text(); }
  void SetUp() override {
    grid_ = std::make_unique<nav_test_zone>(nav_grid{-120, 100, -100, 120, 2, 0});
    terrain_ = std::make_unique<flat_test_terrain>();
  }
  void TearDown() override {
    terrain_.reset();
    grid_.reset();
    nav_zones_clear();
  }
  // Blocks every foot cell whose centre lies within the square of half size `half` about (x, z).
  void block_square(float x, float z, float half) {
    for (nav_cell& c : grid_->foot().cells) {
      const vector3 m = nav_cell_center(&c);
      if (fabsf(m.x - x) < half && fabsf(m.z - z) < half) c.flags |= NAV_CELL_BLOCKED;
    }
  }
  std::unique_ptr<flat_test_terrain> terrain_;
  std::unique_ptr<nav_test_zone> grid_;
};

TEST_F(world_state_cells, the_free_point_is_the_nearest_open_cell_outside_the_box) {
  box_object o;
  o.position = {-110, 5, 110};  // lifted: the search stands on the terrain
  vector3 out;
  ASSERT_TRUE(nav_free_point_near_object(&o, &out));
  EXPECT_FALSE(object_box_contains_point(&o, out));
  EXPECT_NEAR(out.y, 0.0f, 1e-4f);
  const float dx = out.x + 110, dz = out.z - 110;
  EXPECT_LT(dx * dx + dz * dz, 4.0f);
  // Every cell within reach blocked or inside the box: none.
  block_square(-110, 110, 4);
  EXPECT_FALSE(nav_free_point_near_object(&o, &out));
  // No object, an object at the origin, a place off the loaded terrain.
  EXPECT_FALSE(nav_free_point_near_object(nullptr, &out));
  box_object origin;
  origin.position = {0, 0, 0};
  EXPECT_FALSE(nav_free_point_near_object(&origin, &out));
  box_object away;
  away.position = {600, 0, 600};
  EXPECT_FALSE(nav_free_point_near_object(&away, &out));
}

TEST_F(world_state_cells, the_open_point_walks_through_blocked_cells_to_the_one_nearest_the_reference) {
  vector3 out;
  // An open target cell answers at once with its own centre.
  ASSERT_TRUE(nav_open_point_near({-110.5f, 0, 110.3f}, {-100, 0, 100}, &out));
  EXPECT_LT(fabsf(out.x + 110.5f), 1.5f);
  EXPECT_LT(fabsf(out.z - 110.3f), 1.5f);
  // The target inside a blocked block of 8 x 8 m: the open ring around it, on the reference's side.
  block_square(-110, 110, 4);
  ASSERT_TRUE(nav_open_point_near({-110, 0, 110}, {-100, 0, 110}, &out));
  EXPECT_GT(out.x, -106.0f);
  EXPECT_LT(out.x, -104.0f);
  ASSERT_TRUE(nav_open_point_near({-110, 0, 110}, {-120, 0, 110}, &out));
  EXPECT_LT(out.x, -114.0f);
  // Off the mesh: no start cell.
  EXPECT_FALSE(nav_open_point_near({-300, 0, 300}, {-100, 0, 110}, &out));
  // Everything blocked: no open cell.
  block_square(-110, 110, 20);
  EXPECT_FALSE(nav_open_point_near({-110, 0, 110}, {-100, 0, 110}, &out));
}

}  // namespace
}  // namespace world_state_helper_cases
