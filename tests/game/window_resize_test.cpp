// The game in a small window (320 x 180) of an X server, run in this process on the GL device: the
// window is resized to 640 x 360 in the middle of the run (as a user or window manager would, through the window
// system), the device check resets the device at the new size, the scene renderer's targets follow,
// and the frames after it, the captured last one included, are drawn at that size and pass the
// screenshot test's probes there.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/display_settings.h"
#include "app/entry.h"
#include "app/gameplay.h"
#include "app/startup.h"
#include "game/game_wiring.h"
#include "physics/physics_world.h"
#include "platform/window.h"
#include "render/core/rl_renderer.h"
#include "render/device/rl_device.h"
#include "render/scene/render_world.h"
#include "render/scene/scene_renderer.h"
#include "tests/app/shell_fixture.h"
#include "tests/base/scratch_dir.h"
#include "tests/base/x_display.h"
#include "tests/game/fork_record.h"
#include "tests/render/demo_probes.h"
#include "tools/png_image.h"

namespace {

constexpr uint32_t FRAMES = 24, RESIZE_AT = 12;
constexpr uint32_t WIDTH = 640, HEIGHT = 360;

// What the run found (plain data: it crosses the pipe from the forked run).
struct resize_result {
  int exit_code = -1;
  uint32_t frames = 0;
  uint32_t before[2] = {0, 0};  // the device's size before the resize
  uint32_t resets = 0;          // device resets after the resize
  uint32_t device[2] = {0, 0};  // the device's size at the last frame
  uint32_t scene[2] = {0, 0};   // the scene renderer's full size at the last frame
  bool reshaped = false;
};
resize_result g_result;
uint32_t g_frame = 0;

void count_reset(const void*) { ++g_result.resets; }

// Main thread, every frame: the resize, then the sizes the device check left (the check runs in
// the hand-off, on this thread, while the render thread waits).
void observe(float) {
  rl_renderer* renderer = rl_renderer::instance();
  if (renderer == nullptr || renderer->main_device == nullptr) return;
  if (++g_frame == RESIZE_AT) {
    g_result.before[0] = renderer->main_device->width();
    g_result.before[1] = renderer->main_device->height();
    renderer->device_reset_hook = count_reset;
    g_result.reshaped = os_window_reshape(int(WIDTH), int(HEIGHT), false);
    // The window system's size event is taken in now, as the frame's own pump takes a user's
    // resize in before the hand-off checks the device.
    app_pump();
  }
  g_result.device[0] = renderer->main_device->width();
  g_result.device[1] = renderer->main_device->height();
  if (const rl_scene_renderer* scene = rl_scene_renderer_of(render_world_scene())) {
    g_result.scene[0] = scene->full_size[0];
    g_result.scene[1] = scene->full_size[1];
  }
}

// The player's saved display options: a small window (quick on a software GL driver).
bool small_window_step() {
  rl_display_settings& settings = app_display_settings();
  settings.flags |= DISPLAY_FLAG_SAVED_OPTIONS | DISPLAY_FLAG_KEEP_WIDTH;
  settings.keep_height = 1;
  settings.width = 320;
  settings.height = 180;
  settings.windowed = true;
  return true;
}

resize_result run_in_fork(const std::string& home, const std::string& capture) {
  return fork_record(&g_result, [&] {
    setenv("ZVK_HOME", home.c_str(), 1);
    setenv("ZVK_CAPTURE", capture.c_str(), 1);
    setenv("ZVK_DEMO_CAMERA", "1", 1);  // the probes are placed through the demo pose
    shell_test::reset_shell();
    if (!game_wiring_install() ||
        !startup_hook_insert_before(STARTUP_FIRST_INIT, "renderer", "small window", small_window_step) ||
        !world_pass_add(WORLD_PASS_CHECKPOINT, "resize observer", observe)) {
      return;
    }
    std::string program = "zvk";
    char* argv[] = {program.data()};
    app_options options;
    options.quit_after_frames = FRAMES;
    options.display = getenv("DISPLAY");
    app_run_summary summary;
    g_result.exit_code = app_run(1, argv, options, &summary);
    g_result.frames = summary.frames;
  });
}

TEST(window_resize, a_resize_mid_run_resets_the_device_and_draws_at_the_new_size) {
  x_display display;
  if (!display.start()) GTEST_SKIP() << "no display and no Xvfb: the window resize run is skipped";
  scratch_dir home;
  const std::string capture = home.path + "resized.png";
  const resize_result r = run_in_fork(home.path, capture);
  ASSERT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.frames, FRAMES);
  ASSERT_TRUE(r.reshaped);
  EXPECT_FALSE(r.before[0] == WIDTH && r.before[1] == HEIGHT) << "the run must start at another size";
  EXPECT_GE(r.resets, 1u) << "the resize went through the device reset";
  EXPECT_EQ(r.device[0], WIDTH);
  EXPECT_EQ(r.device[1], HEIGHT);
  EXPECT_EQ(r.scene[0], WIDTH) << "the scene renderer's targets follow the device";
  EXPECT_EQ(r.scene[1], HEIGHT);
  rgba_image frame;
  ASSERT_TRUE(png_read(capture.c_str(), frame));
  ASSERT_EQ(frame.width, WIDTH);
  ASSERT_EQ(frame.height, HEIGHT);
  size_t transparent = 0;
  for (size_t i = 0; i + 3 < frame.pixels.size(); i += 4) transparent += frame.pixels[i + 3] != 255;
  EXPECT_EQ(transparent, 0u);
  // The capture after the resize passes the screenshot test's probes, projected at the new size.
  demo_probes::check_demo_frame(frame);
}

}  // namespace
