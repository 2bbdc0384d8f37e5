// Console lines kept for play: "on_play" keeps its line (quoted words keep their blanks), a full
// list refuses the next, and the pass runs each kept line once, in order; "on_frame" lines wait for
// their play frame.
#include "app/console_on_play.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/gameplay.h"
#include "base/console.h"
#include "base/message.h"

namespace {

std::vector<std::string> g_ran;

// The arguments are joined with "|" so a blank inside a quoted word can be told from a break
// between words: a "b c" gives "a|b c", where lost quotes would give "a|b|c".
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
    // The command can outlive a test, so it is created only when the lookup finds none.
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
  // The scratch text is emptied first so that a match on "last" comes from the refusal below.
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

TEST_F(console_on_play, frame_lines_run_at_the_start_of_their_play_frame) {
  ASSERT_TRUE(console_execute("on_frame 0 test_record first"));
  ASSERT_TRUE(console_execute("on_frame 2 test_record \"at two\""));
  ASSERT_TRUE(console_execute("on_frame 2 test_record also"));
  // Each entry is the whole of g_ran after one pass, since nothing clears it in between. Frame 1
  // has no line of its own, so its entry repeats the first; frame 2 adds its two lines in the
  // order they were kept.
  const std::vector<std::vector<std::string>> after_frame = {{"first"}, {"first"}, {"first", "at two", "also"}};
  for (const std::vector<std::string>& expected : after_frame) {
    console_on_play_run(0.02f);
    EXPECT_EQ(g_ran, expected);
  }
  console_on_play_clear();
  // Three passes have run, so without a restarted count the next would be frame 3, past this
  // line's frame. After the clear, the two passes are frames 0 and 1, and the second runs it.
  ASSERT_TRUE(console_execute("on_frame 1 test_record again"));
  console_on_play_run(0.02f);
  console_on_play_run(0.02f);
  EXPECT_EQ(g_ran.back(), "again") << "a level's end starts the count again";
}

TEST_F(console_on_play, frame_lines_refuse_a_bad_frame_an_earlier_frame_and_a_full_list) {
  for (const char* bad :
       {"on_frame", "on_frame 5", "on_frame x test_record", "on_frame -1 test_record", "on_frame 1.5 test_record"}) {
    msg_clear();
    console_execute(bad);
    EXPECT_NE(std::string(thread_scratch_text()).find("Usage"), std::string::npos) << bad;
  }
  ASSERT_TRUE(console_on_frame_keep(10, "test_record ten"));
  msg_clear();
  EXPECT_FALSE(console_on_frame_keep(9, "test_record nine")) << "lines keep the order of their frames";
  // The loop starts at 1 because "ten" already fills a place. Equal frames are accepted, and frame
  // 11 would be in order, so its refusal can be put down to the full list.
  for (int i = 1; i < CONSOLE_ON_FRAME_LINES; ++i) ASSERT_TRUE(console_on_frame_keep(10, "test_record x"));
  EXPECT_FALSE(console_on_frame_keep(11, "test_record full"));
  // Eleven passes cover frames 0 to 10. The total equals the list size, so neither refused line
  // was kept.
  for (int i = 0; i <= 10; ++i) console_on_play_run(0.02f);
  EXPECT_EQ(g_ran.size(), static_cast<size_t>(CONSOLE_ON_FRAME_LINES));
}

}  // namespace
