// The restorable objects: an equal list is shared and another one copied, a spawn object keeps its
// first list, bad input and a full registry (entries or stored handles) refuse with a reason, and
// clearing empties it.
#include <gtest/gtest.h>

#include <numeric>
#include <vector>

#include "app/restorable_objects.h"
#include "base/message.h"

namespace {

class restorable_objects : public ::testing::Test {
 protected:
  void SetUp() override { restorable_objects_clear(); }
  void TearDown() override { restorable_objects_clear(); }
  static std::vector<uint32_t> handles(int count, uint32_t first) {
    std::vector<uint32_t> list(static_cast<size_t>(count));
    std::iota(list.begin(), list.end(), first);
    return list;
  }
  static bool add(uint32_t spawn, const std::vector<uint32_t>& list) {
    return restorable_objects_register(spawn, list.data(), static_cast<int>(list.size()));
  }
  static std::vector<uint32_t> listed(uint32_t spawn) {
    const restorable_list l = restorable_objects_find(spawn);
    return l.handles ? std::vector<uint32_t>(l.handles, l.handles + l.count) : std::vector<uint32_t>{};
  }
};

TEST_F(restorable_objects, an_equal_list_is_shared_another_is_copied_and_a_spawn_object_keeps_its_first) {
  const std::vector<uint32_t> walls = handles(3, 0x100), gates = handles(2, 0x200), longer = handles(4, 0x100);
  ASSERT_TRUE(add(0x10, walls));
  ASSERT_TRUE(add(0x11, walls));
  EXPECT_EQ(restorable_objects_find(0x11).handles, restorable_objects_find(0x10).handles) << "one stored list";
  EXPECT_EQ(restorable_objects_handles_stored(), 3);
  // A list that starts like a stored one but is longer is not equal to it.
  ASSERT_TRUE(add(0x12, longer));
  ASSERT_TRUE(add(0x13, gates));
  EXPECT_EQ(restorable_objects_handles_stored(), 9);
  EXPECT_EQ(listed(0x12), longer);
  EXPECT_EQ(listed(0x13), gates);
  msg_clear();
  EXPECT_FALSE(add(0x10, gates));
  EXPECT_NE(thread_scratch_text()[0], '\0');
  EXPECT_EQ(listed(0x10), walls);
  EXPECT_EQ(restorable_objects_count(), 4);
  EXPECT_TRUE(listed(0x14).empty());
  restorable_objects_clear();
  EXPECT_EQ(restorable_objects_count(), 0);
  EXPECT_TRUE(listed(0x10).empty());
  EXPECT_TRUE(add(0x10, gates)) << "a cleared registry takes the spawn object again";
}

TEST_F(restorable_objects, bad_input_and_a_full_registry_are_refused_with_a_reason) {
  const std::vector<uint32_t> one = handles(1, 0x300);
  const struct {
    const char* what;
    uint32_t spawn;
    int count;
  } refused[] = {{"no spawn object", 0xffffffffu, 1},
                 {"an empty list", 0x20, 0},
                 {"a list above the limit", 0x21, RESTORABLE_LIST_MAX + 1}};
  const std::vector<uint32_t> many = handles(RESTORABLE_LIST_MAX + 1, 0x1000);
  for (const auto& c : refused) {
    SCOPED_TRACE(c.what);
    msg_clear();
    EXPECT_FALSE(restorable_objects_register(c.spawn, many.data(), c.count));
    EXPECT_NE(thread_scratch_text()[0], '\0');
  }
  EXPECT_EQ(restorable_objects_count(), 0);
  EXPECT_TRUE(add(0x22, handles(RESTORABLE_LIST_MAX, 0x1000))) << "the limit itself is taken";

  // The store of handles fills before the entries: each list is its own.
  restorable_objects_clear();
  const int lists = RESTORABLE_HANDLE_CAPACITY / RESTORABLE_LIST_MAX;
  for (int i = 0; i < lists; ++i) ASSERT_TRUE(add(0x400 + i, handles(RESTORABLE_LIST_MAX, 0x10000 * (i + 1)))) << i;
  const int room = RESTORABLE_HANDLE_CAPACITY - restorable_objects_handles_stored();
  msg_clear();
  EXPECT_FALSE(add(0x500, handles(room + 1, 0x900000)));
  EXPECT_NE(thread_scratch_text()[0], '\0');
  EXPECT_TRUE(add(0x501, handles(RESTORABLE_LIST_MAX, 0x10000))) << "a shared list needs no room";
  ASSERT_GT(room, 0);
  EXPECT_TRUE(add(0x502, handles(room, 0x900000)));
  EXPECT_EQ(restorable_objects_handles_stored(), RESTORABLE_HANDLE_CAPACITY);

  // The entries fill with lists that are shared.
  restorable_objects_clear();
  for (int i = 0; i < RESTORABLE_ENTRY_CAPACITY; ++i) ASSERT_TRUE(add(0x600 + i, one)) << i;
  msg_clear();
  EXPECT_FALSE(add(0x600 + RESTORABLE_ENTRY_CAPACITY, one));
  EXPECT_NE(thread_scratch_text()[0], '\0');
  EXPECT_EQ(restorable_objects_count(), RESTORABLE_ENTRY_CAPACITY);
  EXPECT_EQ(restorable_objects_handles_stored(), 1);
}

}  // namespace
