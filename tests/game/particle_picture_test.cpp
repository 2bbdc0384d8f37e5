// The game's particles on screen: the game run in this process on the GL device of an X server in a
// small window, the demo camera at its tweak-table pose. A looping fire made a few metres in front
// of the camera brightens the pixels around the point it is projected to, compared with the same
// frame without it, while the sky far from it stays as it was.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "effects/effect_tables.h"
#include "effects/object_effect.h"
#include "tests/game/picture_fork.h"
#include "tests/render/demo_probes.h"
#include "tools/png_image.h"

namespace {

constexpr uint32_t WIDTH = 320, HEIGHT = 180;
constexpr uint32_t FRAMES = 40, FIRE_FRAME = 10;
constexpr float FIRE_AHEAD = 8.0f;  // metres in front of the camera

struct fire_run {
  int exit_code = -1;
};
fire_run g_record;
vector3 g_fire_point;
uint32_t g_frame = 0;
bool g_fire = false;  // the run makes the fire (set before the fork)

// The point in front of the demo camera at its pose.
vector3 fire_point(const demo_probes::camera_pose& pose) {
  const float yaw = pose.yaw * demo_probes::DEGREES, pitch = pose.pitch * demo_probes::DEGREES;
  const vector3 forward{std::sin(yaw) * std::cos(pitch), -std::sin(pitch), std::cos(yaw) * std::cos(pitch)};
  return pose.position + forward * FIRE_AHEAD;
}

void make_fire(float) {
  if (++g_frame != FIRE_FRAME || !g_fire) return;
  effect_create_by_index(effect_find_index("fire_loop"), g_fire_point, matrix33(), true, OBJECT_HANDLE_NONE, -1,
                         OBJECT_HANDLE_NONE, 1.0f, false, 0);
}

class particle_picture : public picture_test {
 protected:
  // One run on the app's own clock, its last frame read back; the fire is made when `fire` is set.
  bool capture(bool fire, rgba_image* frame) {
    g_fire = fire;
    // The fire is placed through the demo pose.
    const picture_fork_run run = run_demo_effects("fire_" + std::to_string(fire), FRAMES, "test fire", make_fire, 0);
    fire_run out;
    return picture_fork_capture(run, &g_record, &out, frame);
  }
};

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

TEST_F(particle_picture, a_fire_in_front_of_the_camera_brightens_where_it_is_projected) {
  const std::string table = demo_probes::content_text("tweak_table.xtbl");
  const demo_probes::camera_pose pose = demo_probes::demo_camera_pose(table);
  ASSERT_FALSE(std::isnan(pose.position.x + pose.yaw + pose.pitch)) << "the demo camera rows";
  g_fire_point = fire_point(pose);
  rgba_image plain, lit;
  ASSERT_TRUE(capture(false, &plain)) << "the run without the fire or its capture";
  ASSERT_TRUE(capture(true, &lit)) << "the run with it or its capture";

  float x = 0.0f, y = 0.0f;
  bool on_screen = false;
  {
    const demo_probes::recorded_view view(pose, WIDTH, HEIGHT);
    ASSERT_NE(view.camera, nullptr);
    on_screen = view.project(g_fire_point, &x, &y);
  }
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
