// The built game drawing through the renderer on the null device.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/base/run_program.h"

namespace {

program_result run_headless(std::vector<std::string> args, const char* frames) {
  args.insert(args.begin(), {"timeout", "120", game_program()});
  return run_program(args, {"DISPLAY", "WAYLAND_DISPLAY", "ZVK_DATA", "ZVK_VIDEO=null",
                            std::string("ZVK_QUIT_AFTER_FRAMES=") + frames});
}

TEST(renderer_run, three_hundred_frames_through_the_renderer_on_the_null_device) {
  program_result r = run_headless({}, "300");
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_NE(r.out.find("zvk: 300 frames run"), std::string::npos) << r.out;
  EXPECT_NE(r.err.find("zvk: render device: null, Direct3D 10 profile"), std::string::npos) << r.err;
  // Every frame begins with a colour clear and a depth clear, and presents once.
  EXPECT_NE(r.err.find("zvk: renderer: 300 frames; null device: 600 clears, 300 presents"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("ERROR: LeakSanitizer"), std::string::npos) << r.err;
}

TEST(renderer_run, switches_choose_the_profile_adapter_or_end_the_run) {
  struct {
    std::vector<std::string> args;
    int code;
    const char* err;
  } cases[] = {
      {{"-nod3d9", "-nod3d10"}, 1, "Error: Failed to load Direct3D DLLs."},
      {{"-nod3d10"}, 0, "zvk: render device: null, Direct3D 9 profile, adapter 0"},
      {{"-display", "0"}, 0, "Direct3D 10 profile, adapter 0"},
      {{"-display", "1"}, 0, "Direct3D 10 profile, adapter 0"},
  };
  for (const auto& c : cases) {
    program_result r = run_headless(c.args, "2");
    EXPECT_EQ(r.exit_code, c.code) << c.args[0] << "\n" << r.err;
    EXPECT_NE(r.err.find(c.err), std::string::npos) << c.args[0] << "\n" << r.err;
  }
}

}  // namespace
