// The demo drive on screen: the game run in this process on the GL device of an X server in a small
// window, at 30 frames a second, replaying "demo_drive_shot.txt" (the player boards the demo car,
// backs it up, drives it 3 s back towards its starting place, brakes, turns right and stops). The
// runs end at frames before boarding, backing up, after the 3 s of throttle and stopped. At the
// captured frame an observer records the game camera, the sun, the driver's head and the car's body
// transform and mesh box; every probe is placed from those and projected through that camera, none
// at a fixed pixel. Parked, the car's middle shows its red body; driving, the car sits in the middle
// third across and the lower half of the picture with the camera behind it, its middle and the
// driver's head (inside the cabin) red, and its starting place, now ahead of it, shows the ground;
// stopped, the ground beside its shaded side is darker than the same ground farther out.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "app/input_script.h"
#include "characters/anim/anim_controller.h"
#include "characters/anim/anim_pose.h"
#include "characters/human_anim.h"
#include "characters/player.h"
#include "render/assets/time_of_day.h"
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
// Turned to the right until the sun stands on its right and stopped, so that its shadow falls
// beside its left side, which the camera behind it sees: 2 s after the handbrake went on at 703.
constexpr uint32_t STOPPED_FRAME = 763;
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
  vector3 sun;          // towards the sun
  bool head_seen = false;
  vector3 head;  // the middle of the player's head
};
drive_record g_record;

// The middle of the human's head bone box, 0.1 m above the bone; false without a posed rig.
bool head_middle(const human* h, vector3* out) {
  const anim_controller* c = human_anim_controller(h);
  const int bone = c ? anim_player_find_bone(c->player, "head") : -1;
  matrix33 orientation;
  return bone >= 0 && anim_player_get_bone_world_transform(c->player, bone, matrix43{h->orientation, h->position},
                                                           vector3{0.0f, 0.1f, 0.0f}, out, &orientation);
}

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
  g_record.sun = tod_sun_light().direction;
  g_record.head_seen = head_middle(p, &g_record.head);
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
    std::printf("%s: script frame %lld, car at %.2f %.2f %.2f heading %.2f %.2f, speed %.2f m/s, driving %d\n",
                run.capture.c_str(), static_cast<long long>(record->script_frame), record->car.position.x,
                record->car.position.y, record->car.position.z, record->car.orientation.forward.x,
                record->car.orientation.forward.z, record->speed, record->driving);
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
  // The driver sits inside the closed cabin: where his head is, the camera sees the red roof.
  ASSERT_TRUE(driving.head_seen) << "the driver has no posed head";
  const probe head = sample(frame, view, driving.head);
  print("the driver's head", head);
  ASSERT_TRUE(head.on_screen) << "the driver's head is off the screen";
  expect_body_colour(head, "the driver's head, hidden by the roof");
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

// Stopped with the sun on one side: the ground beside the other side lies in the car's shadow,
// which the camera behind and above it sees past the body; it is darker than the same ground lit
// 2.5 m farther out, by a ratio of 0.85 or less. The shadow probe lies where the ray towards the
// sun meets the car's side at half the mesh box's height, which the body fills.
constexpr float SHADOW_RATIO = 0.85f;
void check_stopped(const rgba_image& frame, const drive_record& stopped) {
  const demo_probes::recorded_view view(stopped.camera, WIDTH, HEIGHT);
  ASSERT_NE(view.camera, nullptr);
  EXPECT_TRUE(stopped.driving) << "the player still sits in the car";
  EXPECT_LT(stopped.speed, 0.1f) << "the car has stopped";
  const car_pose& car = stopped.car;
  const vector3 sun = vector3_unrotated(stopped.sun, car.orientation);  // in the car's frame
  ASSERT_GT(sun.y, 0.3f) << "the sun stands too low for a short clear shadow";
  const float across = std::fabs(sun.x) / std::sqrt(sun.x * sun.x + sun.z * sun.z);
  ASSERT_GT(across, 0.8f) << "the sun does not stand beside the car";
  // The shadow falls on the side away from the sun; from the ground d beyond that side the ray
  // towards the sun climbs d * y / |x| by the time it reaches the side.
  const float side = sun.x > 0.0f ? -1.0f : 1.0f;
  const float half_height = 0.5f * (car.box_max.y - car.box_min.y);
  const float beyond = half_height * std::fabs(sun.x) / sun.y;
  const float edge = side > 0.0f ? car.box_max.x : car.box_min.x;
  const float mid_z = 0.5f * (car.box_min.z + car.box_max.z);
  const probe shade = sample(frame, view, car.ground(edge + side * beyond, mid_z));
  const probe lit = sample(frame, view, car.ground(edge + side * (beyond + 2.5f), mid_z));
  const probe body = sample(frame, view, car.centre());
  print("stopped car", body);
  print("ground in its shadow", shade);
  print("ground lit beside it", lit);
  ASSERT_TRUE(body.on_screen && shade.on_screen && lit.on_screen) << "a probe is off the screen";
  expect_body_colour(body, "stopped");
  expect_ground_colour(shade, "the ground in the car's shadow");
  expect_ground_colour(lit, "the lit ground beside the car");
  const float ratio = lit.colour.luminance() > 0.0f ? shade.colour.luminance() / lit.colour.luminance() : 1.0f;
  std::printf("probe shadow/lit luminance ratio %.2f (wanted %.2f or less)\n", ratio, SHADOW_RATIO);
  EXPECT_LE(ratio, SHADOW_RATIO) << "no shadow of the car beside it";
}

TEST_F(drive_picture, the_camera_stays_behind_and_above_the_car_backing_up) {
  drive_record reversing;
  rgba_image reversing_frame;
  ASSERT_TRUE(capture(REVERSING_FRAME, &reversing, &reversing_frame)) << "the reversing run or its capture";
  check_reversing(reversing_frame, reversing);
}

TEST_F(drive_picture, long_run_the_car_is_drawn_parked_and_driven_with_the_camera_behind_it) {
  drive_record parked, driving;
  rgba_image parked_frame, driving_frame;
  ASSERT_TRUE(capture(PARKED_FRAME, &parked, &parked_frame)) << "the parked run or its capture";
  ASSERT_TRUE(capture(DRIVING_FRAME, &driving, &driving_frame)) << "the driving run or its capture";
  check_parked(parked_frame, parked);
  check_driving(driving_frame, driving);
}

TEST_F(drive_picture, long_run_the_stopped_car_casts_its_shadow_on_the_ground_beside_it) {
  drive_record stopped;
  rgba_image stopped_frame;
  ASSERT_TRUE(capture(STOPPED_FRAME, &stopped, &stopped_frame)) << "the stopped run or its capture";
  check_stopped(stopped_frame, stopped);
}

}  // namespace
