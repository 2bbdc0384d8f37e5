// A bullet hole on a building's wall, on screen: the game run in this process on the GL device of an
// X server in a small window at 30 frames a second. The player stands a few metres from the demo
// house's west face with the camera turned to it; on a stated frame rifle rounds from a point in
// front of the wall strike it where the camera looks. Two runs to the same frame well after the
// hit, when the muzzle flash and the impact's dust are gone, one with the rounds and one without,
// are captured: through each run's recorded camera the wall where the rounds struck is darker
// with them, and the wall a block beside it is not.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "base/console.h"
#include "base/message.h"
#include "effects/effect_counts.h"
#include "render/scene/game_camera.h"
#include "tests/game/picture_fork.h"
#include "tests/render/demo_probes.h"
#include "tools/png_image.h"

namespace {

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

// The mean luminance of a small square around a world point projected through a run's camera
// (-1 when it is off the screen).
float luminance_around(const rgba_image& image, const game_camera_record& camera, const vector3& point, int half) {
  float sum = 0.0f;
  const int n = picture_square_visit(
      image, camera, point, half, [&sum](const uint8_t* p) { sum += 0.299f * p[0] + 0.587f * p[1] + 0.114f * p[2]; });
  return n > 0 ? sum / float(n) : -1.0f;
}

class bullet_hole_picture : public picture_test {
 protected:
  bool capture(bool fire, uint32_t frames, picture_run* record, rgba_image* frame) {
    g_fire = fire;
    const picture_fork_run run = run_named("hole_" + std::to_string(fire), frames, "bullet hole observer", observe);
    return picture_fork_capture(run, &g_record, record, frame);
  }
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
