// The camera in the running game: published every frame, and what the render hand-off copies for
// the render thread is what the camera published; without a local player it holds the demo pose.
#include <gtest/gtest.h>

#include <cmath>

#include "camera/camera_controller.h"
#include "camera/camera_modes.h"
#include "render/core/camera.h"
#include "render/scene/render_world.h"
#include "tests/game/demo_game.h"
#include "tests/render/demo_probes.h"
#include "world/camera_position.h"

namespace {

constexpr uint32_t FRAMES = 120;

enum note : int {
  NOTE_FRAMES_SEEN,
  NOTE_HANDOFF_MATCHES,     // frames whose hand-off camera equals the last publish
  NOTE_EXTERNAL_MODE,       // frames in the external mode
  NOTE_WORLD_POSITION_SAME  // frames whose world camera position equals the last publish
};

bool same(const vector3& a, const vector3& b) { return vector3_distance_squared(a, b) < 1e-8f; }

// The observer runs in the middle of the frame: the hand-off and the publish it sees are both of
// the frame before.
void observe(float) {
  int32_t* notes = g_demo.notes;
  ++notes[NOTE_FRAMES_SEEN];
  const camera_controller& c = camera_record();
  const rl_camera* handed = render_world_main_camera();
  if (handed && same(handed->transform.position, c.published_position) &&
      same(handed->transform.orientation.forward, c.published_orientation.forward) &&
      std::fabs(handed->field_of_view - c.fov) < 1e-5f)
    ++notes[NOTE_HANDOFF_MATCHES];
  if (c.mode == CAMERA_MODE_EXTERNAL) ++notes[NOTE_EXTERNAL_MODE];
  if (same(camera_world_position(), c.published_position)) ++notes[NOTE_WORLD_POSITION_SAME];
  // Where the demo pose put the camera, kept for the comparison with the tweak table.
  g_demo.places[0] = {0, 'c', c.published_position.x, c.published_position.y, c.published_position.z};
  g_demo.place_count = 1;
}

class camera_wiring : public demo_game {};

TEST_F(camera_wiring, the_camera_is_published_every_frame_and_handed_to_the_renderer) {
  const demo_result r = run("demo_explosion.txt", FRAMES, observe);
  ASSERT_EQ(r.exit_code, 0);
  const int seen = r.notes[NOTE_FRAMES_SEEN];
  ASSERT_GT(seen, 100);
  // The first frame's hand-off comes after the first observation.
  EXPECT_GE(r.notes[NOTE_HANDOFF_MATCHES], seen - 1);
  EXPECT_EQ(r.notes[NOTE_EXTERNAL_MODE], seen);
  EXPECT_EQ(r.notes[NOTE_WORLD_POSITION_SAME], seen);
  const std::string tweaks = demo_probes::content_text("tweak_table.xtbl");
  EXPECT_NEAR(r.places[0].x, demo_probes::tweak_value(tweaks, "Demo_camera_x"), 1e-4f);
  EXPECT_NEAR(r.places[0].y, demo_probes::tweak_value(tweaks, "Demo_camera_y"), 1e-4f);
  EXPECT_NEAR(r.places[0].z, demo_probes::tweak_value(tweaks, "Demo_camera_z"), 1e-4f);
}

}  // namespace
