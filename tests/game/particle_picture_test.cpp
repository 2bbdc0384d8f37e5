// The game's particles on screen: the game run in this process on the GL device of an X server in a
// small window, the demo camera at its tweak-table pose. A looping fire made a few metres in front
// of the camera brightens the pixels around the point it is projected to, compared with the same
// frame without it, while the sky far from it stays as it was.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "app/entry.h"
#include "app/gameplay.h"
#include "effects/effect_tables.h"
#include "effects/object_effect.h"
#include "game/game_wiring.h"
#include "tests/app/shell_fixture.h"
#include "tests/base/scratch_dir.h"
#include "tests/base/x_display.h"
#include "tests/render/demo_probes.h"
#include "tools/png_image.h"

namespace {

constexpr uint32_t WIDTH = 320, HEIGHT = 180;
constexpr uint32_t FRAMES = 40, FIRE_FRAME = 10;
constexpr float FIRE_AHEAD = 8.0f;  // metres in front of the camera

vector3 g_fire_point;
uint32_t g_frame = 0;

// The point in front of the demo camera at its pose.
vector3 fire_point(const demo_probes::camera_pose& pose) {
  const float yaw = pose.yaw * demo_probes::DEGREES, pitch = pose.pitch * demo_probes::DEGREES;
  const vector3 forward{std::sin(yaw) * std::cos(pitch), -std::sin(pitch), std::cos(yaw) * std::cos(pitch)};
  return pose.position + forward * FIRE_AHEAD;
}

void make_fire(float) {
  if (++g_frame != FIRE_FRAME) return;
  effect_create_by_index(effect_find_index("fire_loop"), g_fire_point, matrix33(), true, OBJECT_HANDLE_NONE, -1,
                         OBJECT_HANDLE_NONE, 1.0f, false, 0);
}

// One run in a forked copy of this process, its last frame captured to `capture`; the fire is made
// when `fire` is set. Answers the run's exit code.
int run_in_fork(const std::string& home, const std::string& capture, bool fire) {
  fflush(nullptr);
  const pid_t child = fork();
  if (child < 0) return -1;
  if (child == 0) {
    setenv("ZVK_HOME", home.c_str(), 1);
    setenv("ZVK_CAPTURE", capture.c_str(), 1);
    setenv("ZVK_DEMO_CAMERA", "1", 1);  // the fire is placed through the demo pose
    setenv("ZVK_WINDOW", (std::to_string(WIDTH) + "x" + std::to_string(HEIGHT)).c_str(), 1);
    shell_test::reset_shell();
    int code = 4;
    if (game_wiring_install() && (!fire || world_pass_add(WORLD_PASS_EFFECTS, "test fire", make_fire))) {
      std::string program = "zvk";
      char* argv[] = {program.data()};
      app_options options;
      options.quit_after_frames = FRAMES;
      options.display = getenv("DISPLAY");
      app_run_summary summary;
      code = app_run(1, argv, options, &summary);
    }
    fflush(nullptr);
    _exit(code);
  }
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The mean luminance of the pixels within `radius` of (x, y).
float mean_luminance(const rgba_image& image, float x, float y, int radius) {
  float sum = 0.0f;
  int n = 0;
  for (int dy = -radius; dy <= radius; ++dy)
    for (int dx = -radius; dx <= radius; ++dx) {
      sum += demo_probes::sample(image, x + float(dx), y + float(dy)).luminance();
      ++n;
    }
  return sum / float(n);
}

TEST(particle_picture, a_fire_in_front_of_the_camera_brightens_where_it_is_projected) {
  x_display display;
  if (!display.start()) GTEST_SKIP() << "no display and no Xvfb: the particle picture test is skipped";
  const std::string table = demo_probes::content_text("tweak_table.xtbl");
  const demo_probes::camera_pose pose = demo_probes::demo_camera_pose(table);
  ASSERT_FALSE(std::isnan(pose.position.x + pose.yaw + pose.pitch)) << "the demo camera rows";
  g_fire_point = fire_point(pose);
  scratch_dir home, dir;
  const std::string before = dir.path + "before.png", after = dir.path + "after.png";
  ASSERT_EQ(run_in_fork(home.path, before, false), 0);
  ASSERT_EQ(run_in_fork(home.path, after, true), 0);
  rgba_image plain, lit;
  ASSERT_TRUE(png_read(before.c_str(), plain));
  ASSERT_TRUE(png_read(after.c_str(), lit));
  ASSERT_EQ(lit.width, WIDTH);
  ASSERT_EQ(lit.height, HEIGHT);

  demo_probes::projection_renderer projection;
  ASSERT_TRUE(projection.bound);
  ASSERT_TRUE(rl_state_set_screen_size(WIDTH, HEIGHT));
  rl_camera* camera = rl_camera_new();
  ASSERT_NE(camera, nullptr);
  demo_probes::place_camera(camera, pose);
  float x = 0.0f, y = 0.0f, depth = 0.0f;
  const bool on_screen = rl_project_to_screen(g_fire_point, false, &x, &y, &depth);
  rl_camera_make_current(nullptr);
  camera->release();
  ASSERT_TRUE(on_screen) << "the fire's point is off the screen";
  const float without = mean_luminance(plain, x, y, 4), with = mean_luminance(lit, x, y, 4);
  std::printf("fire at %.1f %.1f: luminance %.1f without, %.1f with\n", x, y, without, with);
  EXPECT_GT(with, without + 10.0f) << "the fire brightens the pixels where it is projected";
  // Far from the fire (the top corners, sky) the frames agree: the particles add no wash.
  for (const float cx : {8.0f, float(WIDTH) - 8.0f}) {
    const float a = mean_luminance(plain, cx, 8.0f, 2), b = mean_luminance(lit, cx, 8.0f, 2);
    EXPECT_NEAR(a, b, 6.0f) << "the sky at column " << cx;
  }
}

}  // namespace
