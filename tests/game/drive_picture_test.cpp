// The demo drive on screen: the game run in this process on the GL device of an X server in a small
// window, at 30 frames a second, replaying "demo_drive_shot.txt" (the player boards the demo car,
// backs it up, drives it 3 s back towards its starting place and brakes). Two runs end at two
// frames: before boarding and after the 3 s of throttle. At the captured frame an observer records
// the game camera and the car's body transform and mesh box; every probe is placed from those and
// projected through that camera, none at a fixed pixel. Parked, the car's middle shows its red body;
// driving, the car sits in the middle third across and the lower half of the picture with the
// camera behind it, its middle red, and its starting place, now ahead of it, shows the ground.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "app/input_script.h"
#include "characters/player.h"
#include "render/scene/game_camera.h"
#include "tests/game/demo_guard.h"
#include "tests/game/picture_fork.h"
#include "tests/render/demo_probes.h"
#include "tools/png_image.h"
#include "vehicles/interaction/vehicle_interaction.h"
#include "vehicles/vehicle.h"
#include "world/player_services.h"

namespace {

constexpr uint32_t WIDTH = 320, HEIGHT = 180;
constexpr uint32_t LOAD_FRAMES = 4;  // app frames before the script's frame 0
// Frames of "demo_drive_shot.txt": standing at the start, and 3 s after the throttle went down at
// 495.
constexpr uint32_t PARKED_FRAME = 20, DRIVING_FRAME = 585;
// Backing up: 3 s after the reverse went down at 330.
constexpr uint32_t REVERSING_FRAME = 420;
constexpr int64_t FRAME_US = 33333;

// The car's body transform and its mesh box (the car's own frame).
struct car_pose {
  vector3 position;
  matrix33 orientation;
  vector3 box_min, box_max;
  vector3 to_world(const vector3& local) const { return position + vector3_rotated(local, orientation); }
  vector3 centre() const { return to_world((box_min + box_max) * 0.5f); }
  // The ground under a point of the car's plan: at the foot of the box (the wheels' contact).
  vector3 ground(float x, float z) const { return to_world({x, box_min.y, z}); }
};

// What the run recorded at its last frame (plain data: it crosses the pipe from the forked run).
struct drive_record {
  int exit_code = -1;
  bool seen = false;
  int64_t script_frame = -1;  // the input script's frame at the capture
  bool driving = false;       // the local player drives the car
  float speed = 0.0f;
  float forward_speed = 0.0f;  // along the car's nose, negative backing up
  game_camera_record camera;
  car_pose car, start;  // now, and at the first frame it was seen
};
drive_record g_record;

void observe(float) {
  demo_guards_at_peace();  // the VIZ guard by the start leaves the Korid driver be: the scene is the car
  vehicle* car = vehicle_console_find("demo_car");
  const player* p = local_player_get();
  if (!car || !p) return;
  car_pose pose;
  vehicle_get_bbox_and_transform(car, &pose.box_min, &pose.box_max, &pose.position, &pose.orientation);
  if (!g_record.seen) g_record.start = pose;
  g_record.seen = true;
  g_record.car = pose;
  g_record.script_frame = input_script_frame_number() - 1;
  g_record.driving = p->vehicle_handle == car->handle;
  g_record.speed = std::fabs(car->speed);
  g_record.forward_speed = vector3_dot(car->linear_velocity, pose.orientation.forward);
  g_record.camera = game_camera();
}

struct probe {
  bool on_screen = false;
  float x = 0.0f, y = 0.0f;
  demo_probes::rgb colour;
};

probe sample(const rgba_image& frame, const demo_probes::recorded_view& view, const vector3& point) {
  probe out;
  out.on_screen = view.project(point, &out.x, &out.y) && out.x >= 1.0f && out.y >= 1.0f &&
                  out.x < float(frame.width) - 1.0f && out.y < float(frame.height) - 1.0f;
  if (out.on_screen) out.colour = demo_probes::sample(frame, out.x, out.y);
  return out;
}

void print(const char* name, const probe& p) {
  std::printf("probe %-24s at %5.1f %5.1f: %5.1f %5.1f %5.1f\n", name, p.x, p.y, p.colour.r, p.colour.g, p.colour.b);
}

// The body's red (0.78 0.07 0.05) as the sun, the sky and the haze light it: red ahead of green
// and of blue by 60 steps or more (the ground and the walls are within 40).
constexpr float BODY_RED_LEAD = 60.0f;
void expect_body_colour(const probe& p, const char* when) {
  EXPECT_GE(p.colour.r - p.colour.g, BODY_RED_LEAD) << when << ": the car's middle shows no red body";
  EXPECT_GE(p.colour.r - p.colour.b, BODY_RED_LEAD) << when << ": the car's middle shows no red body";
}

// The demo ground, grass or road: not the body's red, green at least as strong as blue.
void expect_ground_colour(const probe& p, const char* what) {
  EXPECT_GE(p.colour.g, p.colour.b) << what << " is not the green-brown ground";
  EXPECT_GT(p.colour.g, 0.6f * p.colour.r) << what << " shows the car's red";
}

class drive_picture : public picture_test {
 protected:
  // A run up to `frame` of "demo_drive_shot.txt": its record and its capture.
  bool capture(uint32_t frame, drive_record* record, rgba_image* picture) {
    picture_fork_run run = run_named("drive_" + std::to_string(frame), LOAD_FRAMES + frame, "drive observer", observe);
    run.arguments = {"-input", "demo_drive_shot.txt"};
    run.frame_us = FRAME_US;
    if (!picture_fork_capture(run, &g_record, record, picture) || !record->seen) return false;
    std::printf("%s: script frame %lld, car at %.2f %.2f %.2f, speed %.2f m/s, driving %d\n", run.capture.c_str(),
                static_cast<long long>(record->script_frame), record->car.position.x, record->car.position.y,
                record->car.position.z, record->speed, record->driving);
    return true;
  }
};

// Parked: the car's middle shows the body.
void check_parked(const rgba_image& frame, const drive_record& parked) {
  const demo_probes::recorded_view view(parked.camera, WIDTH, HEIGHT);
  ASSERT_NE(view.camera, nullptr);
  EXPECT_FALSE(parked.driving);
  const probe body = sample(frame, view, parked.car.centre());
  print("parked car", body);
  ASSERT_TRUE(body.on_screen) << "the parked car is off the screen";
  expect_body_colour(body, "parked");
}

// Driving: the camera behind the car, the car low in the middle, its starting place left empty.
void check_driving(const rgba_image& frame, const drive_record& driving) {
  const demo_probes::recorded_view view(driving.camera, WIDTH, HEIGHT);
  ASSERT_NE(view.camera, nullptr);
  EXPECT_TRUE(driving.driving) << "the player drives the car";
  EXPECT_GT(driving.speed, 3.0f) << "the car is under way";
  const probe body = sample(frame, view, driving.car.centre());
  const car_pose& start = driving.start;
  const vector3 mid = (start.box_min + start.box_max) * 0.5f;
  const probe place = sample(frame, view, start.ground(mid.x, mid.z));
  print("driven car", body);
  print("car's starting place", place);
  ASSERT_TRUE(body.on_screen) << "the driven car is off the screen";
  EXPECT_GT(body.x, WIDTH / 3.0f) << "the driven car is left of the middle third";
  EXPECT_LT(body.x, 2.0f * WIDTH / 3.0f) << "the driven car is right of the middle third";
  EXPECT_GT(body.y, HEIGHT / 2.0f) << "the driven car is in the upper half: the camera is not behind it";
  expect_body_colour(body, "driving");
  const vector3 to_car = driving.car.centre() - driving.camera.position;
  EXPECT_GT(vector3_dot(to_car, driving.car.orientation.forward), 0.0f) << "the camera is not behind the car";
  ASSERT_TRUE(place.on_screen) << "the car's starting place is off the screen";
  expect_ground_colour(place, "the car's starting place");
}

// Backing up: the chase camera keeps above and behind the car's nose line as it reverses toward it;
// its middle shows the red body from outside (the camera used to swing under the car and end inside
// it, a flat grey picture).
void check_reversing(const rgba_image& frame, const drive_record& reversing) {
  const demo_probes::recorded_view view(reversing.camera, WIDTH, HEIGHT);
  ASSERT_NE(view.camera, nullptr);
  EXPECT_TRUE(reversing.driving) << "the player drives the car";
  EXPECT_LT(reversing.forward_speed, -2.0f) << "the car is backing up";
  const vector3 centre = reversing.car.centre();
  const vector3 to_car = centre - reversing.camera.position;
  EXPECT_GT(vector3_dot(to_car, reversing.car.orientation.forward), 2.0f) << "the camera is not behind the car";
  EXPECT_GT(-to_car.y, 0.5f) << "the camera is not above the car's middle";
  const probe body = sample(frame, view, centre);
  print("reversing car", body);
  ASSERT_TRUE(body.on_screen) << "the reversing car is off the screen";
  expect_body_colour(body, "reversing");
}

TEST_F(drive_picture, the_camera_stays_behind_and_above_the_car_backing_up) {
  drive_record reversing;
  rgba_image reversing_frame;
  ASSERT_TRUE(capture(REVERSING_FRAME, &reversing, &reversing_frame)) << "the reversing run or its capture";
  check_reversing(reversing_frame, reversing);
}

TEST_F(drive_picture, the_car_is_drawn_parked_and_driven_with_the_camera_behind_it) {
  drive_record parked, driving;
  rgba_image parked_frame, driving_frame;
  ASSERT_TRUE(capture(PARKED_FRAME, &parked, &parked_frame)) << "the parked run or its capture";
  ASSERT_TRUE(capture(DRIVING_FRAME, &driving, &driving_frame)) << "the driving run or its capture";
  check_parked(parked_frame, parked);
  check_driving(driving_frame, driving);
}

}  // namespace
