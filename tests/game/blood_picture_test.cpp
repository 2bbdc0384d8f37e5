// Blood on screen: the game run in a forked copy of this process on the GL device of an X server in
// a small window at 30 frames a second. The player stands a few metres from the demo guard with the
// camera turned to it; on a stated frame a rifle round from just in front of the guard, traced and
// processed as a fired round's, kills it. Two frames later the blood spray has turned pixels around
// the hit deep red, where the same frame of a run without the round has none.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/entry.h"
#include "app/gameplay.h"
#include "base/console.h"
#include "effects/effect_counts.h"
#include "game/game_wiring.h"
#include "render/scene/game_camera.h"
#include "tests/app/shell_fixture.h"
#include "tests/base/scratch_dir.h"
#include "tests/base/x_display.h"
#include "tests/game/demo_guard.h"
#include "tests/render/demo_probes.h"
#include "tools/png_image.h"
#include "weapons/hit_processing.h"
#include "weapons/shot_record.h"
#include "weapons/weapon_fire.h"
#include "weapons/weapon_table.h"

namespace {

constexpr uint32_t WIDTH = 320, HEIGHT = 180;
constexpr int64_t FRAME_US = 33333;
constexpr uint32_t SHOT_FRAME = 40;  // observer frames: the round strikes on this one
constexpr uint32_t AFTER = 2;        // frames from the round to the captured one
// The player stands south-east of the guard's place, facing north, and the camera looks a little to
// the guard's side, so that neither the player nor its raised rifle hides the guard's chest.
constexpr char STAND[] = "teleport_player 30 11 -22.5 180";
constexpr char LOOK[] = "camera_look_at 29 11.3 -26";

struct picture_run {
  int exit_code = -1;
  uint32_t frames = 0;  // observer passes run
  uint32_t shot_frame = 0;
  game_camera_record camera;
  bool guard_seen = false;
  bool killed = false;
  vector3 hit;
  int sprays = 0;  // impact effects made by the round
};
picture_run g_record;
bool g_fire = true;  // the run fires the round (set before the fork)

// A rifle round from 1.5 m in front of the guard's chest, toward the camera, through it; the
// guard is left one hit point so that the round kills it.
void shoot(npc* guard) {
  picture_run& r = g_record;
  const vector3 chest = guard->position + vector3{0.0f, 1.3f, 0.0f};
  vector3 toward = r.camera.position - chest;
  toward.y = 0.0f;
  vector3_normalize_safe(toward);
  shot_record record;
  weapon_shot_record_init(chest + toward * 1.5f, chest - toward * 1.5f, &record, weapon_info_find("rifle"));
  const int32_t made = effect_counts_get().created[EFFECT_ORIGIN_IMPACT];
  if (!weapon_fire(nullptr, &record, false, 0.0f) || record.hit_object != guard->handle) return;
  weapon_process_hit(nullptr, record);
  r.hit = record.hit_point;
  r.killed = guard->is_dead();
  r.sprays = effect_counts_get().created[EFFECT_ORIGIN_IMPACT] - made;
  r.shot_frame = r.frames;
}

void observe(float) {
  picture_run& r = g_record;
  ++r.frames;
  r.camera = game_camera();
  if (r.frames == 1) {
    console_execute(STAND);
    console_execute(LOOK);
  }
  npc* guard = demo_guard();
  r.guard_seen = r.guard_seen || guard;
  if (r.frames != SHOT_FRAME || !guard) return;
  guard->hit_points = 1.0f;
  if (g_fire) shoot(guard);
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
    if (game_wiring_install() && world_pass_add(WORLD_PASS_CHECKPOINT, "blood observer", observe)) {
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

// The pixels of blood's deep red (bright red with little green and blue: not the guard's shirt,
// which fog and light turn pink) in a square around a world point projected through a run's
// camera; -1 when the point is off the screen.
int blood_pixels_around(const rgba_image& image, const game_camera_record& camera, const vector3& point, int half) {
  const demo_probes::recorded_view view(camera, WIDTH, HEIGHT);
  float x = 0.0f, y = 0.0f;
  if (!view.camera || !view.project(point, &x, &y)) return -1;
  const int x0 = std::max(0, int(x) - half), y0 = std::max(0, int(y) - half);
  const int x1 = std::min(int(WIDTH) - 1, int(x) + half), y1 = std::min(int(HEIGHT) - 1, int(y) + half);
  int n = 0;
  for (int py = y0; py <= y1; ++py)
    for (int px = x0; px <= x1; ++px) {
      const uint8_t* p = &image.pixels[(size_t(py) * image.width + px) * 4];
      n += p[0] > 100 && p[0] > 2.5f * p[1] && p[0] > 2.5f * p[2];
    }
  return n;
}

class blood_picture : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!display_.start()) GTEST_SKIP() << "no display and no Xvfb: the blood's picture runs are skipped";
  }
  bool capture(bool fire, uint32_t frames, picture_run* record, rgba_image* frame) {
    g_fire = fire;
    const std::string file = home_.path + "blood_" + std::to_string(fire) + "_" + std::to_string(frames) + ".png";
    *record = run_in_fork(home_.path, file, frames);
      return record->exit_code == 0 && png_read(file.c_str(), *frame) && frame->width == WIDTH && frame->height == HEIGHT;
  }
  x_display display_;
  scratch_dir home_;
};

TEST_F(blood_picture, a_killing_rifle_round_sprays_red_blood_at_the_hit) {
  // A first run learns how many frames the app counts before the observer's first one.
  constexpr uint32_t PROBE_FRAMES = SHOT_FRAME + 20;
  picture_run probe;
  rgba_image first;
  ASSERT_TRUE(capture(true, PROBE_FRAMES, &probe, &first)) << "the first run or its capture";
  ASSERT_TRUE(probe.guard_seen) << "the demo guard";
  ASSERT_EQ(probe.shot_frame, SHOT_FRAME) << "the round struck the guard";
  EXPECT_TRUE(probe.killed) << "the round killed the guard";
  EXPECT_EQ(probe.sprays, 1) << "one blood spray";
  const uint32_t frames = PROBE_FRAMES - probe.frames + SHOT_FRAME + AFTER;
  picture_run shot, quiet;
  rgba_image bloody, clean;
  ASSERT_TRUE(capture(true, frames, &shot, &bloody)) << "the run with the round or its capture";
  ASSERT_TRUE(capture(false, frames, &quiet, &clean)) << "the run without it or its capture";
  ASSERT_EQ(shot.frames, SHOT_FRAME + AFTER);
  // A square of 21 pixels a side, about 1 m across at the guard: the spray's droplets spread
  // around the hit while the guard's rifle falls through it.
  const int was = blood_pixels_around(clean, quiet.camera, shot.hit, 10);
  const int is = blood_pixels_around(bloody, shot.camera, shot.hit, 10);
  std::printf("around the hit: %d blood-red pixels without the round, %d with it\n", was, is);
  ASSERT_GE(std::min(was, is), 0) << "the hit is off the screen";
  EXPECT_LE(was, 2) << "nothing blood-red stands there without the round";
  EXPECT_GE(is, 15) << "the blood spray shows at the hit";
}

}  // namespace
