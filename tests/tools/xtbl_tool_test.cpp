#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/wait.h>

#include "tests/base/test_files.h"
#include "tests/build_paths.h"

namespace {

// Runs zvktool with `args`; returns the exit code and fills `output` with what it printed.
int run_tool(const std::string& args, std::string* output) {
  std::string cmd = build_paths::tool_path() + " " + args + " 2>&1";
  FILE* pipe = popen(cmd.c_str(), "r");
  if (!pipe) return -1;
  char chunk[256];
  while (fgets(chunk, sizeof chunk, pipe)) *output += chunk;
  int status = pclose(pipe);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(zvktool_xtbl, check_prints_each_message_and_fails_on_any_bad_table) {
  std::string good = write_test_file("tool_good.xtbl", "<root><Table><Row/><Row/></Table></root>");
  std::string bad = write_test_file("tool_bad.xtbl", "<root><Table><Row></Table></root>");
  std::string output;
  EXPECT_EQ(run_tool("xtbl check " + good, &output), 0);
  EXPECT_EQ(output, good + ": ok (2 records)\n");
  output.clear();
  EXPECT_EQ(run_tool("xtbl check " + bad + " " + good + " /no/such.xtbl", &output), 1);
  EXPECT_EQ(output, bad + ": The table file \"" + bad + "\" is missing or invalid.\n" + bad +
                        " (line 1): Unclosed tag in XML file!\n" + good + ": ok (2 records)\n" +
                        "/no/such.xtbl: The table file \"/no/such.xtbl\" is missing or invalid.\n"
                        "File \"/no/such.xtbl\" does not exist.\n");
  output.clear();
  EXPECT_EQ(run_tool("xtbl check", &output), 2);
  EXPECT_EQ(run_tool("xtbl lint " + good, &output), 2);
}

}  // namespace
