/*
 * Registers two switches, one plain and one taking an argument, and parses word lists against
 * them. Parsing writes its results into the registered options, so they are reset before each
 * test.
 */
#include "base/command_line.h"

#include <gtest/gtest.h>

#include "base/message.h"

namespace {

struct command_line : testing::Test {
  static command_line_option* flag;
  static command_line_option* number;
  // Runs once for the suite, because registering the same names again would be refused and give
  // null.
  static void SetUpTestSuite() {
    flag = command_line_option_create("-test_nod3d", false);
    number = command_line_option_create("-test_display", true);
  }
  void SetUp() override {
    ASSERT_NE(flag, nullptr);
    ASSERT_NE(number, nullptr);
    command_line_reset();
  }
};
command_line_option* command_line::flag;
command_line_option* command_line::number;

TEST_F(command_line, registration_refuses_duplicates_in_any_case) {
  EXPECT_EQ(command_line_option_create("-TEST_NOD3D", true), nullptr);
  EXPECT_EQ(command_line_option_create("", false), nullptr);
  EXPECT_EQ(command_line_option_find("-Test_Display"), number);
}

TEST_F(command_line, parse_finds_switches_and_their_arguments) {
  // The first word is the program's name and is not parsed as a switch.
  const char* words[] = {"zvk", "-TEST_DISPLAY", "2", "-test_nod3d"};
  EXPECT_TRUE(command_line_parse(4, const_cast<char**>(words)));
  EXPECT_TRUE(flag->found);
  EXPECT_TRUE(number->found);
  EXPECT_STREQ(number->argument, "2");
  EXPECT_EQ(command_line_option_int(number, 1), 2);
  command_line_reset();
  EXPECT_FALSE(flag->found);
  EXPECT_EQ(command_line_option_int(number, 1), 1);
}

TEST_F(command_line, bad_words_are_skipped_with_a_message) {
  const char* words[] = {"zvk", "-unknown", "stray", "-test_display", "-test_nod3d"};
  // A switch is not taken as another's argument: -test_display stays unset while -test_nod3d is
  // still parsed.
  EXPECT_FALSE(command_line_parse(5, const_cast<char**>(words)));
  EXPECT_TRUE(flag->found);
  EXPECT_FALSE(number->found);
  EXPECT_STREQ(thread_scratch_text(), "Command-line switch \"-test_display\" needs an argument.");

  const char* last[] = {"zvk", "-test_display"};
  EXPECT_FALSE(command_line_parse(2, const_cast<char**>(last)));
  EXPECT_FALSE(number->found);
  const char* garbage[] = {"zvk", "-test_display", "two"};
  // Parsing accepts any argument text; only the conversion notices that "two" is no number and
  // gives the default.
  EXPECT_TRUE(command_line_parse(3, const_cast<char**>(garbage)));
  EXPECT_EQ(command_line_option_int(number, 1), 1);
  const char* unknown[] = {"zvk", "-nope"};
  EXPECT_FALSE(command_line_parse(2, const_cast<char**>(unknown)));
  EXPECT_STREQ(thread_scratch_text(), "Unknown command-line switch \"-nope\".");
}

}  // namespace
