#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <sys/wait.h>

#include "tests/build_paths.h"

namespace {

// Runs the built zvktool with `args`; returns its exit code.
int run_tool(const std::string& args) {
  std::string cmd = build_paths::tool_path() + " " + args + " >/dev/null 2>&1";
  int status = system(cmd.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(zvktool, unknown_command_and_no_arguments_are_usage_errors) {
  EXPECT_EQ(run_tool(""), 2);
  EXPECT_EQ(run_tool("no-such-command"), 2);
}

}  // namespace
