// The world scene on screen: the game run in this process on the GL device of an X server in a
// small window at 30 frames a second, "-script demo_world_script.txt -input demo_world.txt" with the
// ambient population on, and the demo camera held north-east of the building site, high, looking
// south-west over it, with the tower on the left, the house on the right and the road behind
// them (the car's case holds a camera of its own over the field east of the house). An observer
// records the camera, the torso bones of the pedestrians and the soldiers and the reinforcement
// car's body, and ends each run itself (under GL the frames differ from run to run); every probe
// is projected through the recorded camera. At the start the pedestrians' torsos show the
// civilians' blue shirts and a guard at the tower shows the soldiers' red; once the reinforcement
// car has stopped its body shows the car's red where the ground showed before; after the player
// has walked away the places where the pedestrians stood at the start show the ground again.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "ai/campaign/squad_tracker.h"
#include "ai/campaign/viz_reinforcements.h"
#include "app/startup.h"
#include "app/system_event.h"
#include "base/console.h"
#include "characters/character_table.h"
#include "characters/human_queries.h"
#include "characters/npc.h"
#include "characters/player.h"
#include "characters/teams.h"
#include "destruction/explosion_requests.h"
#include "render/scene/game_camera.h"
#include "tests/game/picture_fork.h"
#include "tests/game/picture_probes.h"
#include "tests/render/demo_probes.h"
#include "tools/png_image.h"
#include "vehicles/vehicle.h"
#include "world/level_objects/squad.h"
#include "world/world.h"

namespace demo_world_picture {
namespace {

constexpr uint32_t WIDTH = 320, HEIGHT = 180;
constexpr uint32_t LOAD_FRAMES = 8;
constexpr int64_t FRAME_US = 33333;
// The streets have filled and the rocket has not left yet (the input script fires it later).
constexpr uint32_t START_FRAME = 270;
// Frames the car stands still before the run ends, and the most a run may take to see it.
constexpr uint32_t CAR_STILL_FRAMES = 20, CAR_FRAMES_MAX = 1500;
// The walk away: the scene's script takes the player 400 m off at 80 s and back at 100 s; the
// picture run takes him the same way as soon as the start frame is past, so that it stays short.
// He stays away until no pedestrian is left near the site (his going streams the site out), and the
// run ends a few frames after he is back with the site's zone loaded, before the streets refill
// outside his view (which the held picture may see).
constexpr uint32_t AWAY_AT = START_FRAME + 10, AWAY_HOLD = 60, BACK_FRAMES = 3, AWAY_FRAMES_MAX = 1200;
const char* const AWAY_LINE = "teleport_player -348 21 -50 90";
const char* const BACK_LINE = "teleport_player 95 11 -50 180";
const vector3 SITE{65.0f, 10.0f, -55.0f};
constexpr float SITE_REACH = 80.0f;
// The house's roof: the site drawn again once the player is back.
const vector3 ROOF{60.0f, 13.4f, -50.0f};
constexpr int PEOPLE = 32;
// The held camera: north-east of the site, high, looking south-west over the open ground between
// the house and the tower.
const demo_probes::camera_pose POSE{{89.0f, 28.0f, -31.0f}, 213.0f, 18.0f, 60.0f};
// The car's camera before it stands: north of the site, higher, looking south over the field east
// of the house (where it stops differs from run to run under GL, so the camera follows it).
const demo_probes::camera_pose CAR_POSE{{95.0f, 40.0f, -5.0f}, 180.0f, 35.0f, 60.0f};
// Once the car stands, the camera is held 12 m above and 18 m north of it, looking south at it.
demo_probes::camera_pose car_pose_at(const vector3& car) {
  return {{car.x, car.y + 12.0f, car.z + 18.0f}, 180.0f, 33.7f, 60.0f};
}
const vector3 TORSO_LIFT{0.0f, 0.1f, 0.0f};
// The demo tower's middle: its guards stand this near it.
const vector3 TOWER{95.0f, 10.0f, -85.0f};
constexpr float TOWER_REACH = 9.0f;

enum run_kind { RUN_START, RUN_CAR, RUN_AWAY };

struct person {
  vector3 torso;  // the torso probe's point
  vector3 feet;   // where it stands
  int tower = 0;  // a soldier standing by the tower
};

struct picture_result {
  int exit_code = -1;
  uint32_t frame = 0;
  game_camera_record camera;
  int civilians = 0, soldiers = 0;
  person civilian[PEOPLE], soldier[PEOPLE];
  // The reinforcement car: seen, stopped (frames standing still), its body's box centre.
  int car_seen = 0;
  uint32_t car_still = 0, car_stop_frame = 0;
  vector3 car_centre, car_last;
  demo_probes::camera_pose car_pose = CAR_POSE;
  vector3 car_lo, car_hi;  // its world box where it stands
  float car_travel = 0.0f;
  // The first blast: where the rocket went off, and when.
  uint32_t blast_frame = 0;
  vector3 blast;
  // The walk away: the frame he left, the frame he came back, and the civilians near the site then.
  uint32_t away_frame = 0, back_frame = 0;
  int near_site = 0;
};
picture_result g_result;
run_kind g_kind = RUN_START;

bool named(const npc* n, const char* name) { return n->info && std::strcmp(n->info->name, name) == 0; }

void note_people() {
  g_result.civilians = g_result.soldiers = 0;
  for (npc* n = npc_pool_next(nullptr); n; n = npc_pool_next(n)) {
    vector3 torso;
    if (n->is_dead() || human_get_vehicle(n) || !picture_bone_at(n, "spine1", &torso)) continue;
    const bool civilian = named(n, "zvk_demo_civilian");
    const bool soldier = object_get_team(n) == TEAM_VIZ;
    int& count = civilian ? g_result.civilians : g_result.soldiers;
    if ((!civilian && !soldier) || count == PEOPLE) continue;
    person& p = (civilian ? g_result.civilian : g_result.soldier)[count++];
    p.torso = torso + TORSO_LIFT;
    p.feet = n->position;
    p.tower = std::hypot(n->position.x - TOWER.x, n->position.z - TOWER.z) < TOWER_REACH;
  }
}

// The reinforcement car, the first a VIZ soldier sits in, followed by its handle after its squad
// got out: its body's box centre, how far it has come and how long it has stood still.
object_handle g_car = OBJECT_HANDLE_NONE;

// The orange wave's car: the vehicle of the squad the orange manager placed in its first slot (a
// VIZ soldier who takes a car of his own to chase the player is not it).
object* reinforcement_car() {
  if (object* car = object_from_handle(g_car)) return car;
  const reinforcement_manager& m = reinforcement_manager_get(REINFORCEMENT_ORANGE);
  if (m.waves_sent == 0) return nullptr;
  const object_squad* s = squad_from_handle(m.slots[0].tracker.squad);
  object* car = s ? object_from_handle(s->vehicle) : nullptr;
  if (car) g_car = car->handle;
  return car;
}

// Whether every living member of the wave's squad is out of its car.
bool wave_squad_out() {
  const reinforcement_manager& m = reinforcement_manager_get(REINFORCEMENT_ORANGE);
  const object_squad* s = squad_from_handle(m.slots[0].tracker.squad);
  if (!s || s->member_count == 0) return false;
  for (int i = 0; i < s->member_count; ++i)
    if (npc* n = npc_from_handle(s->members[i]); n && !n->is_dead() && human_get_vehicle(n)) return false;
  return true;
}

void note_car() {
  picture_result& r = g_result;
  object* car = reinforcement_car();
  if (!car) return;
  vector3 lo, hi;
  car->get_world_bbox(&lo, &hi);
  const vector3 centre = (lo + hi) * 0.5f;
  if (r.car_seen) {
    const float step = vector3_length(centre - r.car_last);
    r.car_travel += step;
    r.car_still = step < 0.01f && r.car_travel > 5.0f && wave_squad_out() ? r.car_still + 1 : 0;
  }
  // The held camera follows the car to where it stands (the pose north of it, looking south).
  if (g_kind == RUN_CAR && r.car_still > 0) {
    r.car_pose = car_pose_at(centre);
    picture_camera_rows_set(r.car_pose);
  }
  r.car_seen = 1;
  r.car_last = r.car_centre = centre;
  r.car_lo = lo;
  r.car_hi = hi;
}

// Every civilian near the site, posed or not (one far from the player may have no pose).
int civilians_near_site() {
  int near = 0;
  for (npc* n = npc_pool_next(nullptr); n; n = npc_pool_next(n))
    near += named(n, "zvk_demo_civilian") && std::hypot(n->position.x - SITE.x, n->position.z - SITE.z) < SITE_REACH;
  return near;
}

// The walk away, as the console takes the player; true when the run is over.
bool walk_away(picture_result& r) {
  if (r.frame == AWAY_AT && console_execute(AWAY_LINE)) r.away_frame = r.frame;
  if (r.away_frame == 0) return r.frame > AWAY_AT;
  r.near_site = civilians_near_site();
  if (r.back_frame == 0 && r.frame >= r.away_frame + AWAY_HOLD && r.near_site == 0 && console_execute(BACK_LINE))
    r.back_frame = r.frame;
  return r.back_frame > 0 && r.frame >= r.back_frame + BACK_FRAMES && zone_is_loaded_at(&world_main(), SITE);
}

void observe(float) {
  picture_result& r = g_result;
  ++r.frame;
  r.camera = game_camera();
  note_people();
  note_car();
  if (r.blast_frame == 0 && explosion_requests_waiting() > 0)
    if (const explosion_request* q = explosion_request_at(0)) {
      r.blast_frame = r.frame;
      r.blast = q->position;
    }
  if (r.car_stop_frame == 0 && r.car_still >= CAR_STILL_FRAMES) r.car_stop_frame = r.frame;
  const bool done = g_kind == RUN_START ? r.frame >= START_FRAME
                    : g_kind == RUN_CAR ? r.car_stop_frame > 0 || r.frame >= CAR_FRAMES_MAX
                                        : walk_away(r) || r.frame >= AWAY_FRAMES_MAX;
  if (done) quit_requested_flag = true;
}

const demo_probes::camera_pose* g_pose = &POSE;

bool camera_rows_step() { return picture_camera_rows_set(*g_pose); }

bool prepare_run() { return startup_hook_add(STARTUP_SECOND_INIT, "test camera rows", camera_rows_step); }

class demo_world_picture : public picture_test {
 protected:
  bool capture(const char* name, run_kind kind, uint32_t frames_max, picture_result* result, rgba_image* frame,
               const demo_probes::camera_pose& pose = POSE) {
    g_kind = kind;
    g_pose = &pose;
    picture_fork_run run = run_named(name, LOAD_FRAMES + frames_max + 1, "world picture observer", observe);
    run.arguments = {"-script", "demo_world_script.txt", "-input", "demo_world.txt"};
    // The drawn view holds the pose; the player's camera follows him as in the headless run, so the
    // scripted rocket flies where the script aims it.
    run.environment = {{"ZVK_DEMO_VIEW", "1"}};
    run.frame_us = FRAME_US;
    run.prepare = prepare_run;
    run.ambient_population = true;
    run.observer_ends = true;
    const bool captured = picture_fork_capture(run, &g_result, result, frame);
    std::printf("capture %s: frame %u, %d civilians, %d soldiers, car seen %d stopped at %u\n", run.capture.c_str(),
                result->frame, result->civilians, result->soldiers, result->car_seen, result->car_stop_frame);
    EXPECT_EQ(result->exit_code, 0);
    return captured;
  }
};

// The start run: the civilians in the picture and the tower's guards, each probe printed.
struct start_picture {
  picture_result run;
  rgba_image frame;
  int shirts = 0;  // civilians' torso probes that show the blue shirt
  int shirt_index[PEOPLE] = {};
};

void check_start(start_picture* s) {
  const demo_probes::recorded_view view(s->run.camera, WIDTH, HEIGHT);
  ASSERT_NE(view.camera, nullptr);
  for (int i = 0; i < s->run.civilians; ++i) {
    const probe_colour torso = picture_probe(s->frame, view, s->run.civilian[i].torso);
    if (!torso.on_screen) continue;
    picture_print("civilian", i, torso);
    if (picture_shows_shirt(picture_bluest_near(s->frame, torso))) s->shirt_index[s->shirts++] = i;
  }
}

TEST_F(demo_world_picture, at_the_start_the_pedestrians_walk_the_site_and_the_guards_stand_at_the_tower) {
  start_picture start;
  ASSERT_TRUE(capture("demo_world_start", RUN_START, START_FRAME, &start.run, &start.frame));
  check_start(&start);
  EXPECT_GE(start.shirts, 3) << "pedestrians drawn in the civilians' blue at their places";
  const demo_probes::recorded_view view(start.run.camera, WIDTH, HEIGHT);
  ASSERT_NE(view.camera, nullptr);
  int guards = 0, red = 0;
  for (int i = 0; i < start.run.soldiers; ++i) {
    if (!start.run.soldier[i].tower) continue;
    ++guards;
    const probe_colour torso = picture_probe(start.frame, view, start.run.soldier[i].torso);
    picture_print("tower guard", i, torso);
    ASSERT_TRUE(torso.on_screen) << "the guard at the tower is in the picture";
    red += picture_shows_torso(picture_reddest_near(start.frame, torso));
  }
  EXPECT_GE(guards, 1) << "a guard stands at the tower";
  EXPECT_GE(red, 1) << "a guard at the tower is drawn in the soldiers' red";
}

// The reinforcement car that stops by the site, where it leaves the road to chase the player: the
// ground at its stopping place before it came (the start run) and its red body there once it has
// stopped. Its run lasts until the car has come (some 850 frames), so the case is a suite of its
// own that runs alone, not in a slice.
class demo_world_car_picture : public demo_world_picture {};

// The pixels drawn in the demo's red within the screen rectangle of a world box.
int red_pixels_in_box(const rgba_image& frame, const demo_probes::recorded_view& view, const vector3& lo,
                      const vector3& hi) {
  float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
  for (int corner = 0; corner < 8; ++corner) {
    const vector3 at{corner & 1 ? hi.x : lo.x, corner & 2 ? hi.y : lo.y, corner & 4 ? hi.z : lo.z};
    const probe_colour p = picture_probe(frame, view, at);
    if (!p.on_screen) continue;
    x0 = std::min(x0, p.x), y0 = std::min(y0, p.y), x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
  }
  int red = 0;
  for (int y = std::max(0, static_cast<int>(y0));
       y <= std::min(static_cast<int>(frame.height) - 1, static_cast<int>(y1)); ++y)
    for (int x = std::max(0, static_cast<int>(x0));
         x <= std::min(static_cast<int>(frame.width) - 1, static_cast<int>(x1)); ++x) {
      const uint8_t* px = &frame.pixels[(static_cast<size_t>(y) * frame.width + x) * 4];
      red += picture_shows_torso(demo_probes::rgb{float(px[0]), float(px[1]), float(px[2])});
    }
  return red;
}

TEST_F(demo_world_car_picture, long_run_the_reinforcement_car_stops_by_the_site_in_its_red) {
  picture_result car;
  rgba_image stopped;
  ASSERT_TRUE(capture("demo_world_car", RUN_CAR, CAR_FRAMES_MAX, &car, &stopped, CAR_POSE));
  std::printf("first blast at frame %u at %.1f %.1f %.1f\n", car.blast_frame, car.blast.x, car.blast.y, car.blast.z);
  std::printf("the car stopped at %.1f %.1f %.1f\n", car.car_centre.x, car.car_centre.y, car.car_centre.z);
  ASSERT_GT(car.blast_frame, 0u) << "the rocket went off";
  ASSERT_LT(std::hypot(car.blast.x - TOWER.x, car.blast.z - TOWER.z), TOWER_REACH) << "the rocket met the tower";
  ASSERT_GT(car.car_stop_frame, 0u) << "the reinforcement car drove in and stopped";
  picture_result start;
  rgba_image before;
  ASSERT_TRUE(capture("demo_world_car_start", RUN_START, START_FRAME, &start, &before, car.car_pose));
  {
    const demo_probes::recorded_view view(start.camera, WIDTH, HEIGHT);
    ASSERT_NE(view.camera, nullptr);
    const probe_colour road = picture_probe(before, view, car.car_centre);
    picture_print("ground before the car", 0, road);
    ASSERT_TRUE(road.on_screen) << "the car's stopping place is in the picture";
    EXPECT_TRUE(picture_shows_ground(road.colour)) << "the ground shows there before the car comes";
  }
  const demo_probes::recorded_view view(car.camera, WIDTH, HEIGHT);
  ASSERT_NE(view.camera, nullptr);
  const probe_colour body = picture_probe(stopped, view, car.car_centre);
  picture_print("car body", 0, body);
  ASSERT_TRUE(body.on_screen);
  EXPECT_GE(red_pixels_in_box(stopped, view, car.car_lo, car.car_hi), 20) << "the car's red body stands there";
}

// After the walk away the places where the pedestrians stood at the start show the ground again:
// those left behind were culled while the player was away, none has been made in his view since
// he came back, and the site stands in the picture as it did.
TEST_F(demo_world_picture, long_run_after_the_walk_away_the_pedestrians_places_show_the_ground_again) {
  start_picture start;
  ASSERT_TRUE(capture("demo_world_start", RUN_START, START_FRAME, &start.run, &start.frame));
  check_start(&start);
  ASSERT_GE(start.shirts, 1) << "pedestrians drawn at the start";
  probe_colour roof_before;
  {
    const demo_probes::recorded_view view(start.run.camera, WIDTH, HEIGHT);
    ASSERT_NE(view.camera, nullptr);
    roof_before = picture_probe(start.frame, view, ROOF);
  }
  picture_result away;
  rgba_image empty;
  ASSERT_TRUE(capture("demo_world_away", RUN_AWAY, AWAY_FRAMES_MAX, &away, &empty));
  ASSERT_GT(away.back_frame, 0u) << "the player went away, the site emptied and he came back";
  std::printf("away at %u, back at %u, %d civilians near the site at the end\n", away.away_frame, away.back_frame,
              away.near_site);
  const demo_probes::recorded_view view(away.camera, WIDTH, HEIGHT);
  ASSERT_NE(view.camera, nullptr);
  const probe_colour roof = picture_probe(empty, view, ROOF);
  picture_print("roof", 0, roof);
  ASSERT_TRUE(roof.on_screen && roof_before.on_screen);
  EXPECT_LT(roof.colour.distance(roof_before.colour), 30.0f) << "the house stands in the picture again";
  for (int k = 0; k < start.shirts; ++k) {
    const int i = start.shirt_index[k];
    const probe_colour place = picture_probe(empty, view, start.run.civilian[i].torso);
    picture_print("pedestrian's place", i, place);
    ASSERT_TRUE(place.on_screen);
    EXPECT_TRUE(picture_shows_ground(place.colour) && !picture_shows_shirt(picture_bluest_near(empty, place)))
        << "civilian " << i << "'s place shows the ground";
  }
}

}  // namespace
}  // namespace demo_world_picture
