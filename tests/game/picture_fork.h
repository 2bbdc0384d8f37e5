#pragma once
// One game run for a picture test: a forked copy of this process runs the game on the GL device of
// the X server in a small window, on a driven clock, with an observer world pass of the test's own,
// and the device captures the last frame to a PNG. The observer writes into the test's record
// (plain data with an `exit_code`), which comes back through a pipe.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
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
  // The frames drawn before the run's end (every one when `frames` or more): those before run
  // without being drawn.
  // The default is the checked frame and the ones before it its effects build on (the eye's
  // adaptation to the light, smoke and sparks that last a few frames).
  uint32_t drawn_frames = 8;
  // The observer ends the run, at a frame not known before (`frames` is then the most it may take).
  bool observer_ends = false;
};

// ZVK_KEEP_CAPTURE keeps a run's frame for a look, as /tmp/zvk_NAME.png.
inline void picture_keep_capture(const picture_fork_run& run) {
  if (!getenv("ZVK_KEEP_CAPTURE")) return;
  const std::filesystem::path from = run.capture;
  std::error_code error;
  std::filesystem::copy_file(from, "/tmp/zvk_" + from.filename().string(),
                             std::filesystem::copy_options::overwrite_existing, error);
}

// The observer's record and the frames the run took.
template <typename R>
struct picture_fork_reply {
  R record{};
  uint32_t frames = 0;
};

// One forked game run as `run` says, drawing from app frame `draw_from` on (0: every frame) and
// capturing the last presented frame when `capture` is set.
template <typename R>
picture_fork_reply<R> picture_fork_once(const picture_fork_run& run, R* record, uint32_t draw_from, bool capture) {
  picture_fork_reply<R> reply;
  return fork_record(&reply, [&] {
    setenv("ZVK_HOME", run.home.c_str(), 1);
    if (capture) {
      setenv("ZVK_CAPTURE", run.capture.c_str(), 1);
    } else {
      unsetenv("ZVK_CAPTURE");
    }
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
    options.draw_from_frame = draw_from;
    app_run_summary summary;
    record->exit_code = app_run(static_cast<int>(argv.size()), argv.data(), options, &summary);
    reply.record = *record;
    reply.frames = summary.frames;
  });
}

// Runs the game as `run` says and answers the record the observer filled (a default one when the
// run sent none back). `record` is the observer's own record, filled in the forked copy only. Only
// the last `drawn_frames` frames are drawn: the world runs the same whether a frame is drawn or
// not. A run its observer ends is made twice, first without drawing to find the frame it ends on.
template <typename R>
R picture_fork(const picture_fork_run& run, R* record) {
  // ZVK_PICTURE_DRAWN=N draws the last N frames of every run instead, 0 every frame (to compare).
  const char* drawn_text = getenv("ZVK_PICTURE_DRAWN");
  const uint32_t drawn = drawn_text ? uint32_t(strtoul(drawn_text, nullptr, 10)) : run.drawn_frames;
  uint32_t end = run.frames;
  if (run.observer_ends && drawn > 0) end = picture_fork_once(run, record, UINT32_MAX, false).frames;
  const uint32_t draw_from = drawn > 0 && end > drawn ? end - drawn : 0;
  const R out = picture_fork_once(run, record, draw_from, true).record;
  picture_keep_capture(run);
  return out;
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
