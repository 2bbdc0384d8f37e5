// The satellite view in the demo territory: started by the observer once gameplay runs, the view
// rises to its height over the ground with the clock at 10:00 and the player carried under it, and
// the script stop (run by the observer) brings the camera and the clock back.
#include <gtest/gtest.h>

#include <cmath>

#include "app/calendar.h"
#include "app/console_on_play.h"
#include "camera/camera_controller.h"
#include "camera/camera_modes.h"
#include "camera/camera_satellite.h"
#include "characters/player.h"
#include "destruction/explosion_requests.h"
#include "physics/queries.h"
#include "tests/game/demo_game.h"
#include "weapons/projectile.h"
#include "weapons/weapon_table.h"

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
  EXPECT_EQ(r.notes[NOTE_START_X], 7000) << "the player stood at the demo's start";
  EXPECT_EQ(r.notes[NOTE_START_Z], -13000);
  EXPECT_EQ(r.notes[NOTE_SATELLITE_FRAMES], STOP_FRAME - 2) << "the view runs from its start";
  EXPECT_EQ(r.notes[NOTE_TEN_O_CLOCK_FRAMES], STOP_FRAME - 2) << "the clock stands at 10:00";
  EXPECT_GE(r.notes[NOTE_HEIGHT_MM], 10000) << "at least 10 m over the terrain";
  EXPECT_LT(r.notes[NOTE_UNDER_VIEW_MM], 10) << "the player is carried under the view";
  EXPECT_EQ(r.notes[NOTE_AFTER_MODE], 0) << "the stop ends the view";
  EXPECT_EQ(r.notes[NOTE_AFTER_CLOCK], r.notes[NOTE_START_CLOCK]) << "the clock is set back";
  EXPECT_LT(r.notes[NOTE_BACK_MM], 100) << "the player is back where it stood";
}

// The content's console script: its start waits for play; the first shot is refused before 10 s,
// the one after launches the orbital round, which explodes on the ground under the view.
enum script_note : int {
  NOTE_FIRST_VIEW_FRAME,  // the first observed frame with mode 12
  NOTE_VIEW_FRAMES,
  NOTE_CLOCK_FRAMES,
  NOTE_EARLY_ROUNDS,  // rounds of the orbital weapon after the refused shot
  NOTE_ROUND,         // 1 once the shot after 10 s made a round
  NOTE_EXPLODED,
  NOTE_BLAST_OVER_GROUND_MM,
  NOTE_SCRIPT_AFTER_MODE,
  NOTE_SCRIPT_AFTER_CLOCK,
  NOTE_SCRIPT_START_CLOCK,
  NOTE_WAITING_LINES,  // kept lines still waiting at the first frame
};

constexpr int64_t SCRIPT_FRAME_US = 50000;
constexpr int EARLY_SHOT_FRAME = 100;  // 5 s into the view
constexpr int SHOT_FRAME = 210;        // 10.5 s
constexpr int SCRIPT_STOP_FRAME = 330;
object_handle g_round = OBJECT_HANDLE_NONE;

int orbital_rounds(object_handle* last) {
  const int32_t row = weapon_info_index_by_name("satellite_rpg");
  int count = 0;
  projectile* const* live = projectiles_live();
  for (int i = 0; live && i < PROJECTILE_POOL_SIZE; ++i)
    if (live[i] && live[i]->winfo == weapon_info_get(row)) {
      ++count;
      if (last) *last = live[i]->handle;
    }
  return count;
}

void note_blast() {
  for (int i = 0; i < explosion_requests_waiting(); ++i) {
    const explosion_request* r = explosion_request_at(i);
    if (!r || r->source != g_round) continue;
    float ground = 0.0f;
    if (!terrain_height_at(r->position.x, r->position.z, false, &ground, nullptr)) continue;
    g_demo.notes[NOTE_EXPLODED] = 1;
    g_demo.notes[NOTE_BLAST_OVER_GROUND_MM] = static_cast<int32_t>(std::lround((r->position.y - ground) * 1000.0f));
  }
}

void observe_script(float) {
  int32_t* notes = g_demo.notes;
  if (!local_player_get()) return;
  ++g_frame;
  const bool view = camera_mode_is_active(CAMERA_MODE_SATELLITE);
  if (g_frame == 1) {
    notes[NOTE_WAITING_LINES] = console_on_play_waiting();
    notes[NOTE_SCRIPT_START_CLOCK] = satellite_camera_get().saved_hour * 60 + satellite_camera_get().saved_minute;
  }
  if (g_frame < SCRIPT_STOP_FRAME) {
    if (view && notes[NOTE_FIRST_VIEW_FRAME] == 0) notes[NOTE_FIRST_VIEW_FRAME] = g_frame;
    if (view) ++notes[NOTE_VIEW_FRAMES];
    if (clock_hour == 10 && clock_minute == 0) ++notes[NOTE_CLOCK_FRAMES];
  }
  if (g_frame == EARLY_SHOT_FRAME) {
    satellite_camera_fire();
    notes[NOTE_EARLY_ROUNDS] = orbital_rounds(nullptr);
  } else if (g_frame == SHOT_FRAME) {
    satellite_camera_fire();
    notes[NOTE_ROUND] = orbital_rounds(&g_round) == 1 ? 1 : 0;
  } else if (g_frame > SHOT_FRAME && g_round != OBJECT_HANDLE_NONE && !notes[NOTE_EXPLODED]) {
    note_blast();
  }
  if (g_frame == SCRIPT_STOP_FRAME) {
    satellite_camera_stop();
  } else if (g_frame > SCRIPT_STOP_FRAME) {
    notes[NOTE_SCRIPT_AFTER_MODE] = view ? 1 : 0;
    notes[NOTE_SCRIPT_AFTER_CLOCK] = clock_hour * 60 + clock_minute;
  }
}

TEST_F(satellite_game, the_content_script_starts_the_view_once_play_begins_and_its_late_shot_hits_the_ground) {
  g_frame = 0;
  g_round = OBJECT_HANDLE_NONE;
  frame_time_us_ = SCRIPT_FRAME_US;
  const demo_result r = run("demo_satellite.txt", SCRIPT_STOP_FRAME + 20, observe_script);
  ASSERT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.notes[NOTE_WAITING_LINES], 0) << "the kept start ran before the first observed frame";
  EXPECT_EQ(r.notes[NOTE_FIRST_VIEW_FRAME], 1) << "the view runs from the first frame of play";
  EXPECT_EQ(r.notes[NOTE_VIEW_FRAMES], SCRIPT_STOP_FRAME - 1);
  EXPECT_EQ(r.notes[NOTE_CLOCK_FRAMES], SCRIPT_STOP_FRAME - 1) << "the clock stands at 10:00";
  EXPECT_EQ(r.notes[NOTE_EARLY_ROUNDS], 0) << "no shot in the first 10 s";
  EXPECT_EQ(r.notes[NOTE_ROUND], 1) << "the shot after 10 s launched one orbital round";
  EXPECT_EQ(r.notes[NOTE_EXPLODED], 1) << "the round exploded";
  EXPECT_LT(std::abs(r.notes[NOTE_BLAST_OVER_GROUND_MM]), 3000) << "on the ground";
  EXPECT_EQ(r.notes[NOTE_SCRIPT_AFTER_MODE], 0) << "the stop ends the view";
  EXPECT_EQ(r.notes[NOTE_SCRIPT_AFTER_CLOCK], r.notes[NOTE_SCRIPT_START_CLOCK]) << "the clock is set back";
}

}  // namespace
