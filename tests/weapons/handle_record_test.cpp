// The handle record's empty state.
#include "weapons/handle_record.h"

#include <gtest/gtest.h>

namespace {

// Starts from filled fields, so a state or word that init skipped would still read 7 or 3. The
// copy is taken before the second init, which must then change nothing.
TEST(handle_record, init_gives_the_empty_state_and_twice_is_the_same_as_once) {
  handle_record entry{0x1234, 0x5678, 7, 3};
  EXPECT_EQ(handle_record_init(&entry), &entry);
  const handle_record once = entry;
  EXPECT_EQ(entry.first, OBJECT_HANDLE_NONE);
  EXPECT_EQ(entry.second, OBJECT_HANDLE_NONE);
  EXPECT_EQ(entry.state, -1);
  EXPECT_EQ(entry.word, 0);
  handle_record_init(&entry);
  EXPECT_EQ(entry.first, once.first);
  EXPECT_EQ(entry.second, once.second);
  EXPECT_EQ(entry.state, once.state);
  EXPECT_EQ(entry.word, once.word);
  static_assert(sizeof(handle_record) == 16, "four 32-bit words");
}

}  // namespace
