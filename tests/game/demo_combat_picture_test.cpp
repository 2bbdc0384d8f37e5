// The combat and civilians scene on screen: the game run in this process on the GL device of an X
// server in a small window at 30 frames a second, "-script demo_combat_setup.txt -input
// demo_combat.txt", with the demo camera held south-west of the house looking north-east, so that
// the civilians' ring, the cover nodes by the house's south-west corner and the ground the player
// runs back over are in the picture. Under GL the scene's frames differ from run to run, so the
// observer ends each run itself and the last frame is the picture; every probe is projected through
// the recorded camera. At the start each civilian is drawn at its place on the ring; once the fight
// has gone on for a while every civilian's start point shows the ground (they fled from it) and a
// rifleman in cover is drawn at its node. Seen from beside the west road, the second car stands red
// on it at the start and a few seconds later its place shows the road's ground (its driver cruised
// off); in the frame after the grenade went off the blast's fireball shows where it went off. The
// input script's keys move the player relative to the camera, so the blast run's camera follows
// him, as the headless run's does, until the grenade is in the air.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/startup.h"
#include "app/system_event.h"
#include "camera/demo_camera.h"
#include "characters/human_queries.h"
#include "characters/npc.h"
#include "render/scene/game_camera.h"
#include "tests/game/picture_fork.h"
#include "tests/game/picture_probes.h"
#include "tests/render/demo_probes.h"
#include "tools/png_image.h"
#include "vehicles/vehicle.h"
#include "weapons/projectile.h"
#include "weapons/weapon_table.h"
#include "world/object_names.h"

namespace demo_combat_picture {
namespace {

constexpr uint32_t WIDTH = 320, HEIGHT = 180;
constexpr uint32_t LOAD_FRAMES = 8;
constexpr uint32_t START_FRAME = 40;   // the civilians still stroll
constexpr uint32_t FIGHT_FRAME = 450;  // the headless run's civilians fled at 81, a rifleman sat in cover at 383
constexpr int64_t FRAME_US = 33333;
constexpr int CIVILIANS = 4, RIFLEMEN = 3;
const char* const CIVILIAN_NAMES[CIVILIANS] = {"civilian_1", "civilian_2", "civilian_3", "civilian_4"};
const char* const RIFLEMAN_NAMES[RIFLEMEN] = {"rifleman_1", "rifleman_2", "rifleman_3"};
// The held camera: south-west of the house, looking north-east over the ring to the house.
const demo_probes::camera_pose POSE{{26.0f, 17.0f, -80.0f}, 38.0f, 10.0f, 60.0f};
const vector3 TORSO_LIFT{0.0f, 0.25f, 0.0f};  // above the rifle held across the middle
// North-west of the car's start on the west road, looking down at it. The grenade is watched from
// the house's south-west, turned left to the ground the player runs back over, where it comes down.
const demo_probes::camera_pose CAR_POSE{{22.0f, 15.0f, -94.0f}, 140.0f, 12.0f, 60.0f};
const demo_probes::camera_pose BLAST_POSE{{26.0f, 17.0f, -80.0f}, 15.0f, 10.0f, 60.0f};
constexpr uint32_t CAR_FRAME = 40;        // the car has not yet moved off
constexpr uint32_t CAR_GONE_FRAME = 150;  // the headless run's car had cruised 18 m along the road by 152
constexpr float CAR_GONE = 5.0f;          // it stands at least this far from its start then
constexpr uint32_t BLAST_LIMIT = 1100;    // the headless run's grenade went off at 712
constexpr uint32_t INPUT_LAST_KEY = 610;  // "demo_combat.txt": the sprint's keys go up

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
  // The driver's car: its body's middle now and where it stood when first seen (on the ground).
  int car_seen = 0;
  vector3 car_body, car_start;
  // The grenade: seen in flight, its last place, and the frame it went off.
  int grenade_seen = 0;
  uint32_t grenade_frame = 0, blast_frame = 0;
  vector3 grenade_at;
};
picture_result g_result;
uint32_t g_stop_at = START_FRAME;
const demo_probes::camera_pose* g_pose = &POSE;
// The blast run's camera follows the player, as the headless run's does, while the input script
// plays: the walk and sprint keys move him relative to the camera, and under the held pose he would
// walk north past the riflemen's view instead of east into it. Once the keys are up and the grenade
// is in the air the camera is held at the pose, a few seconds before the picture.
bool g_follow_until_thrown = false;
bool g_held = false;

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

const projectile* live_grenade() {
  projectile* const* live = projectiles_live();
  for (int i = 0; i < PROJECTILE_POOL_SIZE; ++i) {
    const projectile* q = live[i];
    if (q && q->winfo && q->winfo->name && std::strcmp(q->winfo->name, "grenade") == 0) return q;
  }
  return nullptr;
}

// The car and the grenade as well, and the run's end in the frame after the blast.
void observe_road(float dt) {
  observe(dt);
  picture_result& r = g_result;
  for (npc* n = npc_pool_next(nullptr); n; n = npc_pool_next(n)) {
    vehicle* car = std::strcmp(object_get_name(n), "driver") == 0 ? vehicle_from_handle(n->vehicle_handle) : nullptr;
    if (!car) continue;
    vector3 low, high, position;
    matrix33 orientation;
    vehicle_get_bbox_and_transform(car, &low, &high, &position, &orientation);
    r.car_body = position + vector3_rotated((low + high) * 0.5f, orientation);
    if (!r.car_seen) r.car_start = position + vector3_rotated({0.0f, low.y, 0.0f}, orientation);
    r.car_seen = 1;
  }
  if (const projectile* q = r.blast_frame ? nullptr : live_grenade()) {
    if (!r.grenade_seen) r.grenade_frame = r.frame;
    r.grenade_seen = 1;
    r.grenade_at = q->position;
  } else if (r.grenade_seen && !r.blast_frame) {
    r.blast_frame = r.frame;
  }
  if (g_follow_until_thrown && !g_held && (r.blast_frame || (r.grenade_seen && r.frame > INPUT_LAST_KEY))) {
    g_held = true;
    game_camera_demo_hold() = true;
    game_camera_demo_apply();
  }
  // The run ends itself in the frame after the blast.
  if (r.blast_frame && r.frame > r.blast_frame) quit_requested_flag = true;
}

bool camera_rows_step() { return picture_camera_rows_set(*g_pose); }

bool prepare_run() { return startup_hook_add(STARTUP_SECOND_INIT, "test camera rows", camera_rows_step); }

class demo_combat_picture : public picture_test {
 protected:
  bool capture(const char* name, picture_result* result, rgba_image* frame, world_pass_fn observer = observe) {
    picture_fork_run run = run_named(name, LOAD_FRAMES + g_stop_at + 1, "picture observer", observer);
    run.arguments = {"-script", "demo_combat_setup.txt", "-input", "demo_combat.txt"};
    // The probes are placed through the held pose; a run whose camera follows the player first
    // holds it later itself.
    if (!g_follow_until_thrown) run.environment = {{"ZVK_DEMO_CAMERA", "1"}};
    run.frame_us = FRAME_US;
    run.prepare = prepare_run;
    run.observer_ends = true;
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

namespace demo_combat_picture {
namespace {

// The car's red body (0.78 0.07 0.05), lit or shaded: the same test as the soldiers' red torso.
bool shows_car(const demo_probes::rgb& c) { return picture_shows_torso(c); }

// The fireball's orange over the green ground: red well ahead of blue.
bool shows_fireball(const demo_probes::rgb& c) { return c.r > c.b + 60.0f && c.r > 120.0f; }

TEST_F(demo_combat_picture, the_car_stands_red_on_the_road_then_drives_off_its_place) {
  picture_result start, gone;
  rgba_image first, later;
  g_pose = &CAR_POSE;
  g_stop_at = CAR_FRAME;
  const bool started = capture("demo_combat_car", &start, &first, observe_road);
  g_stop_at = CAR_GONE_FRAME;
  const bool went = capture("demo_combat_car_gone", &gone, &later, observe_road);
  g_pose = &POSE;
  ASSERT_TRUE(started && went) << "the car runs or their captures";
  ASSERT_EQ(start.car_seen, 1) << "the driver sits in his car";
  {
    const demo_probes::recorded_view view(start.camera, WIDTH, HEIGHT);
    ASSERT_NE(view.camera, nullptr);
    const probe_colour body = picture_probe(first, view, start.car_body);
    picture_print("car body", 0, body);
    ASSERT_TRUE(body.on_screen);
    EXPECT_TRUE(shows_car(picture_reddest_near(first, body))) << "the car stands red on the road";
  }
  {
    const demo_probes::recorded_view view(gone.camera, WIDTH, HEIGHT);
    ASSERT_NE(view.camera, nullptr);
    const vector3 moved = gone.car_body - start.car_body;
    ASSERT_GE(std::hypot(moved.x, moved.z), CAR_GONE) << "the car cruised off";
    const probe_colour place = picture_probe(later, view, start.car_start);
    picture_print("car start", 0, place);
    ASSERT_TRUE(place.on_screen);
    EXPECT_TRUE(picture_shows_ground(place.colour)) << "the car has left its place on the road";
  }
}

// The camera follows the player while he walks in and runs back, as the headless run's does, and
// holds the pose once the grenade is in the air; the run ends in the frame after it went off.
TEST_F(demo_combat_picture, long_run_the_grenade_blast_shows_in_the_frame_after_it) {
  picture_result blast;
  rgba_image last;
  g_pose = &BLAST_POSE;
  g_stop_at = BLAST_LIMIT;
  g_follow_until_thrown = true;
  const bool blasted = capture("demo_combat_blast", &blast, &last, observe_road);
  g_follow_until_thrown = false;
  g_pose = &POSE;
  ASSERT_TRUE(blasted) << "the blast run or its capture";
  std::printf("grenade seen at frame %u, went off at %u at %.1f %.1f %.1f\n", blast.grenade_frame, blast.blast_frame,
              blast.grenade_at.x, blast.grenade_at.y, blast.grenade_at.z);
  ASSERT_GT(blast.blast_frame, 0u) << "a grenade is thrown and goes off";
  const demo_probes::recorded_view view(blast.camera, WIDTH, HEIGHT);
  ASSERT_NE(view.camera, nullptr);
  const probe_colour fire = picture_probe(last, view, blast.grenade_at);
  picture_print("blast", 0, fire);
  ASSERT_TRUE(fire.on_screen);
  EXPECT_TRUE(shows_fireball(picture_best_near(last, fire, [](const demo_probes::rgb& c) { return c.r - c.b; })))
      << "the blast's fireball";
}

}  // namespace
}  // namespace demo_combat_picture
