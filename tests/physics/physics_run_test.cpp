// The game run headless creates the physics world at start-up and shuts it down cleanly.
#include <gtest/gtest.h>

#include "tests/base/run_program.h"

TEST(physics_run, the_headless_game_creates_and_releases_the_physics_world) {
  program_result r = run_program({"timeout", "120", game_program()}, {"DISPLAY", "WAYLAND_DISPLAY", "ZVK_DATA",
                                                                      "ZVK_VIDEO=null", "ZVK_QUIT_AFTER_FRAMES=10"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_NE(r.out.find("zvk: 10 frames run"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("zvk: physics world created, stepped "), std::string::npos) << r.out;
  EXPECT_EQ(r.err.find("objects were still alive"), std::string::npos) << r.err;
}
