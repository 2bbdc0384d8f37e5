// A ground marker on screen: the game run in this process on the GL device of an X server in a
// small window, the camera held above the player start (70, 10, -130) looking north at the demo
// house. The console puts a marker of radius 5 on the house, in front of its south wall; 2 s later
// the frame shows the marker's yellow where its ring is projected through the recorded camera, and
// the same frame of a run without the marker shows none there.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "app/startup.h"
#include "base/console.h"
#include "base/message.h"
#include "render/scene/game_camera.h"
#include "tests/game/picture_fork.h"
#include "tests/game/picture_probes.h"
#include "tests/render/demo_probes.h"
#include "tools/png_image.h"

namespace {

constexpr uint32_t WIDTH = 320, HEIGHT = 180;
constexpr uint32_t APP_FRAMES = 130;
constexpr uint32_t MARKER_FRAME = 10;                               // observer frames
constexpr uint32_t SHOWN_FRAMES = 60;                               // 2 s at 30 frames a second
constexpr char MARKER[] = "target_marker_add 0x88000010 5 0 -7.5";  // the house stands at (60, 10, -50)
const vector3 MARKER_CENTRE{60.0f, 10.02f, -57.5f};
constexpr float RING_RADIUS = 0.65f * 5.0f;
// The camera above the player start, turned toward the marker and a little down.
const demo_probes::camera_pose POSE{{70.0f, 13.0f, -131.0f}, -7.8f, 2.3f, 60.0f};

struct picture_run {
  int exit_code = -1;
  uint32_t frames = 0;
  game_camera_record camera;
  bool marker_made = false;
};
picture_run g_record;
bool g_marker = true;  // the run puts the marker down (set before the fork)

void observe(float) {
  picture_run& r = g_record;
  ++r.frames;
  r.camera = game_camera();
  if (r.frames == 1) console_execute("ai_ignore_player 1");
  if (r.frames == MARKER_FRAME && g_marker)
    r.marker_made = console_execute(MARKER) && !std::strstr(thread_scratch_text(), "no marker");
}

bool camera_rows_step() { return picture_camera_rows_set(POSE); }
bool prepare_run() { return startup_hook_add(STARTUP_SECOND_INIT, "test camera rows", camera_rows_step); }

// The marker's yellow (0.9, 0.3, 0) through the distance's haze: red above green above blue, red
// far above blue (the pale wall and the green ground behind it are neither).
float yellowness(const demo_probes::rgb& c) { return std::min({c.r - c.b - 60.0f, c.r - c.g, c.g - c.b}); }

// The most marker-coloured pixel among the ring's points projected through the run's camera (its
// left, right, near and far points and its centre, where the near and far halves meet on screen).
struct ring_look {
  int on_screen = 0;
  demo_probes::rgb best;
  float score = -1000.0f;
};
ring_look look_at_ring(const rgba_image& frame, const game_camera_record& camera) {
  const demo_probes::recorded_view view(camera, WIDTH, HEIGHT);
  ring_look out;
  const vector3 points[] = {MARKER_CENTRE, MARKER_CENTRE + vector3{RING_RADIUS, 0, 0},
                            MARKER_CENTRE - vector3{RING_RADIUS, 0, 0}, MARKER_CENTRE - vector3{0, 0, RING_RADIUS}};
  for (const vector3& p : points) {
    const probe_colour at = picture_probe(frame, view, p);
    if (!at.on_screen) continue;
    ++out.on_screen;
    const demo_probes::rgb c = picture_best_near(frame, at, yellowness);
    if (yellowness(c) > out.score) {
      out.score = yellowness(c);
      out.best = c;
    }
  }
  return out;
}

class ground_marker_picture : public picture_test {
 protected:
  bool capture(bool marker, picture_run* record, rgba_image* frame) {
    g_marker = marker;
    picture_fork_run run = run_named("ground_marker_" + std::to_string(marker), APP_FRAMES, "marker observer", observe);
    run.environment = {{"ZVK_DEMO_CAMERA", "1"}};
    run.prepare = prepare_run;
    return picture_fork_capture(run, &g_record, record, frame);
  }
};

TEST_F(ground_marker_picture, the_marker_shows_its_yellow_where_its_ring_lies_on_the_ground) {
  picture_run with, without;
  rgba_image marked, plain;
  ASSERT_TRUE(capture(true, &with, &marked)) << "the run with the marker or its capture";
  ASSERT_TRUE(capture(false, &without, &plain)) << "the run without it or its capture";
  ASSERT_TRUE(with.marker_made) << "the console made the marker";
  ASSERT_GE(with.frames, MARKER_FRAME + SHOWN_FRAMES) << "the capture comes 2 s after the marker";
  const ring_look shown = look_at_ring(marked, with.camera);
  const ring_look bare = look_at_ring(plain, without.camera);
  ASSERT_EQ(shown.on_screen, 4) << "the ring lies in the picture";
  std::printf("ring: best %.0f %.0f %.0f with the marker, %.0f %.0f %.0f without\n", shown.best.r, shown.best.g,
              shown.best.b, bare.best.r, bare.best.g, bare.best.b);
  EXPECT_GT(shown.score, 0.0f) << "the marker's yellow where the ring is projected";
  EXPECT_LT(bare.score, 0.0f) << "the ground and the wall there show no such colour without it";
}

}  // namespace
