// Runs the built game executable the way scripts/run does: headless, and in a real window
// under a virtual X server when one can be started.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/build_paths.h"

namespace {

struct run_result {
  int exit_code = -1;
  std::string output;
};

run_result run_game(const std::string& command) {
  run_result result;
  // A fatal start-up error would wait on its message box: never let a run hang the suite.
  FILE* pipe = popen(("env -u ZVK_DATA timeout 120 " + command + " 2>&1").c_str(), "r");
  if (!pipe) return result;
  char line[512];
  while (fgets(line, sizeof line, pipe)) result.output += line;
  int status = pclose(pipe);
  result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

TEST(game_run, headless_run_quits_after_the_frame_count) {
  run_result r =
      run_game(std::string("env -u DISPLAY ZVK_VIDEO=null ZVK_QUIT_AFTER_FRAMES=30 ") + build_paths::game_path());
  EXPECT_EQ(r.exit_code, 0) << r.output;
  EXPECT_NE(r.output.find("zvk: 30 frames run"), std::string::npos) << r.output;
  // The demo tables beside the executable were loaded.
  EXPECT_EQ(r.output.find(" 0 tweak variables set"), std::string::npos) << r.output;
}

TEST(game_run, bad_frame_count_is_refused) {
  run_result r = run_game(std::string("env ZVK_VIDEO=null ZVK_QUIT_AFTER_FRAMES=ten ") + build_paths::game_path());
  EXPECT_EQ(r.exit_code, 2) << r.output;
}

TEST(game_run, opens_and_closes_a_window_on_a_virtual_display) {
  if (access("/usr/bin/xvfb-run", X_OK) != 0) GTEST_SKIP() << "xvfb-run is not installed";
  run_result r =
      run_game(std::string("env -u ZVK_VIDEO ZVK_QUIT_AFTER_FRAMES=30 xvfb-run -a ") + build_paths::game_path());
  EXPECT_EQ(r.exit_code, 0) << r.output;
  EXPECT_NE(r.output.find("zvk: 30 frames run"), std::string::npos) << r.output;
}

}  // namespace
