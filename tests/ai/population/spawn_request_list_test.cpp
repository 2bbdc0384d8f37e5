/*
 * Checks a fixed-size request list: initialising it over garbage, pushing entries until it refuses
 * more, and resetting a single entry. A push returns the index it filled, or -1 once count has
 * reached capacity. Init comes before the first push, because it sets the count and capacity that
 * push works from.
 */
#include "ai/population/spawn_request_list.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(spawn_request_list, init_clears_a_used_list_and_keeps_the_value) {
  spawn_request_list list;
  // Fills the list with 0xab bytes so that a field which init leaves alone shows up as garbage
  // instead of passing by luck as zero.
  std::memset(static_cast<void*>(&list), 0xab, sizeof list);
  spawn_request_list_init(&list, 77);
  EXPECT_EQ(list.count, 0);
  EXPECT_EQ(list.capacity, SPAWN_REQUEST_ENTRIES);
  EXPECT_EQ(list.value, 77);
  for (const spawn_request_entry& e : list.entries) {
    EXPECT_EQ(e.object, OBJECT_HANDLE_NONE);
    EXPECT_EQ(e.second, OBJECT_HANDLE_NONE);
    EXPECT_EQ(e.flags, 0u);
    EXPECT_EQ(e.position.x, 0.0f);
    EXPECT_EQ(e.orientation.forward.z, 1.0f);
    EXPECT_EQ(e.orientation.right.x, 1.0f);
  }
}

TEST(spawn_request_list, push_copies_entries_in_order_until_full) {
  spawn_request_list list;
  spawn_request_list_init(&list, 0);
  spawn_request_entry entry;
  spawn_request_entry_init(&entry, 0x100);
  entry.flags = 0x5;
  entry.position = {1.0f, 2.0f, 3.0f};
  for (int i = 0; i < SPAWN_REQUEST_ENTRIES; ++i) {
    // The same local entry is changed and pushed again, so the distinct handles read back below
    // show that push stores a copy.
    entry.object = 0x100 + i;
    EXPECT_EQ(spawn_request_list_push(&list, entry), i);
  }
  entry.object = 0x999;
  EXPECT_EQ(spawn_request_list_push(&list, entry), -1) << "the eleventh entry has no room";
  EXPECT_EQ(list.count, SPAWN_REQUEST_ENTRIES);
  for (int i = 0; i < SPAWN_REQUEST_ENTRIES; ++i) {
    EXPECT_EQ(list.entries[i].object, static_cast<object_handle>(0x100 + i));
    EXPECT_EQ(list.entries[i].flags, 0x5u);
    EXPECT_EQ(list.entries[i].position.y, 2.0f);
  }
  // A list whose capacity the spawner lowered stops there.
  spawn_request_list_init(&list, 0);
  // Capacity is the limit, not the array size: with 2, the pushes give 0, 1 and then -1.
  list.capacity = 2;
  EXPECT_EQ(spawn_request_list_push(&list, entry), 0);
  EXPECT_EQ(spawn_request_list_push(&list, entry), 1);
  EXPECT_EQ(spawn_request_list_push(&list, entry), -1);
}

TEST(spawn_request_list, entry_init_resets_every_field) {
  spawn_request_entry entry;
  entry.second = 0x42;
  entry.flags = 9;
  entry.position = {4.0f, 5.0f, 6.0f};
  entry.orientation.forward = {1.0f, 0.0f, 0.0f};
  spawn_request_entry_init(&entry, 0x77);
  EXPECT_EQ(entry.object, 0x77u);
  EXPECT_EQ(entry.second, OBJECT_HANDLE_NONE);
  EXPECT_EQ(entry.flags, 0u);
  EXPECT_EQ(entry.position.z, 0.0f);
  EXPECT_EQ(entry.orientation.forward.z, 1.0f);
}

}  // namespace
