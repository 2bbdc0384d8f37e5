#include "base/say_once.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/message.h"

namespace {

std::vector<std::string> g_lines;

struct captured_lines {
  captured_lines() {
    g_lines.clear();
    say_once_reset();
    debug_set_sink([](const char* line) { g_lines.push_back(line); });
  }
  ~captured_lines() { debug_set_sink(nullptr); }
};

}  // namespace

TEST(say_once, each_cause_is_said_once_until_reset) {
  captured_lines capture;
  for (int frame = 0; frame < 120; ++frame) {
    say_once("zone objects: a", "zone a: its zone file is not loaded");
    say_once("pool full: debris", "*** Warning: the debris pool is full (%d) ***\n", 64);
  }
  ASSERT_EQ(g_lines.size(), 2u);
  EXPECT_EQ(g_lines[0], "zone a: its zone file is not loaded\n");
  EXPECT_EQ(g_lines[1], "*** Warning: the debris pool is full (64) ***\n");
  EXPECT_EQ(say_once_count("zone objects: a"), 120);
  EXPECT_EQ(say_once_count("never met"), 0);
  say_once_reset();
  EXPECT_TRUE(say_once("zone objects: a", "again"));
  EXPECT_EQ(g_lines.size(), 3u);
}

// More causes than the table keeps are still said, each time, rather than kept quiet.
TEST(say_once, a_full_table_still_says_new_causes) {
  captured_lines capture;
  for (int i = 0; i < SAY_ONCE_CAUSES + 10; ++i) {
    const std::string cause = "cause " + std::to_string(i);
    EXPECT_TRUE(say_once(cause.c_str(), "%s", cause.c_str()));
  }
  EXPECT_TRUE(say_once("one more", "one more"));
  EXPECT_TRUE(say_once("one more", "one more"));
  EXPECT_EQ(g_lines.size(), SAY_ONCE_CAUSES + 12u);
}

// Text from the message buffer has no line end of its own: each debug line gets one.
TEST(say_once, debug_lines_end_with_one_newline) {
  captured_lines capture;
  msg_set("Bad collision block in chunk a.cchk_pc");
  debug_printf("%s", thread_scratch_text());
  debug_printf("already ended\n");
  ASSERT_EQ(g_lines.size(), 2u);
  EXPECT_EQ(g_lines[0], "Bad collision block in chunk a.cchk_pc\n");
  EXPECT_EQ(g_lines[1], "already ended\n");
}
