// The combat and civilians scene on screen: the game run in this process on the GL device of an X
// server in a small window at 30 frames a second, "-script demo_combat_setup.txt -input
// demo_combat.txt", with the demo camera held south-west of the house looking north-east, so that
// the civilians' ring, the cover nodes by the house's south-west corner and the ground the player
// runs back over are in the picture. Under GL the scene's frames differ from run to run, so the
// observer ends each run itself and the last frame is the picture; every probe is projected through
// the recorded camera. At the start each civilian is drawn at its place on the ring; once the fight
// has gone on for a while every civilian's start point shows the ground (they fled from it) and a
// rifleman in cover is drawn at its node.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "app/startup.h"
#include "app/system_event.h"
#include "characters/human_queries.h"
#include "characters/npc.h"
#include "render/scene/game_camera.h"
#include "tests/game/picture_fork.h"
#include "tests/game/picture_probes.h"
#include "tests/render/demo_probes.h"
#include "tools/png_image.h"
#include "world/object_names.h"

namespace demo_combat_picture {
namespace {

constexpr uint32_t WIDTH = 320, HEIGHT = 180;
constexpr uint32_t LOAD_FRAMES = 8;
constexpr uint32_t START_FRAME = 40;   // the civilians still stroll
constexpr uint32_t FIGHT_FRAME = 450;  // the headless run's civilians fled at 79, a rifleman sat in cover at 383
constexpr int64_t FRAME_US = 33333;
constexpr int CIVILIANS = 4, RIFLEMEN = 3;
const char* const CIVILIAN_NAMES[CIVILIANS] = {"civilian_1", "civilian_2", "civilian_3", "civilian_4"};
const char* const RIFLEMAN_NAMES[RIFLEMEN] = {"rifleman_1", "rifleman_2", "rifleman_3"};
// The held camera: south-west of the house, looking north-east over the ring to the house.
const demo_probes::camera_pose POSE{{26.0f, 17.0f, -80.0f}, 38.0f, 10.0f, 60.0f};
const vector3 TORSO_LIFT{0.0f, 0.25f, 0.0f};  // above the rifle held across the middle

struct picture_result {
  int exit_code = -1;
  game_camera_record camera;
  uint32_t frame = 0;
  int civilians = 0;
  vector3 civilian_torso[CIVILIANS];
  vector3 civilian_start[CIVILIANS];  // where each stood when first seen, on the ground
  int civilian_seen[CIVILIANS] = {};
  int in_cover[RIFLEMEN] = {};
  vector3 rifleman_torso[RIFLEMEN];
};
picture_result g_result;
uint32_t g_stop_at = START_FRAME;

int index_of(const char* name, const char* const* names, int count) {
  for (int i = 0; i < count; ++i)
    if (std::strcmp(name, names[i]) == 0) return i;
  return -1;
}

void observe(float) {
  ++g_result.frame;
  int civilians = 0;
  for (npc* n = npc_pool_next(nullptr); n; n = npc_pool_next(n)) {
    const char* name = object_get_name(n);
    vector3 torso;
    if (!picture_bone_at(n, "spine1", &torso)) continue;
    if (const int c = index_of(name, CIVILIAN_NAMES, CIVILIANS); c >= 0) {
      g_result.civilian_torso[c] = torso + TORSO_LIFT;
      if (!g_result.civilian_seen[c]) g_result.civilian_start[c] = n->position;
      g_result.civilian_seen[c] = 1;
      ++civilians;
    }
    if (const int r = index_of(name, RIFLEMAN_NAMES, RIFLEMEN); r >= 0) {
      g_result.rifleman_torso[r] = torso + TORSO_LIFT;
      g_result.in_cover[r] = human_is_in_cover(n) ? 1 : 0;
    }
  }
  g_result.civilians = civilians;
  g_result.camera = game_camera();
  if (g_result.frame >= g_stop_at) quit_requested_flag = true;
}

bool camera_rows_step() { return picture_camera_rows_set(POSE); }

bool prepare_run() { return startup_hook_add(STARTUP_SECOND_INIT, "test camera rows", camera_rows_step); }

class demo_combat_picture : public picture_test {
 protected:
  bool capture(const char* name, picture_result* result, rgba_image* frame) {
    picture_fork_run run = run_named(name, LOAD_FRAMES + g_stop_at + 1, "picture observer", observe);
    run.arguments = {"-script", "demo_combat_setup.txt", "-input", "demo_combat.txt"};
    run.environment = {{"ZVK_DEMO_CAMERA", "1"}};  // the probes are placed through the held pose
    run.frame_us = FRAME_US;
    run.prepare = prepare_run;
    const bool captured = picture_fork_capture(run, &g_result, result, frame);
    std::printf("capture %s: frame %u\n", run.capture.c_str(), result->frame);
    EXPECT_EQ(result->exit_code, 0);
    EXPECT_EQ(result->civilians, CIVILIANS) << "the setup script places four civilians";
    return captured;
  }
};

TEST_F(demo_combat_picture, the_civilians_stroll_then_flee_the_fight_and_a_soldier_sits_in_cover) {
  picture_result start, fight;
  rgba_image first, last;
  g_stop_at = START_FRAME;
  ASSERT_TRUE(capture("demo_combat_start", &start, &first)) << "the start run or its capture";
  {
    const demo_probes::recorded_view view(start.camera, WIDTH, HEIGHT);
    ASSERT_NE(view.camera, nullptr);
    for (int i = 0; i < CIVILIANS; ++i) {
      const probe_colour torso = picture_probe(first, view, start.civilian_torso[i]);
      picture_print("start civilian", i, torso);
      ASSERT_TRUE(torso.on_screen) << CIVILIAN_NAMES[i];
      EXPECT_TRUE(picture_shows_shirt(picture_bluest_near(first, torso))) << CIVILIAN_NAMES[i] << " strolls there";
    }
  }
  g_stop_at = FIGHT_FRAME;
  ASSERT_TRUE(capture("demo_combat_fight", &fight, &last)) << "the fight run or its capture";
  const demo_probes::recorded_view view(fight.camera, WIDTH, HEIGHT);
  ASSERT_NE(view.camera, nullptr);
  for (int i = 0; i < CIVILIANS; ++i) {
    const probe_colour place = picture_probe(last, view, start.civilian_start[i]);
    picture_print("start point", i, place);
    ASSERT_TRUE(place.on_screen) << CIVILIAN_NAMES[i];
    EXPECT_TRUE(picture_shows_ground(place.colour)) << CIVILIAN_NAMES[i] << " has left its place";
  }
  int in_cover = 0;
  for (int i = 0; i < RIFLEMEN; ++i) {
    if (!fight.in_cover[i]) continue;
    ++in_cover;
    const probe_colour torso = picture_probe(last, view, fight.rifleman_torso[i]);
    picture_print("cover torso", i, torso);
    ASSERT_TRUE(torso.on_screen) << RIFLEMAN_NAMES[i];
    EXPECT_TRUE(picture_shows_torso(picture_reddest_near(last, torso))) << RIFLEMAN_NAMES[i] << " is drawn in cover";
  }
  // Under GL the riflemen's frames differ from the headless run's; one of them sits in cover then.
  EXPECT_GE(in_cover, 1);
}

}  // namespace
}  // namespace demo_combat_picture
