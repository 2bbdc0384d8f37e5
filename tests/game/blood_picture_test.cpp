// Blood on screen: the game run in a forked copy of this process on the GL device of an X server in
// a small window at 30 frames a second. The player stands a few metres from the demo guard with the
// camera turned to it; on a stated frame a rifle round from just in front of the guard, traced and
// processed as a fired round's, kills it. Two frames later the blood spray has turned pixels around
// the hit deep red, where the same frame of a run without the round has none; the drawn body, which
// follows its ragdoll's root, has stayed where the guard stood.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "base/console.h"
#include "characters/human_ragdoll.h"
#include "effects/effect_counts.h"
#include "render/scene/game_camera.h"
#include "tests/game/demo_guard.h"
#include "tests/game/picture_fork.h"
#include "tests/render/demo_probes.h"
#include "tools/png_image.h"
#include "weapons/hit_processing.h"
#include "weapons/shot_record.h"
#include "weapons/weapon_fire.h"
#include "weapons/weapon_table.h"

namespace {

constexpr uint32_t SHOT_FRAME = 40;  // observer frames: the round strikes on this one
constexpr uint32_t AFTER = 2;        // frames from the round to the captured one
// The player stands south-east of the guard's place, facing north, and the camera looks a little to
// the guard's side, so that neither the player nor its raised rifle hides the guard's chest.
constexpr char STAND[] = "teleport_player 76 10 -120.5 180";
constexpr char LOOK[] = "camera_look_at 75 10.3 -124";

struct picture_run {
  int exit_code = -1;
  uint32_t frames = 0;  // observer passes run
  uint32_t shot_frame = 0;
  game_camera_record camera;
  bool guard_seen = false;
  bool killed = false;
  vector3 hit;
  int sprays = 0;            // impact effects made by the round
  float killed_at_y = 0.0f;  // the guard's height when the round struck
  float rise = 0.0f;         // how far the guard's body rose above that in the frames after
  bool ragdolled = false;
};
picture_run g_record;
bool g_fire = true;  // the run fires the round (set before the fork)

// A rifle round from 1.5 m in front of the guard's chest, toward the camera, through it; the
// guard is left one hit point so that the round kills it.
void shoot(npc* guard) {
  picture_run& r = g_record;
  const vector3 chest = guard->position + vector3{0.0f, 1.3f, 0.0f};
  vector3 toward = r.camera.position - chest;
  toward.y = 0.0f;
  vector3_normalize_safe(toward);
  shot_record record;
  weapon_shot_record_init(chest + toward * 1.5f, chest - toward * 1.5f, &record, weapon_info_find("rifle"));
  const int32_t made = effect_counts_get().created[EFFECT_ORIGIN_IMPACT];
  if (!weapon_fire(nullptr, &record, false, 0.0f) || record.hit_object != guard->handle) return;
  weapon_process_hit(nullptr, record);
  r.killed_at_y = guard->position.y;
  r.hit = record.hit_point;
  r.killed = guard->is_dead();
  r.sprays = effect_counts_get().created[EFFECT_ORIGIN_IMPACT] - made;
  r.shot_frame = r.frames;
}

void observe(float) {
  picture_run& r = g_record;
  ++r.frames;
  r.camera = game_camera();
  if (r.frames == 1) {
    console_execute(STAND);
    console_execute(LOOK);
  }
  npc* guard = demo_guard();
  r.guard_seen = r.guard_seen || guard;
  if (guard && r.shot_frame && r.frames > r.shot_frame) {
    r.rise = std::max(r.rise, guard->position.y - r.killed_at_y);
    r.ragdolled = r.ragdolled || guard->ragdoll_state == HUMAN_RAGDOLL_SIMULATED;
  }
  if (r.frames != SHOT_FRAME || !guard) return;
  guard->hit_points = 1.0f;
  if (g_fire) shoot(guard);
}

// The pixels of blood's deep red (bright red with little green and blue: not the guard's shirt,
// which fog and light turn pink) in a square around a world point projected through a run's
// camera; -1 when the point is off the screen.
int blood_pixels_around(const rgba_image& image, const game_camera_record& camera, const vector3& point, int half) {
  int n = 0;
  const int visited = picture_square_visit(image, camera, point, half, [&n](const uint8_t* p) {
    n += p[0] > 100 && p[0] > 2.5f * p[1] && p[0] > 2.5f * p[2];
  });
  return visited < 0 ? -1 : n;
}

class blood_picture : public picture_test {
 protected:
  // `every_frame`: the run draws from its start. The camera's turn to the guard at the first
  // observer frame is the run's first motion-blurred frame, whose blur is measured from the origin;
  // drawn, it lies behind the captured frame as in play, where a first blurred frame at the capture
  // would smear it.
  bool capture(bool fire, uint32_t frames, picture_run* record, rgba_image* frame, bool every_frame) {
    g_fire = fire;
    picture_fork_run run =
        run_named("blood_" + std::to_string(fire) + "_" + std::to_string(frames), frames, "blood observer", observe);
    if (every_frame) run.drawn_frames = frames;
    return picture_fork_capture(run, &g_record, record, frame);
  }
};

TEST_F(blood_picture, a_killing_rifle_round_sprays_red_blood_at_the_hit_and_the_body_goes_limp_where_it_stood) {
  // A first run learns how many frames the app counts before the observer's first one.
  constexpr uint32_t PROBE_FRAMES = SHOT_FRAME + 20;
  picture_run probe;
  rgba_image first;
  ASSERT_TRUE(capture(true, PROBE_FRAMES, &probe, &first, false)) << "the first run or its capture";
  ASSERT_TRUE(probe.guard_seen) << "the demo guard";
  ASSERT_EQ(probe.shot_frame, SHOT_FRAME) << "the round struck the guard";
  EXPECT_TRUE(probe.killed) << "the round killed the guard";
  EXPECT_EQ(probe.sprays, 1) << "one blood spray";
  // The drawn body follows its ragdoll's root, which starts where the guard stood, not its head.
  EXPECT_TRUE(probe.ragdolled) << "the body became a ragdoll";
  EXPECT_LT(probe.rise, 0.3f) << "the body stays at the height where the guard stood";
  const uint32_t frames = PROBE_FRAMES - probe.frames + SHOT_FRAME + AFTER;
  picture_run shot, quiet;
  rgba_image bloody, clean;
  ASSERT_TRUE(capture(true, frames, &shot, &bloody, true)) << "the run with the round or its capture";
  ASSERT_TRUE(capture(false, frames, &quiet, &clean, true)) << "the run without it or its capture";
  ASSERT_EQ(shot.frames, SHOT_FRAME + AFTER);
  // A square of 21 pixels a side, about 1 m across at the guard: the spray's droplets spread
  // around the hit while the guard's rifle falls through it.
  const int was = blood_pixels_around(clean, quiet.camera, shot.hit, 10);
  const int is = blood_pixels_around(bloody, shot.camera, shot.hit, 10);
  std::printf("around the hit: %d blood-red pixels without the round, %d with it\n", was, is);
  ASSERT_GE(std::min(was, is), 0) << "the hit is off the screen";
  EXPECT_LE(was, 2) << "nothing blood-red stands there without the round";
  EXPECT_GE(is, 15) << "the blood spray shows at the hit";
}

}  // namespace
