// The built game's picture of the demo territory on a virtual X server: the last frame of a short
// run in a small window, checked at the demo probes (tests/render/demo_probes.h) placed through the
// demo camera on the sky, the ground, a wall, the ground in and out of the tower's sun shadow, the
// far landmark and the tower's metal band.
#include <gtest/gtest.h>

#include <string>

#include "tests/base/run_program.h"
#include "tests/base/scratch_dir.h"
#include "tests/base/x_display.h"
#include "tests/render/demo_probes.h"
#include "tools/png_image.h"

namespace {

constexpr uint32_t WIDTH = 320, HEIGHT = 180;

TEST(screenshot_test, the_demo_territory_shows_sky_ground_walls_and_sun_shadow) {
  x_display display;
  if (!display.start()) GTEST_SKIP() << "no display and no Xvfb: the screenshot test is skipped";
  scratch_dir dir;
  const std::string capture = dir.path + "frame.png";
  program_result r = run_program(
      {"timeout", "180", game_program()},
      {"WAYLAND_DISPLAY", "ZVK_DATA", "ZVK_VIDEO", "SDL_VIDEODRIVER", "ZVK_QUIT_AFTER_FRAMES=40", "ZVK_WINDOW=320x180",
       "ZVK_CAPTURE=" + capture, "ZVK_DEMO_CAMERA=1"});  // the probes are placed through the demo pose
  ASSERT_EQ(r.exit_code, 0) << r.err;
  rgba_image frame;
  ASSERT_TRUE(png_read(capture.c_str(), frame)) << r.err;
  ASSERT_EQ(frame.width, WIDTH);
  ASSERT_EQ(frame.height, HEIGHT);
  demo_probes::check_demo_frame(frame);
}

}  // namespace
