// The spawning code's fixed-array operations at their edges, the lower-case name copy and the
// 44-slot text table.
#include "ai/population/spawn_helpers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/random.h"

namespace {

std::vector<int> items(const fixed_array<int>& a) { return std::vector<int>(a.items, a.items + a.count); }

// Removing index 0 of {1, 2, 3, 4} puts the last item in the gap, giving {4, 2, 3} and true.
// Removing the last index only shortens the array, so the result is false though an item went.
// False with the count unchanged means the index was outside the array.
TEST(spawn_helpers, fixed_array_edges) {
  struct swap_case {
    int index;
    bool moved;
    std::vector<int> after;
  };
  for (const swap_case& c :
       {swap_case{0, true, {4, 2, 3}}, swap_case{3, false, {1, 2, 3}}, swap_case{4, false, {1, 2, 3, 4}},
        swap_case{9, false, {1, 2, 3, 4}}, swap_case{-1, false, {1, 2, 3, 4}}}) {
    int store[4] = {1, 2, 3, 4};
    fixed_array<int> a{store, 4, 4};
    EXPECT_EQ(fixed_array_remove_swap(&a, c.index), c.moved) << c.index;
    EXPECT_EQ(items(a), c.after) << c.index;
  }
  int store[6] = {5, 7, 7, 7, 1, 7};
  fixed_array<int> a{store, 6, 6};
  // Every 7 goes, the trailing one included, and the rest keep their order.
  EXPECT_EQ(items(*fixed_array_remove_value(&a, 7)), (std::vector<int>{5, 1}));
  EXPECT_TRUE(fixed_array_remove_at(&a, 0));
  // One item is left, so index 1 equals the count and is refused.
  EXPECT_FALSE(fixed_array_remove_at(&a, 1));
  EXPECT_EQ(items(a), std::vector<int>{1});
  int small[2];
  fixed_array<int> b{small, 2, 0};
  int source_store[3] = {8, 9, 10};
  // The destination holds two items, so the third is cut off; the array is then full and the push
  // below returns -1.
  EXPECT_EQ(items(*fixed_array_assign(&b, fixed_array<int>{source_store, 3, 3})), (std::vector<int>{8, 9}));
  EXPECT_EQ(fixed_array_push_pair(&b, 11), -1);
}

TEST(spawn_helpers, a_random_item_of_one_element_draws_nothing) {
  int one = 42, out = 0;
  fixed_array<int> a{&one, 1, 1};
  random_seed(77);
  ASSERT_TRUE(fixed_array_random_item(a, &out));
  EXPECT_EQ(out, 42);
  // The first value after the pick must equal the first value after a fresh seeding, which holds
  // only if the pick used none.
  const uint32_t next = random_uint();
  random_seed(77);
  EXPECT_EQ(random_uint(), next);
  fixed_array<int> empty{&one, 1, 0};
  EXPECT_FALSE(fixed_array_random_item(empty, &out));
}

TEST(spawn_helpers, string_lower_copy_keeps_the_buffer_terminated) {
  char buffer[SPAWN_NAME_BUFFER];
  EXPECT_TRUE(string_lower_copy("Default VIZ", buffer));
  EXPECT_STREQ(buffer, "default viz");
  EXPECT_FALSE(string_lower_copy(nullptr, buffer));
  EXPECT_STREQ(buffer, "");
  // Null still leaves an empty string behind, so the buffer can be read after a failure.
  const std::string long_text(300, 'Q');
  EXPECT_FALSE(string_lower_copy(long_text.c_str(), buffer));
  EXPECT_EQ(std::string(buffer), std::string(255, 'q'));
  // 255 characters and the terminator just fit; 256 are cut and reported as false.
  EXPECT_FALSE(string_lower_copy(std::string(256, 'a').c_str(), buffer));
  EXPECT_TRUE(string_lower_copy(std::string(255, 'a').c_str(), buffer));
}

TEST(spawn_helpers, the_text_table_refuses_a_45th_key) {
  spawn_name_table table;
  for (int i = 0; i < 44; ++i) {
    const std::string key = "key " + std::to_string(i);
    ASSERT_NE(table.insert(key.c_str(), i), 0xffu) << i;
  }
  EXPECT_EQ(table.insert("key 44", 44), 0xffu);
  // Keys are found whatever their case; 0xff is the answer for "no slot".
  EXPECT_NE(table.find_slot("KEY 7"), 0xffu);
  spawn_float_table floats;
  EXPECT_NE(floats.insert(123u, 1.5f), 0xffu);
  EXPECT_TRUE(floats.contains(123u));
}

}  // namespace
