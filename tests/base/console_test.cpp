/*
 * Feeds typed lines and script files to the console and checks what comes back through three
 * channels: the return value, the text in thread_scratch_text and the globals that small test
 * commands write. The commands are registered once, before the first test, and call back into the
 * console for their mode, arguments, variable handling or script position. The globals outlive
 * each test, so a test or table row that depends on a starting value sets it first.
 */
#include "base/console.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/message.h"
#include "tests/base/test_files.h"

namespace {

// What the last run of the recording command saw.
std::string g_seen;

void record_call() {
  const char* modes[] = {"run", "help", "status"};
  // The table follows the numeric order of console_mode: run, help, status. Reordering or adding
  // modes there means changing it here too.
  g_seen = modes[static_cast<int>(console_current_mode())];
  // Brackets make the word boundaries visible: a "two words" gives [a] [two words], which plain
  // joining with spaces would not tell apart from three words.
  for (int i = 0; i < console_arg_count(); ++i) g_seen += std::string(" [") + console_arg(i) + "]";
}

bool g_flag = true;
// The helper returns the value to keep, so the result is stored in every mode; for help, status or
// a refused word it equals the old one. The first name appears in the usage and in the report, the
// second in the description of what is set.
void flag_command() { g_flag = console_bool_variable(g_flag, "Test_flag", "test_system::m_flag"); }

int g_peak = 1600;
// The two names differ in case on purpose of the checks: test_peak comes back in the usage line,
// Test_peak in "Test_peak is 2000".
void peak_command() { g_peak = console_int_variable("test_peak", "Test_peak", g_peak); }

// Starts a second line while its own is still being executed; the inner handler must see the word
// inner as its argument.
void nested_command() { console_execute("Test_record inner"); }

std::string g_where;
void where_command() { g_where = console_script_position(); }

struct console_commands : testing::Test {
  // Registration is done per suite and not per test because a name that is already taken is
  // refused.
  static void SetUpTestSuite() {
    console_command_create("Test_record", "Records its arguments", 0, record_call);
    console_command_create("Test_flag", "Toggles test_system::m_flag", 0, flag_command);
    console_command_create("test_peak", "Sets Test_peak", 0, peak_command);
    console_command_create("Test_nested", "Runs another command", 0, nested_command);
    console_command_create("Test_where", "Records the script line it runs from", 0, where_command);
    // Same handler as Test_record, so a different outcome between the two from a script can come
    // only from the flag.
    console_command_create("Test_safe", "Records its arguments; scripts may run it", CONSOLE_SCRIPT_SAFE, record_call);
  }
};

TEST_F(console_commands, registration_refuses_duplicates_and_empty_names) {
  // Compared with itself after the refused calls, so commands registered elsewhere in the program
  // don't matter.
  int count = console_command_count();
  EXPECT_EQ(console_command_create("TEST_RECORD", "again", 0, record_call), nullptr);
  EXPECT_EQ(console_command_create("", "empty", 0, record_call), nullptr);
  EXPECT_EQ(console_command_create("Test_no_handler", "none", 0, nullptr), nullptr);
  EXPECT_EQ(console_command_count(), count);
  ASSERT_NE(console_find("test_record"), nullptr);
  // The first registration's help text is still there, so the refused duplicate has replaced
  // nothing.
  EXPECT_STREQ(console_find("test_record")->help, "Records its arguments");
}

TEST_F(console_commands, execute_splits_words_and_picks_the_mode) {
  // An empty line and a // line succeed without calling a handler. Seventeen arguments make the
  // whole line fail; it is not cut down to the words that would fit.
  const struct {
    const char* line;
    bool ok;
    const char* seen;
  } cases[] = {
      {"Test_record", true, "run"},
      {"  test_record  a \"two words\"\tb ", true, "run [a] [two words] [b]"},
      {"help Test_record", true, "help"},
      {"Test_record ?", true, "help"},
      {"status test_record", true, "status"},
      {"Test_nested", true, "run [inner]"},
      {"", true, "-"},
      {"// Test_record", true, "-"},
      {"no_such_command 1", false, "-"},
      {"Test_record 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17", false, "-"},
  };
  for (const auto& c : cases) {
    // The recording handler always writes at least a mode name, so a "-" still standing afterwards
    // proves it was not called.
    g_seen = "-";
    EXPECT_EQ(console_execute(c.line), c.ok) << c.line;
    EXPECT_EQ(g_seen, c.seen) << c.line;
  }
  EXPECT_FALSE(console_execute("no_such_command"));
  EXPECT_STREQ(thread_scratch_text(), "Unknown command \"no_such_command\".");
  EXPECT_FALSE(console_execute(std::string(300, 'x').c_str()));
  // After refused lines the console is back in run mode with no arguments; a word of the last line
  // must not stay readable through console_arg.
  EXPECT_EQ(console_current_mode(), console_mode::run);
  EXPECT_EQ(console_arg(0), nullptr);
}

// A mission script's line runs only a command registered as safe for scripts; any other, known or
// not, is refused by name before it runs, in every mode.
TEST_F(console_commands, a_script_line_runs_only_a_command_safe_for_scripts) {
  const struct {
    const char* line;
    bool ok;
    const char* seen;
    const char* message;  // of a refused line
  } cases[] = {
      {"Test_safe a", true, "run [a]", nullptr},
      {"help test_safe", true, "help", nullptr},
      {"", true, "-", nullptr},
      {"Test_record a", false, "-", "Test_record: not a command scripts may run"},
      {"status Test_record", false, "-", "Test_record: not a command scripts may run"},
      {"Test_record ?", false, "-", "Test_record: not a command scripts may run"},
      {"no_such_command 1", false, "-", "no_such_command: not a command scripts may run"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    g_seen = "-";
    msg_clear();
    EXPECT_EQ(console_execute_from_script(c.line), c.ok);
    // Here the failure flag is the opposite of the return value. That doesn't hold in general: a
    // typed command that refuses its arguments returns true and still sets the flag.
    EXPECT_EQ(console_last_line_failed(), !c.ok);
    EXPECT_EQ(g_seen, c.seen);
    if (c.message) {
      EXPECT_STREQ(thread_scratch_text(), c.message);
    }
  }
  // Typed at the console, the unflagged command runs.
  EXPECT_TRUE(console_execute("Test_record b"));
  EXPECT_EQ(g_seen, "run [b]");
}

TEST_F(console_commands, bool_and_int_variables_set_toggle_and_report) {
  // Without an argument the flag toggles, while off, YES and 1 set it whatever it was before. An
  // unreadable word such as maybe leaves it alone and answers with the usage.
  const struct {
    const char* line;
    bool before;
    bool after;
    const char* text;
  } flags[] = {
      {"Test_flag", true, false, "Test_flag is FALSE\n"},
      {"Test_flag", false, true, "Test_flag is TRUE\n"},
      {"Test_flag off", true, false, "Test_flag is FALSE\n"},
      {"Test_flag YES", false, true, "Test_flag is TRUE\n"},
      {"Test_flag 1", false, true, "Test_flag is TRUE\n"},
      {"Test_flag maybe", true, true, "Usage: Test_flag [bool]\nSets/toggles test_system::m_flag.\n"},
      {"help Test_flag", false, false, "Usage: Test_flag [bool]\nSets/toggles test_system::m_flag.\n"},
      {"status Test_flag", true, true, "Test_flag is TRUE\n"},
  };
  for (const auto& c : flags) {
    g_flag = c.before;
    // True even for Test_flag maybe: the result says that a command was found and called, not that
    // it accepted its argument.
    EXPECT_TRUE(console_execute(c.line));
    EXPECT_EQ(g_flag, c.after) << c.line;
    EXPECT_STREQ(thread_scratch_text(), c.text) << c.line;
  }
  // These rows build on each other, as g_peak is not reset between them: the second sets -0x10,
  // which is -16, and each later row must leave that value. 12x is refused whole instead of being
  // read as 12, and 99999999999 is beyond a 32-bit int.
  const struct {
    const char* line;
    int after;
    const char* text;
  } ints[] = {
      {"test_peak 2000", 2000, "Test_peak is 2000\n"},
      {"test_peak -0x10", -16, "Test_peak is -16\n"},
      {"test_peak", -16, "Test_peak is -16\n"},
      {"test_peak 12x", -16, "Usage: test_peak [int]\nSets Test_peak.\n"},
      {"test_peak 99999999999", -16, "Usage: test_peak [int]\nSets Test_peak.\n"},
      {"test_peak ?", -16, "Usage: test_peak [int]\nSets Test_peak.\n"},
  };
  for (const auto& c : ints) {
    EXPECT_TRUE(console_execute(c.line));
    EXPECT_EQ(g_peak, c.after) << c.line;
    EXPECT_STREQ(thread_scratch_text(), c.text) << c.line;
  }
}

TEST_F(console_commands, scripts_run_line_by_line_past_bad_lines) {
  // Mixes \r\n and \n endings, and the last line has no ending at all. The \r must not stick to
  // the word false, and the unfinished last line must still run.
  std::string path = write_test_file("gamestart.txt",
                                     "// start-up script\r\n"
                                     "Test_flag false\r\n"
                                     "no_such_command\n"
                                     "\n"
                                     "test_peak 7\n"
                                     "Test_record last line");
  g_flag = true;
  // True despite the unknown command on the third line: the result tells whether the script could
  // be read, not whether its lines succeeded.
  EXPECT_TRUE(console_run_script(path.c_str()));
  EXPECT_FALSE(g_flag);
  EXPECT_EQ(g_peak, 7);
  EXPECT_EQ(g_seen, "run [last] [line]");
  EXPECT_FALSE(console_run_script("/no/such/script.txt"));
  // Looks just for the path, which leaves the rest of the message free to change.
  EXPECT_NE(std::string(thread_scratch_text()).find("/no/such/script.txt"), std::string::npos) << thread_scratch_text();
}

// A script's failed lines are counted and each is named with its line number: an unknown command
// and arguments its command refuses (its usage as the answer of a run); asking for the usage, or a
// line the command takes, is no failure. The lines after a failed one still run.
TEST_F(console_commands, a_scripts_failed_lines_are_counted_with_their_numbers) {
  const std::string path = write_test_file("failing.txt",
                                           "// set-up\n"
                                           "no_such_command 1\n"
                                           "test_peak nine\n"
                                           "help test_peak\n"
                                           "\n"
                                           "test_peak 9\r\n"
                                           "  // an indented comment of many words: one two three four five six "
                                           "seven eight nine ten eleven twelve thirteen fourteen fifteen sixteen\n"
                                           "Test_where\n");
  // Static so that the lambda can reach it without a capture; it is cleared next because a static
  // keeps its contents if the test is repeated in one process.
  static std::vector<std::string> failed_lines;
  failed_lines.clear();
  // A start value that no count can have, so the 2 below must have been written by the call.
  int failed = -1;
  ASSERT_TRUE(console_run_script(
      path.c_str(),
      [](const console_script_line& line) {
        if (line.failed) failed_lines.push_back(std::to_string(line.number) + ": " + line.text + ": " + line.answer);
      },
      &failed));
  EXPECT_EQ(failed, 2);
  ASSERT_EQ(failed_lines.size(), 2u);
  EXPECT_EQ(failed_lines[0], "2: no_such_command 1: Unknown command \"no_such_command\".");
  // rfind with position 0 tests for a prefix, so the rest of the usage text isn't fixed here.
  EXPECT_EQ(failed_lines[1].rfind("3: test_peak nine: Usage: test_peak [int]", 0), 0u) << failed_lines[1];
  EXPECT_EQ(g_peak, 9);
  // Blank and comment lines count towards the number; otherwise this would be a lower one than 8.
  EXPECT_EQ(g_where, path + ":8") << "a command sees the line it runs from";
  // A marker other than the expected empty string, so that the check also shows the handler ran.
  g_where = "?";
  console_execute("Test_where");
  EXPECT_EQ(g_where, "") << "a typed line comes from no script";
  // A line typed at the console keeps its answer: the refusal is known, nothing else follows.
  msg_clear();
  EXPECT_TRUE(console_execute("test_peak nine"));
  EXPECT_TRUE(console_last_line_failed());
  EXPECT_NE(std::string(thread_scratch_text()).find("Usage: test_peak [int]"), std::string::npos);
  EXPECT_TRUE(console_execute("test_peak 10"));
  EXPECT_FALSE(console_last_line_failed());
  EXPECT_FALSE(console_execute("no_such_command"));
  EXPECT_TRUE(console_last_line_failed());
  // Passes for a script with two failing lines: the check doesn't judge the commands in it.
  EXPECT_TRUE(console_script_check(path.c_str()));
  EXPECT_FALSE(console_script_check("/no/such/script.txt"));
}

// A script holding bytes no text holds is refused whole with its name and the first bad byte's
// offset: none of its lines runs, so none of its bytes is echoed back as a reply.
TEST_F(console_commands, a_script_that_is_not_text_is_refused_before_any_line_runs) {
  // The length is given because the literal contains a zero byte, where construction from a plain
  // C string would stop. Test_flag false and its line end take 16 bytes, "Test_record " 12 more,
  // which puts 0x1B at offset 28.
  const std::string path = write_test_file("binary.txt", std::string("Test_flag false\nTest_record \x1b[2J\0x\n", 35));
  g_flag = true;
  g_seen.clear();
  int replies = 0;
  // A lambda without captures can't use the local counter, so it goes through this static pointer,
  // aimed at the counter on each run.
  static int* counted;
  counted = &replies;
  EXPECT_FALSE(console_run_script(path.c_str(), [](const console_script_line&) { ++*counted; }));
  // The first line is valid by itself and would have cleared the flag if lines ran while the file
  // was still being checked.
  EXPECT_TRUE(g_flag);
  EXPECT_EQ(g_seen, "");
  EXPECT_EQ(replies, 0);
  EXPECT_EQ(std::string(thread_scratch_text()), path + ": not a text file (byte 0x1B at offset 28)");
}

}  // namespace
