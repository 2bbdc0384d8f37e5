#include <gtest/gtest.h>

#include <string>

#include "tests/base/run_program.h"
#include "tests/tools/tool_run.h"

namespace {

// The built tool as a user meets it: help on stdout, paths relative to where it is run.
TEST(zvktool, help_and_relative_paths_as_typed_by_a_user) {
  program_result help = run_program({tool_program(), "--help"});
  EXPECT_EQ(help.exit_code, 0) << help.err;
  EXPECT_EQ(help.err, "");
  for (const tool_command* c = TOOL_COMMANDS; c->name; ++c) {
    EXPECT_NE(help.out.find("  " + std::string(c->name) + " "), std::string::npos) << c->name;
  }
  EXPECT_NE(help.out.find("docs/formats.md"), std::string::npos);

  struct {
    const char* folder;
    const char* table;
  } runs[] = {{"", "./content/difficulty.xtbl"}, {"/tests", "../content/difficulty.xtbl"}};
  for (const auto& run : runs) {
    program_result r = run_program({tool_program(), "xtbl", "check", run.table}, {}, source_folder() + run.folder);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.out, std::string(run.table) + ": ok (27 records)\n");
  }
}

TEST(zvktool, command_help_on_stdout_and_usage_errors_on_stderr) {
  struct {
    std::vector<std::string> args;
    int code;
    const char* out;  // found in stdout ("" for none)
    const char* err;  // found in stderr
  } cases[] = {
      {{"peg", "create", "--help"}, 0, "403  R5G6B5", ""},
      {{"str2", "-h"}, 0, ".cchk_pc       .gchk_pc       2", ""},
      {{"xtbl", "--help"}, 0, "difficulty.xtbl", ""},
      {{"font", "create", "x", "y", "big"}, 2, "", "SIZE takes a whole number from 4 to 256, not \"big\""},
      {{"peg", "create", "--levels", "0", "a", "b", "c.png"}, 2, "", "--levels takes a whole number from 1 to 16"},
      {{"peg", "create", "a", "b", "c.png", "--format", "409"}, 2, "", "--format takes 407, 403, 408, 400, 401 or 402"},
      {{"peg", "create", "a", "b", "c.png", "--format"}, 2, "", "--format needs a value"},
      {{}, 2, "", "usage: zvktool COMMAND"},
      {{"no-such-command"}, 2, "", "unknown command \"no-such-command\""},
  };
  for (const auto& c : cases) {
    tool_result r = run_tool(c.args);
    std::string label = c.args.empty() ? "" : c.args[0];
    EXPECT_EQ(r.code, c.code) << label << "\n" << r.err;
    if (c.out[0]) {
      EXPECT_NE(r.out.find(c.out), std::string::npos) << r.out;
    } else {
      EXPECT_EQ(r.out, "") << label;
    }
    EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
  }
}

}  // namespace
