// The corner brackets on screen: the game run in this process on the GL device of an X server in a
// small window at 30 frames a second, "-script demo_highlight.txt" (the demo guard beside the player
// start leaves the player alone and is put on the bracket list). Two seconds after the level's
// start the picture shows a white bracket at each of the four corners of the guard's box, as the
// recorded camera projects them along its screen diagonals, and no white just outside the bracket's
// corner, where the bitmap is clear.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include "audio/bracket_highlights.h"
#include "render/scene/game_camera.h"
#include "tests/game/picture_fork.h"
#include "tests/game/picture_probes.h"
#include "tests/render/demo_probes.h"
#include "tools/png_image.h"
#include "ui/highlights.h"
#include "ui/screen_quads.h"
#include "world/object.h"
#include "world/world.h"

namespace {

constexpr uint32_t WIDTH = 320, HEIGHT = 180;
constexpr uint32_t LOAD_FRAMES = 8, PLAY_FRAMES = 60;  // two seconds of play
constexpr int64_t FRAME_US = 33333;
constexpr object_handle GUARD = 0x88000030;

struct picture_result {
  int exit_code = -1;
  bool seen = false;
  game_camera_record camera;
  vector3 low, high;  // the guard's world box
  int listed = 0;     // handles on the bracket list
  int quads = 0;      // quads the frame queued
  int32_t bitmap = -1;
};
picture_result g_result;

void observe(float) {
  object* guard = object_from_handle(GUARD);
  if (!guard) return;
  picture_result& r = g_result;
  guard->get_world_bbox(&r.low, &r.high);
  r.camera = game_camera();
  highlight_brackets(&r.listed);
  screen_quads_queued(&r.quads);
  r.bitmap = hud_bracket_bitmap();
  r.seen = true;
}

using demo_probes::rgb;

// The whitest pixel within `reach` pixels of (x, y).
rgb whitest_near(const rgba_image& frame, float x, float y, int reach) {
  rgb best;
  float most = -1.0f;
  for (int dy = -reach; dy <= reach; ++dy)
    for (int dx = -reach; dx <= reach; ++dx) {
      const rgb c = picture_pixel(frame, int(x) + dx, int(y) + dy);
      const float low = std::min({c.r, c.g, c.b});
      if (low > most) {
        most = low;
        best = c;
      }
    }
  return best;
}

class bracket_picture : public picture_test {};

TEST_F(bracket_picture, the_listed_guard_shows_a_white_bracket_at_each_corner_of_his_box) {
  picture_fork_run run = run_named("brackets", LOAD_FRAMES + PLAY_FRAMES, "bracket observer", observe);
  run.arguments = {"-script", "demo_highlight.txt"};
  run.frame_us = FRAME_US;
  picture_result r;
  rgba_image frame;
  ASSERT_TRUE(picture_fork_capture(run, &g_result, &r, &frame)) << "the run or its capture";
  ASSERT_TRUE(r.seen) << "the guard is in the world";
  EXPECT_GE(r.bitmap, 0) << "the HUD's bracket bitmap is loaded";
  EXPECT_EQ(r.listed, 1) << "the guard is on the bracket list";
  EXPECT_EQ(r.quads, 4) << "four brackets are queued for him";

  const demo_probes::recorded_view view(r.camera, WIDTH, HEIGHT);
  ASSERT_NE(view.camera, nullptr);
  // The corners as the drawing places them: along the screen diagonals a (up-left) and b
  // (up-right) by the mean half-extent of the box, from its middle.
  const matrix33& axes = r.camera.orientation;
  const vector3 a = axes.up - axes.right, b = axes.right + axes.up;
  const vector3 centre = (r.low + r.high) * 0.5f;
  const float size = ((r.high.x - r.low.x) + (r.high.y - r.low.y) + (r.high.z - r.low.z)) / 6.0f;
  const struct {
    const char* name;
    vector3 along;
    int outward_x, outward_y;  // the screen direction away from the box, where the bitmap is clear
  } corners[] = {{"upper left", a, -1, -1},
                 {"lower right", a * -1.0f, 1, 1},
                 {"lower left", b * -1.0f, -1, 1},
                 {"upper right", b, 1, -1}};
  for (const auto& c : corners) {
    float x = 0.0f, y = 0.0f;
    ASSERT_TRUE(view.project(centre + c.along * size, &x, &y)) << c.name << " is off the screen";
    const rgb at = whitest_near(frame, x, y, 1);
    // Half a bracket out from its corner, diagonally away from the box.
    const rgb outside = picture_pixel(frame, int(x) + c.outward_x * 6, int(y) + c.outward_y * 6);
    std::printf("bracket %-11s at %5.1f %5.1f: %5.1f %5.1f %5.1f, outside %5.1f %5.1f %5.1f\n", c.name, x, y, at.r,
                at.g, at.b, outside.r, outside.g, outside.b);
    EXPECT_TRUE(picture_shows_white(at)) << "no white bracket at the guard's " << c.name << " corner";
    EXPECT_FALSE(picture_shows_white(outside))
        << "white beyond the guard's " << c.name << " bracket: not a bracket's shape";
  }
}

}  // namespace
