#pragma once
// Runs a zvktool subcommand inside the test process and keeps what it printed.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/base/scratch_dir.h"
#include "tools/tool_commands.h"

struct tool_result {
  int code = -1;
  std::string output;  // stdout, then stderr
};

// `args` are the words after the command's name.
inline tool_result run_command(int (*command)(int, char**), std::vector<std::string> args) {
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  tool_result r;
  r.code = command(static_cast<int>(args.size()), argv.data());
  r.output = testing::internal::GetCapturedStdout();
  r.output += testing::internal::GetCapturedStderr();
  return r;
}
