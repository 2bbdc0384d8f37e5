// The game's sky on screen: the demo run on the GL device of an X server in a small window, the
// demo camera at its tweak-table pose, the clock held at one hour. The sky above the horizon is
// blue at noon and of another colour at night, and the cloud layer changes the sky where it lies:
// the same frame with only the dome drawn differs there.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "app/calendar.h"
#include "render/scene/sky.h"
#include "tests/game/picture_fork.h"
#include "tests/render/demo_probes.h"
#include "tools/png_image.h"
#include "world/level_objects/sky_layers.h"

namespace {

constexpr uint32_t WIDTH = 320, HEIGHT = 180;
constexpr uint32_t FRAMES = 40;
// The demo camera sees sky in the top fifth of the frame and ground below its middle.
constexpr uint32_t SKY_ROWS = HEIGHT / 5;

struct sky_run {
  int exit_code = -1;
  int layers = 0;  // the skybox's layers the run saw
};
sky_run g_record;
int g_hour = 12;
bool g_clouds = true;

// Holds the clock at the run's hour; without clouds only the dome (with its mountains) draws.
void hold_the_sky(float) {
  clock_set_time(g_hour, 0);
  rl_skybox_renderable_instance* sky = sky_instance();
  if (sky == nullptr) return;
  g_record.layers = sky->layer_count;
  if (!g_clouds && sky->layer_count > 1) sky->layer_count = 1;
}

class sky_picture : public picture_test {
 protected:
  bool capture(int hour, bool clouds, rgba_image* frame, sky_run* out) {
    g_hour = hour;
    g_clouds = clouds;
    const std::string name = "sky_" + std::to_string(hour) + (clouds ? "_clouds" : "_dome");
    const picture_fork_run run = run_demo_effects(name, FRAMES, "test sky", hold_the_sky, 0);
    const bool ok = picture_fork_capture(run, &g_record, out, frame);
    // ZVK_KEEP_CAPTURE keeps the frames for a look.
    if (ok && getenv("ZVK_KEEP_CAPTURE")) png_write(("/tmp/zvk_" + name + ".png").c_str(), *frame);
    return ok;
  }
};

demo_probes::rgb mean_colour(const rgba_image& image, uint32_t first_row, uint32_t rows) {
  demo_probes::rgb sum;
  for (uint32_t y = first_row; y < first_row + rows; ++y)
    for (uint32_t x = 0; x < image.width; ++x) {
      const demo_probes::rgb c = demo_probes::sample(image, float(x), float(y));
      sum.r += c.r, sum.g += c.g, sum.b += c.b;
    }
  const float n = float(rows) * float(image.width);
  return {sum.r / n, sum.g / n, sum.b / n};
}

TEST_F(sky_picture, the_sky_follows_the_hour_and_shows_its_cloud_layer) {
  rgba_image noon, night, dome_only;
  sky_run out;
  ASSERT_TRUE(capture(12, true, &noon, &out)) << "the noon run or its capture";
  EXPECT_EQ(out.layers, 2) << "the dome with its mountains and the clouds";
  ASSERT_TRUE(capture(23, true, &night, &out)) << "the night run or its capture";
  ASSERT_TRUE(capture(12, false, &dome_only, &out)) << "the noon run without clouds or its capture";

  // The dome shows the time of day's colours: sky pixels (blue at noon, where neither the ridge
  // nor the clouds stand) take another colour late at night.
  int sky = 0, changed = 0;
  for (uint32_t y = 0; y < SKY_ROWS; ++y)
    for (uint32_t x = 0; x < WIDTH; ++x) {
      const demo_probes::rgb a = demo_probes::sample(dome_only, float(x), float(y));
      if (a.b < a.r + 30.0f) continue;
      ++sky;
      changed += a.distance(demo_probes::sample(night, float(x), float(y))) > 40.0f;
    }
  std::printf("blue sky pixels at noon: %d, of them changed at night: %d\n", sky, changed);
  EXPECT_GT(sky, int(SKY_ROWS * WIDTH / 10)) << "the sky shows blue above the horizon at noon";
  EXPECT_GT(changed, sky * 9 / 10) << "the sky's colour follows the hour";

  // Where the clouds lie the sky differs from the bare dome; the ground below does not change.
  int clouded = 0;
  for (uint32_t y = 0; y < SKY_ROWS; ++y)
    for (uint32_t x = 0; x < WIDTH; ++x) {
      const float a = demo_probes::sample(noon, float(x), float(y)).luminance();
      const float b = demo_probes::sample(dome_only, float(x), float(y)).luminance();
      if (a > b + 12.0f || b > a + 12.0f) ++clouded;
    }
  std::printf("sky pixels the clouds change: %d of %u\n", clouded, SKY_ROWS * WIDTH);
  // (Toward the horizon the deck's cells are finer than this small picture's pixels: filtered,
  // they show as fewer, softer clouds there.)
  EXPECT_GT(clouded, int(SKY_ROWS * WIDTH / 400)) << "the cloud layer shows above the horizon";
  // (the exposure follows the brighter sky a little).
  EXPECT_LT(mean_colour(noon, HEIGHT - 20, 20).distance(mean_colour(dome_only, HEIGHT - 20, 20)), 8.0f) << "the ground";
}

}  // namespace
