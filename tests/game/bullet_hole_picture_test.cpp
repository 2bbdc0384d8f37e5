// A bullet hole on a building's wall, on screen: the game run in this process on the GL device of an
// X server in a small window at 30 frames a second. The player stands a few metres from the demo
// house's west face with the camera turned to it; on a stated frame rifle rounds from a point in
// front of the wall strike it where the camera looks. Two runs to the same frame well after the
// hit, when the muzzle flash and the impact's dust are gone, one with the rounds and one without,
// are captured: through each run's recorded camera the wall where the rounds struck is darker
// with them, and the wall a block beside it is not.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/entry.h"
#include "app/gameplay.h"
#include "base/console.h"
#include "base/message.h"
#include "effects/effect_counts.h"
#include "game/game_wiring.h"
#include "render/scene/game_camera.h"
#include "tests/app/shell_fixture.h"
#include "tests/base/scratch_dir.h"
#include "tests/base/x_display.h"
#include "tests/render/demo_probes.h"
#include "tools/png_image.h"

namespace {

constexpr uint32_t WIDTH = 320, HEIGHT = 180;
constexpr int64_t FRAME_US = 33333;
constexpr uint32_t HIT_FRAME = 40;        // observer frames: the rounds strike the wall on this one
constexpr uint32_t SETTLED_FRAMES = 120;  // app frames to the frame after the hit
// The middle of a concrete block of the house's west face (x 55), under a window, where the
// camera looks, and the middle of the block beside it; the rounds come from a point to the side
// and above, so the rifle never stands between.
const vector3 BESIDE{55.0f, 10.7f, -51.5f};
constexpr char STAND[] = "teleport_player 49 11 -52 90";
constexpr char LOOK[] = "camera_look_at 55 10.7 -50.5";
constexpr char FIRE[] = "fire_at 53 12 -49 55 10.7 -50.5 rifle 3";

struct picture_run {
  int exit_code = -1;
  uint32_t frames = 0;  // observer passes run
  game_camera_record camera;
  int decals_before = -1, decals_after = -1;  // decals placed before and after the rounds
  bool struck = false;
  vector3 hit;  // where the last round struck
};
picture_run g_record;
bool g_fire = true;  // the run fires the rounds (set before the fork)

void observe(float) {
  picture_run& r = g_record;
  ++r.frames;
  r.camera = game_camera();
  if (r.frames == 1) {
    console_execute(STAND);
    console_execute(LOOK);
  }
  if (r.frames == HIT_FRAME && g_fire) {
    r.decals_before = effect_counts_get().decals_placed;
    // The command's answer names the last hit: "rifle fired: 3 hits, the last at X Y Z".
    const bool ran = console_execute(FIRE);
    const char* last = std::strstr(thread_scratch_text(), "the last at ");
    r.struck = ran && last && std::sscanf(last, "the last at %f %f %f", &r.hit.x, &r.hit.y, &r.hit.z) == 3;
  }
  if (r.frames > HIT_FRAME) r.decals_after = effect_counts_get().decals_placed;
}

picture_run run_in_fork(const std::string& home, const std::string& capture, uint32_t frames) {
  picture_run out;
  int fds[2];
  if (pipe(fds) != 0) return out;
  fflush(nullptr);
  const pid_t child = fork();
  if (child < 0) return out;
  if (child == 0) {
    close(fds[0]);
    setenv("ZVK_HOME", home.c_str(), 1);
    setenv("ZVK_CAPTURE", capture.c_str(), 1);
    setenv("ZVK_WINDOW", (std::to_string(WIDTH) + "x" + std::to_string(HEIGHT)).c_str(), 1);
    shell_test::reset_shell();
    if (game_wiring_install() && world_pass_add(WORLD_PASS_CHECKPOINT, "bullet hole observer", observe)) {
      std::string program = "zvk";
      char* argv[] = {program.data()};
      app_options options;
      options.quit_after_frames = frames;
      options.display = getenv("DISPLAY");
      options.frame_time_us = FRAME_US;
      app_run_summary summary;
      g_record.exit_code = app_run(1, argv, options, &summary);
    }
    const bool sent = write(fds[1], &g_record, sizeof g_record) == static_cast<ssize_t>(sizeof g_record);
    fflush(nullptr);
    _exit(sent ? 0 : 3);
  }
  close(fds[1]);
  if (read(fds[0], &out, sizeof out) != static_cast<ssize_t>(sizeof out)) out = picture_run{};
  close(fds[0]);
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the run ended with status " << status;
  return out;
}

// The mean luminance of a small square around a world point projected through a run's camera
// (-1 when it is off the screen).
float luminance_around(const rgba_image& image, const game_camera_record& camera, const vector3& point, int half) {
  const demo_probes::recorded_view view(camera, WIDTH, HEIGHT);
  float x = 0.0f, y = 0.0f;
  if (!view.camera || !view.project(point, &x, &y)) return -1.0f;
  const int x0 = std::max(0, int(x) - half), y0 = std::max(0, int(y) - half);
  const int x1 = std::min(int(WIDTH) - 1, int(x) + half), y1 = std::min(int(HEIGHT) - 1, int(y) + half);
  float sum = 0.0f;
  int n = 0;
  for (int py = y0; py <= y1; ++py)
    for (int px = x0; px <= x1; ++px, ++n) {
      const uint8_t* p = &image.pixels[(size_t(py) * image.width + px) * 4];
      sum += 0.299f * p[0] + 0.587f * p[1] + 0.114f * p[2];
    }
  return n > 0 ? sum / float(n) : -1.0f;
}

class bullet_hole_picture : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!display_.start()) GTEST_SKIP() << "no display and no Xvfb: the bullet hole's picture runs are skipped";
  }
  bool capture(bool fire, uint32_t frames, picture_run* record, rgba_image* frame) {
    g_fire = fire;
    const std::string file = home_.path + "hole_" + std::to_string(fire) + ".png";
    *record = run_in_fork(home_.path, file, frames);
    return record->exit_code == 0 && png_read(file.c_str(), *frame) && frame->width == WIDTH && frame->height == HEIGHT;
  }
  x_display display_;
  scratch_dir home_;
};

TEST_F(bullet_hole_picture, a_rifle_round_darkens_the_wall_where_it_struck) {
  picture_run fired, quiet;
  rgba_image holed, bare;
  ASSERT_TRUE(capture(true, SETTLED_FRAMES, &fired, &holed)) << "the run with the rounds or its capture";
  ASSERT_TRUE(capture(false, SETTLED_FRAMES, &quiet, &bare)) << "the run without them or its capture";
  ASSERT_GT(fired.frames, HIT_FRAME + 30) << "the muzzle flash and the impact have faded by the capture";
  ASSERT_TRUE(fired.struck) << "the rounds struck something";
  EXPECT_LT(std::fabs(fired.hit.x - 55.0f), 0.05f) << "on the house's west face";
  EXPECT_GT(fired.decals_after, fired.decals_before) << "the rounds left a bullet hole";
  const float light = luminance_around(bare, quiet.camera, fired.hit, 1);
  const float dark = luminance_around(holed, fired.camera, fired.hit, 1);
  const float side_was = luminance_around(bare, quiet.camera, BESIDE, 1);
  const float side_is = luminance_around(holed, fired.camera, BESIDE, 1);
  ASSERT_GE(std::min({light, dark, side_was, side_is}), 0.0f) << "the wall is off the screen";
  std::printf("wall where the rounds struck: luminance %.1f without them, %.1f with; a block beside %.1f, %.1f\n",
              light, dark, side_was, side_is);
  EXPECT_LT(dark, light - 20.0f) << "the bullet hole darkens the wall";
  EXPECT_NEAR(side_is, side_was, 10.0f) << "the wall beside the hole keeps its brightness";
}

}  // namespace
