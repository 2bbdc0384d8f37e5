// The built game with the alert at orange from the start of play: its world-state exit line counts
// the orange manager's wave and squad, none of the red one's, and the reinforcement point at the
// player.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/base/run_program.h"
#include "tests/base/scratch_dir.h"

namespace reinforcements_exit_cases {
namespace {

TEST(reinforcements_exit, the_exit_line_counts_the_waves_and_squads_of_each_manager) {
  scratch_dir home;
  const program_result r = run_program({"timeout", "300", game_program(), "-script", "demo_reinforcements.txt"},
                                       {"DISPLAY", "WAYLAND_DISPLAY", "ZVK_DATA", "ZVK_VIDEO=null",
                                        "ZVK_HOME=" + home.path, "ZVK_FRAME_TIME=0.0333", "ZVK_QUIT_AFTER_FRAMES=150"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const size_t line = r.out.find("zvk: world state: ");
  ASSERT_NE(line, std::string::npos) << r.out;
  const std::string text = r.out.substr(line, r.out.find('\n', line) - line);
  EXPECT_NE(text.find("orange 1 waves, 1 squads spawned, 0 released; red 0 waves"), std::string::npos) << text;
  EXPECT_NE(text.find("4 profiles"), std::string::npos) << text;
  EXPECT_EQ(text.find("point (0.0, 0.0, 0.0)"), std::string::npos) << "the point was computed: " << text;
}

}  // namespace
}  // namespace reinforcements_exit_cases
