// Console lines kept for play: "on_play" keeps its line (quoted words keep their blanks), a full
// list refuses the next, and the pass runs each kept line once, in order.
#include "app/console_on_play.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/gameplay.h"
#include "base/console.h"
#include "base/message.h"

namespace {

std::vector<std::string> g_ran;

void record_command() {
  std::string line;
  for (int i = 0; i < console_arg_count(); ++i) line += std::string(i ? "|" : "") + console_arg(i);
  g_ran.push_back(line);
}

class console_on_play : public ::testing::Test {
 protected:
  void SetUp() override {
    world_passes_clear();
    ASSERT_TRUE(console_on_play_register());
    if (!console_find("test_record")) {
      ASSERT_NE(console_command_create("test_record", "", 0, record_command), nullptr);
    }
    console_on_play_clear();
    g_ran.clear();
  }
  void TearDown() override {
    console_on_play_clear();
    world_passes_clear();
  }
};

TEST_F(console_on_play, kept_lines_run_once_in_order_at_the_pass) {
  ASSERT_TRUE(console_execute("on_play test_record a \"b c\""));
  ASSERT_TRUE(console_execute("on_play test_record d"));
  EXPECT_TRUE(g_ran.empty()) << "nothing runs while the level loads";
  EXPECT_EQ(console_on_play_waiting(), 2);
  console_on_play_run(0.02f);
  EXPECT_EQ(g_ran, (std::vector<std::string>{"a|b c", "d"}));
  console_on_play_run(0.02f);
  EXPECT_EQ(g_ran.size(), 2u) << "each line runs once";
}

TEST_F(console_on_play, a_full_list_an_empty_line_and_a_bare_command_are_refused) {
  for (int i = 0; i < CONSOLE_ON_PLAY_LINES; ++i) ASSERT_TRUE(console_on_play_keep("test_record x"));
  msg_clear();
  EXPECT_FALSE(console_on_play_keep("test_record last"));
  EXPECT_NE(std::string(thread_scratch_text()).find("last"), std::string::npos) << thread_scratch_text();
  EXPECT_FALSE(console_on_play_keep(""));
  console_on_play_clear();
  msg_clear();
  console_execute("on_play");
  EXPECT_EQ(console_on_play_waiting(), 0);
  EXPECT_NE(std::string(thread_scratch_text()).find("Usage"), std::string::npos);
}

}  // namespace
