// The satellite view in the demo territory: started by the observer once gameplay runs, the view
// rises to its height over the ground with the clock at 10:00 and the player carried under it, and
// the script stop (run by the observer) brings the camera and the clock back.
#include <gtest/gtest.h>

#include <cmath>

#include "app/calendar.h"
#include "camera/camera_controller.h"
#include "camera/camera_modes.h"
#include "camera/camera_satellite.h"
#include "characters/player.h"
#include "physics/queries.h"
#include "tests/game/demo_game.h"

namespace {

enum note : int {
  NOTE_SATELLITE_FRAMES,
  NOTE_TEN_O_CLOCK_FRAMES,
  NOTE_HEIGHT_MM,      // the camera over the terrain below it, the frame before the stop
  NOTE_UNDER_VIEW_MM,  // the player's distance from the point 2 m behind the camera
  NOTE_AFTER_MODE,     // 1 when mode 12 still runs after the stop
  NOTE_AFTER_CLOCK,    // the clock's hour * 60 + minute after the stop
  NOTE_START_CLOCK,    // the same at the first frame
  NOTE_BACK_MM,        // the player's distance from its start after the stop
  NOTE_START_X,
  NOTE_START_Z,
};

constexpr int STOP_FRAME = 150;
constexpr uint32_t FRAMES = STOP_FRAME + 20;
int g_frame = 0;
vector3 g_start;

void observe(float) {
  int32_t* notes = g_demo.notes;
  const player* p = local_player_get();
  if (!p) return;
  ++g_frame;
  const camera_controller& cam = camera_record();
  if (g_frame == 1) {
    satellite_camera_start();
    g_start = satellite_camera_get().saved_position;
    notes[NOTE_START_CLOCK] = satellite_camera_get().saved_hour * 60 + satellite_camera_get().saved_minute;
    notes[NOTE_START_X] = static_cast<int32_t>(std::lround(g_start.x * 100.0f));
    notes[NOTE_START_Z] = static_cast<int32_t>(std::lround(g_start.z * 100.0f));
  }
  if (g_frame > 1 && g_frame < STOP_FRAME) {
    if (camera_mode_is_active(CAMERA_MODE_SATELLITE)) ++notes[NOTE_SATELLITE_FRAMES];
    if (clock_hour == 10 && clock_minute == 0) ++notes[NOTE_TEN_O_CLOCK_FRAMES];
    float ground = 0.0f;
    if (terrain_height_at(cam.desired_position.x, cam.desired_position.z, false, &ground, nullptr)) {
      notes[NOTE_HEIGHT_MM] = static_cast<int32_t>(std::lround((cam.desired_position.y - ground) * 1000.0f));
    }
    const vector3 under = cam.desired_position - cam.desired_orientation.forward * 2.0f;
    notes[NOTE_UNDER_VIEW_MM] = static_cast<int32_t>(std::lround(vector3_length(p->position - under) * 1000.0f));
  } else if (g_frame == STOP_FRAME) {
    satellite_camera_stop();
  } else {
    notes[NOTE_AFTER_MODE] = camera_mode_is_active(CAMERA_MODE_SATELLITE) ? 1 : 0;
    notes[NOTE_AFTER_CLOCK] = clock_hour * 60 + clock_minute;
    notes[NOTE_BACK_MM] = static_cast<int32_t>(std::lround(vector3_length(p->position - g_start) * 1000.0f));
  }
}

class satellite_game : public demo_game {};

TEST_F(satellite_game, the_view_flies_over_the_territory_and_the_script_stop_brings_everything_back) {
  g_frame = 0;
  const demo_result r = run(nullptr, FRAMES, observe);
  ASSERT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.notes[NOTE_START_X], 3000) << "the player stood at the demo's start";
  EXPECT_EQ(r.notes[NOTE_START_Z], -3000);
  EXPECT_EQ(r.notes[NOTE_SATELLITE_FRAMES], STOP_FRAME - 2) << "the view runs from its start";
  EXPECT_EQ(r.notes[NOTE_TEN_O_CLOCK_FRAMES], STOP_FRAME - 2) << "the clock stands at 10:00";
  EXPECT_GE(r.notes[NOTE_HEIGHT_MM], 10000) << "at least 10 m over the terrain";
  EXPECT_LT(r.notes[NOTE_UNDER_VIEW_MM], 10) << "the player is carried under the view";
  EXPECT_EQ(r.notes[NOTE_AFTER_MODE], 0) << "the stop ends the view";
  EXPECT_EQ(r.notes[NOTE_AFTER_CLOCK], r.notes[NOTE_START_CLOCK]) << "the clock is set back";
  EXPECT_LT(r.notes[NOTE_BACK_MM], 100) << "the player is back where it stood";
}

}  // namespace
