/*
 * Checks how repeated messages are thinned out, by capturing each debug line that really gets
 * printed. say_once prints a cause the first time and then only counts it. say_once_like works out
 * the cause from the text and files it under a group, and say_once_summary prints the counts of a
 * group and forgets it. All of this state is global, so each test, and each table case, starts
 * with a captured_lines object that resets it.
 */
#include "base/say_once.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/message.h"

namespace {

std::vector<std::string> g_lines;

// The destructor removes the sink even when a failed ASSERT leaves the test early.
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
  // This text was given without a line end and gains one, while the next already had its own and
  // gets no second.
  EXPECT_EQ(g_lines[0], "zone a: its zone file is not loaded\n");
  EXPECT_EQ(g_lines[1], "*** Warning: the debris pool is full (64) ***\n");
  // Counts every call, the first and the silent ones alike.
  EXPECT_EQ(say_once_count("zone objects: a"), 120);
  EXPECT_EQ(say_once_count("never met"), 0);
  say_once_reset();
  // The result is true when the line was printed; after the reset the cause counts as new.
  EXPECT_TRUE(say_once("zone objects: a", "again"));
  EXPECT_EQ(g_lines.size(), 3u);
}

// More causes than the table keeps are still said, each time, rather than kept quiet.
TEST(say_once, a_full_table_still_says_new_causes) {
  captured_lines capture;
  // Ten causes find no room in the table. They cannot be remembered, so "one more" below is
  // printed both times, which makes SAY_ONCE_CAUSES + 10 + 2 lines.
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

// Lines that differ only in numbers and quoted names are one cause of their group: the first is
// said as it is, and the summary says it once more with the count of the others.
TEST(say_once, like_lines_are_one_cause_and_the_summary_counts_the_rest) {
  struct like_case {
    const char* what;
    std::vector<std::string> lines;
    // A cause met once gets no summary line. The count leaves out the line already said, so three
    // alike give "2 more", and the summary repeats the first line's own numbers and names.
    std::vector<std::string> said;  // the lines said, then the summary's
  };
  const like_case cases[] = {
      {"rows past a full table",
       {"The weapon table \"w.xtbl\" (line 12): The table is full (255 rows); weapon \"w_1\" is refused",
        "The weapon table \"w.xtbl\" (line 85): The table is full (255 rows); weapon \"gun\" is refused",
        "The weapon table \"w.xtbl\" (line 158): The table is full (255 rows); weapon \"w_3\" is refused"},
       {"The weapon table \"w.xtbl\" (line 12): The table is full (255 rows); weapon \"w_1\" is refused\n",
        "The weapon table \"w.xtbl\" (line 12): The table is full (255 rows); weapon \"w_1\" is refused (and 2 more "
        "like it)\n"}},
      {"a warning keeps its closing stars last; an apostrophe in a word quotes nothing",
       {"*** Warning: character 'npc_a': No room in the renderer's bone pool for 62 bones of \"npc\" ***\n",
        "*** Warning: character 'guard': No room in the renderer's bone pool for 40 bones of \"guard\" ***\n"},
       {"*** Warning: character 'npc_a': No room in the renderer's bone pool for 62 bones of \"npc\" ***\n",
        "*** Warning: character 'npc_a': No room in the renderer's bone pool for 62 bones of \"npc\" (and 1 more like "
        "it) ***\n"}},
      {"other words are other causes, summarised in the order first met",
       {"missing animation 'a.anim'.", "no rig for 'b'", "missing animation 'c.anim'.", "no rig for 'd'",
        "no rig for 'e'", "a line met once"},
       {"missing animation 'a.anim'.\n", "no rig for 'b'\n", "a line met once\n",
        "missing animation 'a.anim'. (and 1 more like it)\n", "no rig for 'b' (and 2 more like it)\n"}},
      {"a line end of the line's own stays out of the summary",
       {"used by weapon \"rifle\"!\r\n", "used by weapon \"pistol\"!\r\n"},
       {"used by weapon \"rifle\"!\r\n", "used by weapon \"rifle\"! (and 1 more like it)\n"}},
  };
  for (const like_case& c : cases) {
    SCOPED_TRACE(c.what);
    captured_lines capture;
    // The text goes through "%s", so a percent sign in it would not be read as a format.
    for (const std::string& line : c.lines) say_once_like("table", "%s", line.c_str());
    // What is left of the expected lines must come from the summary, whose result is the number it
    // prints. In the third case three lines are said at once and two of the five follow.
    const int first_lines = static_cast<int>(g_lines.size());
    EXPECT_EQ(say_once_summary("table"), static_cast<int>(c.said.size()) - first_lines);
    EXPECT_EQ(g_lines, c.said);
  }
}

// A summary ends only its own group's causes and forgets them: the next load says them afresh.
TEST(say_once, a_summary_ends_its_group_and_the_next_load_says_it_again) {
  captured_lines capture;
  for (int i = 0; i < 3; ++i) {
    say_once_like("The blend tree table \"a.xtbl\"", "tree %d is missing", i);
    // This group's name begins with the whole of the other's, so matching by prefix would wrongly
    // end both.
    say_once_like("The blend tree table \"a.xtbl\" copy", "tree %d is missing", i);
    say_once("zone objects: z", "zone z did not load");
  }
  EXPECT_EQ(say_once_summary("The blend tree table \"a.xtbl\""), 1);
  EXPECT_EQ(g_lines.back(), "tree 0 is missing (and 2 more like it)\n");
  // Printed again because the summary forgot the cause. It is met only once from here on, so the
  // next summary has nothing to say about it.
  EXPECT_TRUE(say_once_like("The blend tree table \"a.xtbl\"", "tree %d is missing", 7));
  EXPECT_EQ(say_once_count("zone objects: z"), 3) << "other groups go on counting";
  // Null ends every group, including causes given to say_once directly: one line for the copy's
  // group and one for the zone.
  EXPECT_EQ(say_once_summary(nullptr), 2);
  EXPECT_EQ(g_lines.back(), "zone z did not load (and 2 more like it)\n");
  EXPECT_EQ(say_once_count("zone objects: z"), 0);
  EXPECT_EQ(say_once_summary(nullptr), 0);
  // Three first lines, one summary, tree 7, and the two lines of the full summary.
  EXPECT_EQ(g_lines.size(), 7u);
}
