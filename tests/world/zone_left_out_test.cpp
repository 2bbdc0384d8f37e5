// The "-leave_out" list: the level handles it takes, and the values it refuses whole.
#include "world/zone_left_out.h"

#include <gtest/gtest.h>

#include <string>

#include "base/message.h"

namespace {

// Feeds a table of texts to zone_left_out_set, each over a list set just before, then reads the
// count and single handles back. A taken text replaces that older list; a refused one has to empty
// it as well and put its reason in the message text. The last lines empty the list, which outlives
// the test.
TEST(zone_left_out, the_list_takes_level_handles_and_refuses_a_bad_value_whole) {
  std::string seventeen = "1";
  for (int i = 2; i <= 17; ++i) seventeen += "," + std::to_string(i);
  // Cutting "1,2,...,17" at its last comma leaves "1,2,...,16", so the two texts sit on either
  // side of the limit of 16 handles.
  const std::string sixteen = seventeen.substr(0, seventeen.rfind(','));
  const struct {
    const char* text;
    int count;              // -1: refused
    object_handle checked;  // a handle on the list when taken
    const char* reason;
  } cases[] = {
      {"0x880001c0,0x880001c1,0x880001c2", 3, 0x880001c1u, nullptr},
      {"0x880001c0", 1, 0x880001c0u, nullptr},
      {"2281701824", 1, 0x880001c0u, nullptr},
      {"", 0, OBJECT_HANDLE_NONE, nullptr},
      {sixteen.c_str(), 16, 16, nullptr},
      {seventeen.c_str(), -1, 0, "more than 16"},
      {"0x880001c0,,0x880001c1", -1, 0, "empty word"},
      {"0x880001c0,", -1, 0, "after the last comma"},
      {",0x880001c0", -1, 0, "empty word"},
      {"0x88ff0003", -1, 0, "run-time handle"},
      {"0x880001c0;0x880001c1", -1, 0, "not an object handle"},
      {"soldier", -1, 0, "not an object handle"},
      {"-5", -1, 0, "not an object handle"},
      {" 7", -1, 0, "not an object handle"},
      {"0xffffffff", -1, 0, "not an object handle"},
      {"0x1ffffffff", -1, 0, "not an object handle"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    ASSERT_TRUE(zone_left_out_set("0x880001c0"));  // a list from before
    msg_clear();
    const bool taken = zone_left_out_set(c.text);
    EXPECT_EQ(taken, c.count >= 0) << thread_scratch_text();
    if (c.count < 0) {
      EXPECT_EQ(zone_left_out_count(), 0) << "a refused value leaves nothing out";
      EXPECT_FALSE(zone_left_out(0x880001c0u));
      EXPECT_NE(std::string(thread_scratch_text()).find(c.reason), std::string::npos) << thread_scratch_text();
      continue;
    }
    EXPECT_EQ(zone_left_out_count(), c.count);
    // The empty text is taken with nothing on the list, so that row has no handle to look up.
    EXPECT_TRUE(c.checked == OBJECT_HANDLE_NONE || zone_left_out(c.checked)) << c.checked;
    // One below the lowest 0x88 handle in the table, and on no row's list.
    EXPECT_FALSE(zone_left_out(0x880001bfu));
  }
  zone_left_out_clear();
  EXPECT_EQ(zone_left_out_count(), 0);
}

}  // namespace
