#pragma once
// Runs the data tool, or one of its commands, inside the test process and keeps what it printed.

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "tests/base/scratch_dir.h"
#include "tools/tool_commands.h"

struct tool_result {
  int code = -1;
  std::string out;
  std::string err;
  std::string output;  // out, then err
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
  fflush(stdout);
  r.out = testing::internal::GetCapturedStdout();
  r.err = testing::internal::GetCapturedStderr();
  r.output = r.out + r.err;
  return r;
}

// The whole tool: `args` are the words after "zvktool".
inline tool_result run_tool(std::vector<std::string> args) {
  args.insert(args.begin(), "zvktool");
  return run_command(zvktool_run, std::move(args));
}

// A test with a scratch folder of its own; `write` puts a text file in it and answers its path.
class tool_dir_test : public testing::Test {
 protected:
  std::string write(const std::string& name, const std::string& text) const {
    std::ofstream(dir_.path + name) << text;
    return dir_.path + name;
  }
  scratch_dir dir_;
};
