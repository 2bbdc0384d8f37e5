// The window shot on screen: the game run in this process on the GL device of an X server in a
// small window at 30 frames a second, replaying "demo_window.txt" with "demo_window_input.txt". A
// run to a frame well past the shards' 5 seconds records, through an observer, the game camera, the
// round's frame and the frame the pane broke; shorter runs capture the frame before the round and
// a frame while the shards fly. The probes are projected through each run's recorded camera over
// the demo house's west window: the shards change the pixels about the window while they fly, and
// once they are gone the window shows what lies behind it instead of its glass.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "effects/glass.h"
#include "render/scene/game_camera.h"
#include "tests/game/demo_game.h"
#include "tests/game/picture_fork.h"
#include "tests/render/demo_probes.h"
#include "tools/png_image.h"
#include "weapons/weapon_counts.h"

namespace {

constexpr uint32_t WIDTH = 320, HEIGHT = 180;
constexpr int64_t FRAME_US = 33333;
// App frames to the settled frame: 6 s after the round, the shards gone.
constexpr uint32_t SETTLED_FRAMES = 250;
constexpr uint32_t BEFORE = 3;      // frames before the round
constexpr uint32_t SHARDS_FLY = 6;  // frames after the break
// The west window of the demo house (the house stands at 60 10 -50; its two glass pieces sit at
// x -4.75, y 1.7, z -0.5 and 0.5 with half extents 0.25 0.5 0.5).
const vector3 WINDOW_MIN{55.0f, 11.2f, -51.0f}, WINDOW_MAX{55.5f, 12.2f, -49.0f};

struct picture_run {
  int exit_code = -1;
  uint32_t frames = 0;
  game_camera_record camera;
  uint32_t fire_frame = 0;
  uint32_t broken_frame = 0;
  int most_shards = 0;
};
picture_run g_record;

void observe(float) {
  picture_run& r = g_record;
  ++r.frames;
  demo_fix_random_at(r.frames, 30);
  r.camera = game_camera();
  if (r.fire_frame == 0 && weapon_counts_get().rounds_fired > 0) r.fire_frame = r.frames;
  if (r.broken_frame == 0 && glass_shards_used() > 0) r.broken_frame = r.frames;
  r.most_shards = std::max(r.most_shards, glass_shards_used());
}

struct screen_box {
  int x0 = 0, y0 = 0, x1 = -1, y1 = -1;
  bool empty() const { return x1 < x0 || y1 < y0; }
};

// The screen box of a world box through a recorded camera, grown by `grow` pixels; empty when a
// corner is off the screen.
screen_box project_box(const game_camera_record& camera, const vector3& min, const vector3& max, int grow) {
  const demo_probes::recorded_view view(camera, WIDTH, HEIGHT);
  float lx = 1e9f, ly = 1e9f, hx = -1e9f, hy = -1e9f;
  for (int i = 0; i < 8; ++i) {
    const vector3 corner{(i & 1) ? max.x : min.x, (i & 2) ? max.y : min.y, (i & 4) ? max.z : min.z};
    float x = 0.0f, y = 0.0f;
    if (!view.project(corner, &x, &y)) return {};
    lx = std::min(lx, x), ly = std::min(ly, y), hx = std::max(hx, x), hy = std::max(hy, y);
  }
  return {std::max(0, int(lx) - grow), std::max(0, int(ly) - grow), std::min(int(WIDTH) - 1, int(hx) + grow),
          std::min(int(HEIGHT) - 1, int(hy) + grow)};
}

const uint8_t* pixel(const rgba_image& image, int x, int y) { return &image.pixels[(size_t(y) * image.width + x) * 4]; }

// The share of the box's pixels whose colours differ by more than a little.
float changed_share(const rgba_image& a, const rgba_image& b, const screen_box& box) {
  int changed = 0, n = 0;
  for (int y = box.y0; y <= box.y1; ++y)
    for (int x = box.x0; x <= box.x1; ++x, ++n) {
      const uint8_t *p = pixel(a, x, y), *q = pixel(b, x, y);
      changed += std::abs(p[0] - q[0]) + std::abs(p[1] - q[1]) + std::abs(p[2] - q[2]) > 30;
    }
  return n > 0 ? float(changed) / float(n) : 0.0f;
}

class window_picture : public picture_test {
 protected:
  bool capture(uint32_t frames, picture_run* record, rgba_image* frame) {
    picture_fork_run run = run_named("window_" + std::to_string(frames), frames, "window picture observer", observe);
    run.width = WIDTH;
    run.height = HEIGHT;
    run.frame_us = FRAME_US;
    run.arguments = {"-script", "demo_window.txt", "-input", "demo_window_input.txt"};
    return picture_fork_capture(run, &g_record, record, frame);
  }
};

TEST_F(window_picture, the_rifle_breaks_the_window_into_shards_and_then_it_shows_what_lies_behind) {
  picture_run settled, before, flying;
  rgba_image open, glazed, shards;
  ASSERT_TRUE(capture(SETTLED_FRAMES, &settled, &open)) << "the run to the settled frame or its capture";
  ASSERT_GT(settled.fire_frame, BEFORE) << "the round was fired";
  ASSERT_GT(settled.broken_frame, 0u) << "the window broke";
  ASSERT_GT(settled.frames, settled.broken_frame + uint32_t(GLASS_FLIGHT_SECONDS * 30.0f)) << "the shards are gone";
  const uint32_t offset = SETTLED_FRAMES - settled.frames;
  ASSERT_TRUE(capture(offset + settled.fire_frame - BEFORE, &before, &glazed));
  ASSERT_TRUE(capture(offset + settled.broken_frame + SHARDS_FLY, &flying, &shards));
  EXPECT_EQ(before.broken_frame, 0u) << "the frame before the round";
  EXPECT_GT(flying.most_shards, 0);
  const screen_box window = project_box(settled.camera, WINDOW_MIN, WINDOW_MAX, 0);
  const screen_box about = project_box(flying.camera, WINDOW_MIN, WINDOW_MAX, 12);
  ASSERT_FALSE(window.empty() || about.empty()) << "the window is off the screen";
  const float flown = changed_share(shards, open, about);
  std::printf("about the window: %.0f%% of the pixels differ while the shards fly\n", flown * 100.0f);
  EXPECT_GT(flown, 0.05f) << "shards are drawn about the window while they fly";
  const float behind = changed_share(glazed, open, window);
  std::printf("the window: %.0f%% of its pixels differ once the shards are gone\n", behind * 100.0f);
  EXPECT_GT(behind, 0.3f) << "the window shows what lies behind it instead of its glass";
}

}  // namespace
