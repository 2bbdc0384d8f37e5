#pragma once
// Runs the built zvktool in the tests and keeps what it printed.

#include <cstdio>
#include <string>
#include <sys/wait.h>

struct tool_result {
  int code = -1;
  std::string output;  // stdout and stderr together
};

inline tool_result run_zvktool(const std::string& args) {
  tool_result r;
  std::string cmd = std::string(ZVK_TOOL_PATH) + " " + args + " 2>&1";
  FILE* pipe = popen(cmd.c_str(), "r");
  if (!pipe) return r;
  char buffer[512];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) r.output.append(buffer, n);
  int status = pclose(pipe);
  r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

// A fresh folder for one test's files.
inline std::string tool_scratch_folder(const char* leaf) {
  std::string dir = testing::TempDir() + "zvk_tools_" + leaf + "_" + std::to_string(getpid());
  std::string cmd = "rm -rf '" + dir + "' && mkdir -p '" + dir + "'";
  EXPECT_EQ(system(cmd.c_str()), 0);
  return dir + "/";
}
