// A rifle's tracer in flight on screen: the game run in a forked copy of this process on the GL
// device of an X server in a small window, the demo camera at its tweak-table pose and every frame
// of a fixed length. Three rounds of a new rifle ("fire_at"; the rifle draws a tracer every third
// round) are fired from a few metres in front of the camera across its view to the ground about
// 90 m away; a few frames later the tracer (3 ms a metre) is on its way. Compared with the same
// frame of a run without the shot, the pixels it brightens lie on the shot's projected line from
// the muzzle to the hit point, as a short streak well past the muzzle (the tracer draws a few
// metres behind its head, not a beam from the muzzle), and hardly anywhere else. Pixels about the muzzle are left out
// (a flash there is not the tracer), and so are those about the hit (the impacts).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/console.h"
#include "effects/tracers.h"
#include "tests/game/picture_fork.h"
#include "tests/render/demo_probes.h"
#include "tools/png_image.h"

namespace {

constexpr uint32_t WIDTH = 320, HEIGHT = 180;
constexpr uint32_t FIRE_FRAME = 20, FRAMES = FIRE_FRAME + 4;
constexpr int64_t FRAME_US = 33333;

constexpr float MUZZLE_RADIUS = 8.0f, HIT_RADIUS = 6.0f, LINE_PIXELS = 4.0f;

// What the firing run found: its tracer's start (the muzzle) and end (the hit point).
struct shot_run {
  int exit_code = -1;
  bool drawn = false;
  vector3 start, end;
};
shot_run g_record;
uint32_t g_frame = 0;
bool g_fire = false;  // the run fires (set before the fork)
vector3 g_origin, g_aim;

// The shot: from 3 m in front of the camera, a little left and below its eye, to the ground 90 m
// ahead and a few metres to the right.
void place_shot(const demo_probes::camera_pose& pose) {
  const float yaw = pose.yaw * demo_probes::DEGREES;
  const vector3 ahead{std::sin(yaw), 0.0f, std::cos(yaw)};
  const vector3 right{ahead.z, 0.0f, -ahead.x};
  g_origin = pose.position + ahead * 3.0f - right * 1.5f + vector3{0.0f, -0.5f, 0.0f};
  g_aim = pose.position + ahead * 90.0f + right * 6.0f;
  g_aim.y = demo_probes::GROUND_Y;
}

void fire(float) {
  if (++g_frame != FIRE_FRAME || !g_fire) return;
  char command[200];
  std::snprintf(command, sizeof command, "fire_at %.3f %.3f %.3f %.3f %.3f %.3f rifle 3", g_origin.x, g_origin.y,
                g_origin.z, g_aim.x, g_aim.y, g_aim.z);
  if (!console_execute(command)) {
    std::fprintf(stderr, "the rifle did not fire\n");
    _exit(5);
  }
  tracer_view tracer;
  if (!tracer_active(tracers_active() - 1, &tracer)) {
    std::fprintf(stderr, "the rifle drew no tracer\n");
    _exit(6);
  }
  g_record.drawn = true;
  g_record.start = tracer.start;
  g_record.end = tracer.end;
}

class tracer_picture : public picture_test {
 protected:
  // One run, its last frame read back; the rifle fires when `shot` is set.
  bool capture(bool shot, shot_run* record, rgba_image* frame) {
    g_fire = shot;
    const picture_fork_run run = run_demo_effects("shot_" + std::to_string(shot), FRAMES, "test shot", fire, FRAME_US);
    return picture_fork_capture(run, &g_record, record, frame);
  }
};

TEST_F(tracer_picture, a_rifle_tracer_in_flight_brightens_its_line_from_the_muzzle) {
  const demo_probes::camera_pose pose = demo_probes::demo_camera_pose(demo_probes::content_text("tweak_table.xtbl"));
  ASSERT_FALSE(std::isnan(pose.position.x + pose.yaw + pose.pitch)) << "the demo camera rows";
  place_shot(pose);
  shot_run quiet, fired;
  rgba_image plain, shot;
  ASSERT_TRUE(capture(false, &quiet, &plain)) << "the run without the shot or its capture";
  ASSERT_TRUE(capture(true, &fired, &shot)) << "the run with it or its capture";
  ASSERT_TRUE(fired.drawn) << "the firing run sent its tracer back";
  const vector3 muzzle = fired.start, hit = fired.end;

  float ox = 0, oy = 0, ax = 0, ay = 0;
  bool muzzle_seen = false, hit_seen = false;
  {
    const demo_probes::recorded_view view(pose, WIDTH, HEIGHT);
    ASSERT_NE(view.camera, nullptr);
    muzzle_seen = view.project(muzzle, &ox, &oy);
    hit_seen = view.project(hit, &ax, &ay);
  }
  ASSERT_TRUE(muzzle_seen && hit_seen) << "the shot's line is on the screen";
  // Pixels brightened by the shot: about the muzzle (left out), about the hit at its end (the
  // impacts), on its projected line (within a few pixels) or elsewhere.
  const float dx = ax - ox, dy = ay - oy, length_squared = std::max(dx * dx + dy * dy, 1.0f);
  int on_line = 0, at_hit = 0, elsewhere = 0;
  float farthest_along = 0.0f;
  std::vector<bool> lit(size_t(WIDTH) * HEIGHT, false);
  for (uint32_t y = 0; y < HEIGHT; ++y)
    for (uint32_t x = 0; x < WIDTH; ++x) {
      const float px = float(x), py = float(y);
      if (demo_probes::sample(shot, px, py).luminance() < demo_probes::sample(plain, px, py).luminance() + 10.0f)
        continue;
      const float along = std::clamp(((px - ox) * dx + (py - oy) * dy) / length_squared, 0.0f, 1.0f);
      const float off = std::hypot(px - (ox + dx * along), py - (oy + dy * along));
      if (std::hypot(px - ox, py - oy) < MUZZLE_RADIUS) continue;
      if (std::hypot(px - ax, py - ay) < HIT_RADIUS) {
        ++at_hit;
      } else if (off < LINE_PIXELS) {
        ++on_line;
        lit[size_t(y) * WIDTH + x] = true;
        farthest_along = std::max(farthest_along, along);
      } else {
        ++elsewhere;
      }
    }
  // The longest unbroken stretch of the line, pixel by pixel, with a brightened pixel of the line
  // (neither the muzzle's nor the hit's) next to it: a streak, not dots along the way.
  const auto lit_near = [&](float px, float py) {
    for (int y = int(py) - 1; y <= int(py) + 1; ++y)
      for (int x = int(px) - 1; x <= int(px) + 1; ++x)
        if (x >= 0 && y >= 0 && x < int(WIDTH) && y < int(HEIGHT) && lit[size_t(y) * WIDTH + size_t(x)]) return true;
    return false;
  };
  const int steps = int(std::sqrt(length_squared));
  int run = 0, longest_run = 0;
  for (int k = 0; k <= steps; ++k) {
    const float along = float(k) / float(std::max(steps, 1));
    run = lit_near(ox + dx * along + 0.5f, oy + dy * along + 0.5f) ? run + 1 : 0;
    longest_run = std::max(longest_run, run);
  }
  std::printf(
      "tracer: %d brightened pixels on the line (to %.2f of the way, %d pixels unbroken), %d at the hit, %d "
      "elsewhere\n",
      on_line, farthest_along, longest_run, at_hit, elsewhere);
  EXPECT_GE(on_line, 12) << "the tracer shows on its line";
  EXPECT_GE(longest_run, 4) << "as a streak, not a dot";
  EXPECT_GT(farthest_along, 0.1f) << "past the rifle at the muzzle";
  EXPECT_LE(elsewhere, on_line / 4) << "and hardly anywhere else";
}

}  // namespace
