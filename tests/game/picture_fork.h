#pragma once
// One game run for a picture test: a forked copy of this process runs the game on the GL device of
// the X server in a small window, on a driven clock, with an observer world pass of the test's own,
// and the device captures the last frame to a PNG. The observer writes into the test's record
// (plain data with an `exit_code`), which comes back through a pipe.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "ai/population/ambient_manager.h"
#include "app/entry.h"
#include "app/gameplay.h"
#include "game/game_wiring.h"
#include "render/scene/game_camera.h"
#include "tests/app/shell_fixture.h"
#include "tests/base/scratch_dir.h"
#include "tests/base/x_display.h"
#include "tests/game/fork_record.h"
#include "tests/game/guard_beside_start.h"
#include "tests/game/house_soldiers.h"
#include "tests/render/demo_probes.h"
#include "tools/png_image.h"

struct picture_fork_run {
  std::string home;                    // ZVK_HOME
  std::string capture;                 // the PNG of the last frame
  uint32_t width = 320, height = 180;  // the window and the capture
  uint32_t frames = 0;                 // app frames, the loading ones included
  int64_t frame_us = 33333;            // every frame lasts this long
  world_pass_slot slot = WORLD_PASS_CHECKPOINT;
  const char* observer_name = "picture observer";
  world_pass_fn observer = nullptr;
  std::vector<std::string> arguments;                            // after the program's name
  std::vector<std::pair<std::string, std::string>> environment;  // more variables the run sets
  bool (*prepare)() = nullptr;  // the test's own set-up in the forked copy, after the game's wiring
  // The ambient population fills the streets (off: the pictures' scenes are framed without it).
  bool ambient_population = false;
  // The house's soldiers of the zone file (off: left out, as tests/game/house_soldiers.h says).
  bool house_soldiers = false;
};

// Runs the game as `run` says and answers the record the observer filled (a default one when the
// run sent none back). `record` is the observer's own record, filled in the forked copy only.
template <typename R>
R picture_fork(const picture_fork_run& run, R* record) {
  return fork_record(record, [&] {
    setenv("ZVK_HOME", run.home.c_str(), 1);
    setenv("ZVK_CAPTURE", run.capture.c_str(), 1);
    setenv("ZVK_WINDOW", (std::to_string(run.width) + "x" + std::to_string(run.height)).c_str(), 1);
    for (const auto& [name, value] : run.environment) setenv(name.c_str(), value.c_str(), 1);
    shell_test::reset_shell();
    ambient_population_set_enabled(run.ambient_population);
    if (!game_wiring_install() || (run.prepare != nullptr && !run.prepare()) ||
        !world_pass_add(run.slot, run.observer_name, run.observer)) {
      return;
    }
    std::vector<std::string> words = {"zvk"};
    words.insert(words.end(), run.arguments.begin(), run.arguments.end());
    if (!run.house_soldiers) words.insert(words.end(), {HOUSE_SOLDIERS_LEAVE_OUT[0], HOUSE_SOLDIERS_LEAVE_OUT[1]});
    words.insert(words.end(), {DEMO_GUARD_BESIDE_START[0], DEMO_GUARD_BESIDE_START[1]});
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    app_options options;
    options.quit_after_frames = run.frames;
    options.display = getenv("DISPLAY");
    options.frame_time_us = run.frame_us;
    app_run_summary summary;
    record->exit_code = app_run(static_cast<int>(argv.size()), argv.data(), options, &summary);
  });
}

// The same, the captured frame read back: false when the run failed or its capture is missing or
// of another size.
template <typename R>
bool picture_fork_capture(const picture_fork_run& run, R* record, R* out, rgba_image* frame) {
  *out = picture_fork(run, record);
  return out->exit_code == 0 && png_read(run.capture.c_str(), *frame) && frame->width == run.width &&
         frame->height == run.height;
}

// Calls `visit` with each pixel (RGBA) of the square of `half` pixels either side of a world point
// projected through a run's camera, clamped to the picture; answers the pixels visited, -1 when the
// point is off the screen.
template <typename F>
int picture_square_visit(const rgba_image& image, const game_camera_record& camera, const vector3& point, int half,
                         F visit) {
  const demo_probes::recorded_view view(camera, int(image.width), int(image.height));
  float x = 0.0f, y = 0.0f;
  if (!view.camera || !view.project(point, &x, &y)) return -1;
  const int x0 = std::max(0, int(x) - half), y0 = std::max(0, int(y) - half);
  const int x1 = std::min(int(image.width) - 1, int(x) + half), y1 = std::min(int(image.height) - 1, int(y) + half);
  int n = 0;
  for (int py = y0; py <= y1; ++py)
    for (int px = x0; px <= x1; ++px, ++n) visit(&image.pixels[(size_t(py) * image.width + px) * 4]);
  return n;
}

// The fixture of a picture test: an X server (the case is skipped without one) and a home folder
// for its runs.
class picture_test : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!display_.start()) GTEST_SKIP() << "no display and no Xvfb: the picture runs are skipped";
  }
  // A run of `frames` app frames with the observer, its last frame captured to NAME.png in the
  // home folder.
  picture_fork_run run_named(const std::string& name, uint32_t frames, const char* observer_name,
                             world_pass_fn observer) const {
    picture_fork_run run;
    run.home = home_.path;
    run.capture = home_.path + name + ".png";
    run.frames = frames;
    run.observer_name = observer_name;
    run.observer = observer;
    return run;
  }
  // The same with the demo camera at its tweak-table pose and the observer among the effects passes.
  picture_fork_run run_demo_effects(const std::string& name, uint32_t frames, const char* observer_name,
                                    world_pass_fn observer, int64_t frame_us) const {
    picture_fork_run run = run_named(name, frames, observer_name, observer);
    run.slot = WORLD_PASS_EFFECTS;
    run.frame_us = frame_us;
    run.environment = {{"ZVK_DEMO_CAMERA", "1"}};
    return run;
  }
  x_display display_;
  scratch_dir home_;
};
