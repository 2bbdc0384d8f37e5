// A rocket's explosion on screen: the game run in a forked copy of this process on the GL device of
// an X server in a small window, the demo camera at its tweak-table pose and every frame of a fixed
// length. An explosion queued above the open ground in front of the camera shows a few frames
// later: its fireball (particles of the glow list, laid over the scene by the HDR composite)
// turns the pixels around the blast orange, and its light brightens the ground a few metres beside it
// (outside the fireball) compared with the same frame of a run without the explosion.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "destruction/explosion_requests.h"
#include "effects/explosion_table.h"
#include "tests/game/picture_fork.h"
#include "tests/render/demo_probes.h"
#include "tools/png_image.h"

namespace {

constexpr uint32_t WIDTH = 320, HEIGHT = 180;
constexpr uint32_t BLAST_FRAME = 20, FRAMES = BLAST_FRAME + 5;
constexpr int64_t FRAME_US = 33333;
// The blast sits 4 m above the open ground between the player's start and the house, high enough
// that its scorch mark (its size shrinks with the blast's distance from the ground) stays short of
// the ground probe, which lies beside it, outside the fireball and well inside the light's 14 m.
const vector3 BLAST{45.0f, demo_probes::GROUND_Y + 4.0f, -40.0f};
const vector3 LIT_GROUND{40.0f, demo_probes::GROUND_Y, -40.0f};

struct blast_run {
  int exit_code = -1;
};
blast_run g_record;
uint32_t g_frame = 0;
bool g_blast = false;  // the run queues the explosion (set before the fork)

void make_blast(float) {
  if (++g_frame != BLAST_FRAME || !g_blast) return;
  const explosion_info* rocket = explosion_info_from_name("rocket");
  if (rocket == nullptr || !explosion_create(rocket, nullptr, nullptr, BLAST, nullptr, -1, false, matrix33())) {
    std::fprintf(stderr, "the rocket explosion was not queued\n");
    _exit(5);
  }
}

class explosion_picture : public picture_test {
 protected:
  // One run, its last frame read back; the explosion is queued when `blast` is set.
  bool capture(bool blast, rgba_image* frame) {
    g_blast = blast;
    const picture_fork_run run =
        run_demo_effects("blast_" + std::to_string(blast), FRAMES, "test blast", make_blast, FRAME_US);
    blast_run out;
    return picture_fork_capture(run, &g_record, &out, frame);
  }
};

demo_probes::rgb mean_colour(const rgba_image& image, float x, float y, int radius) {
  demo_probes::rgb sum;
  int n = 0;
  for (int dy = -radius; dy <= radius; ++dy)
    for (int dx = -radius; dx <= radius; ++dx) {
      const demo_probes::rgb c = demo_probes::sample(image, x + float(dx), y + float(dy));
      sum.r += c.r;
      sum.g += c.g;
      sum.b += c.b;
      ++n;
    }
  return {sum.r / float(n), sum.g / float(n), sum.b / float(n)};
}

float mean_luminance(const rgba_image& image, float x, float y, int radius) {
  return mean_colour(image, x, y, radius).luminance();
}

TEST_F(explosion_picture, a_rocket_blast_shows_its_fireball_and_lights_the_ground_beside_it) {
  const std::string table = demo_probes::content_text("tweak_table.xtbl");
  const demo_probes::camera_pose pose = demo_probes::demo_camera_pose(table);
  ASSERT_FALSE(std::isnan(pose.position.x + pose.yaw + pose.pitch)) << "the demo camera rows";
  rgba_image plain, lit;
  ASSERT_TRUE(capture(false, &plain)) << "the run without the blast or its capture";
  ASSERT_TRUE(capture(true, &lit)) << "the run with it or its capture";

  float bx = 0, by = 0, gx = 0, gy = 0;
  bool blast_seen = false, ground_seen = false;
  {
    const demo_probes::recorded_view view(pose, WIDTH, HEIGHT);
    ASSERT_NE(view.camera, nullptr);
    blast_seen = view.project(BLAST, &bx, &by);
    ground_seen = view.project(LIT_GROUND, &gx, &gy);
  }
  ASSERT_TRUE(blast_seen && ground_seen) << "the blast or the ground beside it is off the screen";

  const demo_probes::rgb blast_without = mean_colour(plain, bx, by, 3), blast_with = mean_colour(lit, bx, by, 3);
  const float ground_without = mean_luminance(plain, gx, gy, 1), ground_with = mean_luminance(lit, gx, gy, 1);
  std::printf("blast at %.1f %.1f: colour %.0f %.0f %.0f without, %.0f %.0f %.0f with\n", bx, by, blast_without.r,
              blast_without.g, blast_without.b, blast_with.r, blast_with.g, blast_with.b);
  std::printf("ground at %.1f %.1f: luminance %.1f without, %.1f with\n", gx, gy, ground_without, ground_with);
  // The fireball is orange over the greenish ground: its red rises and its blue falls, which the
  // light alone (brightening every channel) does not do.
  EXPECT_GT(blast_with.r, blast_without.r + 30.0f) << "the fireball shows where the blast is projected";
  EXPECT_GT(blast_with.r - blast_with.b, blast_without.r - blast_without.b + 50.0f) << "the fireball's colour";
  EXPECT_GT(ground_with, ground_without + 8.0f) << "the blast's light brightens the ground beside it";
  // The sky at the top corners lies far from the blast and its light: the frames agree there.
  for (const float cx : {8.0f, float(WIDTH) - 8.0f}) {
    const float a = mean_luminance(plain, cx, 8.0f, 2), b = mean_luminance(lit, cx, 8.0f, 2);
    EXPECT_NEAR(a, b, 6.0f) << "the sky at column " << cx;
  }
}

}  // namespace
