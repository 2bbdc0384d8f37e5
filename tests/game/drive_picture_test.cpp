// The demo drive on screen: the game run in this process on the GL device of an X server in a small
// window, at 30 frames a second, replaying "demo_drive_shot.txt" (the player boards the demo car,
// drives it round to the left for 3 s and brakes). Three runs end at three frames: before boarding,
// after the 3 s of throttle and once the car stands again. At the captured frame an observer records
// the game camera, the car's body transform and mesh box and the sun; every probe is placed from
// those and projected through that camera, none at a fixed pixel. Parked, the car's middle shows its
// red body; driving, the car sits in the middle third across and the lower half of the picture with
// the camera behind it, its middle red, and its starting place shows the ground again; standing,
// the ground in the car's shadow beside it is darker than the same ground lit.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "app/input_script.h"
#include "render/assets/time_of_day.h"
#include "render/scene/game_camera.h"
#include "tests/game/picture_fork.h"
#include "tests/render/demo_probes.h"
#include "tools/png_image.h"
#include "vehicles/interaction/vehicle_interaction.h"
#include "vehicles/vehicle.h"
#include "world/player_services.h"

namespace {

constexpr uint32_t WIDTH = 320, HEIGHT = 180;
constexpr uint32_t LOAD_FRAMES = 8;
// Frames of "demo_drive_shot.txt": standing at the start, 3 s after the throttle went down at 330,
// and 20 frames after the brake was let go at 480.
constexpr uint32_t PARKED_FRAME = 20, DRIVING_FRAME = 420, STOPPED_FRAME = 500;
constexpr int64_t FRAME_US = 33333;
// The ground in the car's shadow against the same ground lit: at most this luminance ratio.
constexpr float SHADOW_RATIO = 0.8f;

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
  game_camera_record camera;
  car_pose car, start;  // now, and at the first frame it was seen
  vector3 sun;          // towards the sun
};
drive_record g_record;

void observe(float) {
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
  g_record.camera = game_camera();
  g_record.sun = tod_sun_direction(0.0f);
}

// Where the segment from `from` to `to` meets the car's box grown by `margin` (shrunk when
// negative) on every side, with its heights cut to [low, high] of the box's height: true when it
// does.
bool segment_hits_box(const car_pose& car, const vector3& from, const vector3& to, float margin, float low = 0.0f,
                      float high = 1.0f) {
  const vector3 o = vector3_unrotated(from - car.position, car.orientation);
  const vector3 d = vector3_unrotated(to - from, car.orientation);
  const float height = car.box_max.y - car.box_min.y;
  const float lo[3] = {car.box_min.x - margin, car.box_min.y + low * height, car.box_min.z - margin};
  const float hi[3] = {car.box_max.x + margin, car.box_min.y + high * height, car.box_max.z + margin};
  const float os[3] = {o.x, o.y, o.z}, ds[3] = {d.x, d.y, d.z};
  float t0 = 0.0f, t1 = 1.0f;
  for (int a = 0; a < 3; ++a) {
    if (std::fabs(ds[a]) < 1e-6f) {
      if (os[a] < lo[a] || os[a] > hi[a]) return false;
      continue;
    }
    float near = (lo[a] - os[a]) / ds[a], far = (hi[a] - os[a]) / ds[a];
    if (near > far) std::swap(near, far);
    t0 = std::max(t0, near);
    t1 = std::min(t1, far);
    if (t0 > t1) return false;
  }
  return true;
}

// The car's solid lower body: the box's plan, 0.25 m in from its sides, from a quarter to three
// fifths of its height (above the wheels' gaps and below the cabin, which covers only part of the
// plan).
bool sun_blocked_by_body(const car_pose& car, const vector3& ground, const vector3& sun) {
  return segment_hits_box(car, ground, ground + sun * 50.0f, -0.25f, 0.25f, 0.6f);
}
// Anything of the car, its whole box half a metre larger.
bool sun_blocked_by_car(const car_pose& car, const vector3& ground, const vector3& sun) {
  return segment_hits_box(car, ground, ground + sun * 50.0f, 0.5f);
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

// The body's red (0.78 0.07 0.05), lit or in shade: red well above green and blue.
void expect_body_colour(const probe& p, const char* when) {
  EXPECT_GT(p.colour.r, 50.0f) << when << ": the car's middle is too dark for its red body";
  EXPECT_LT(p.colour.g, 0.45f * p.colour.r) << when << ": the car's middle shows no red body";
  EXPECT_LT(p.colour.b, 0.45f * p.colour.r) << when << ": the car's middle shows no red body";
}

// The demo ground, grass or road: not the body's red, green at least as strong as blue.
void expect_ground_colour(const probe& p, const char* what) {
  EXPECT_GE(p.colour.g, p.colour.b) << what << " is not the green-brown ground";
  EXPECT_GT(p.colour.g, 0.6f * p.colour.r) << what << " shows the car's red";
}

// The shadow probe and its lit partner on the ground round the car, both in sight of the camera
// (the line to each misses the car's box grown by 0.2 m). The shadow probe is where the sun's ray
// meets the car's solid lower body; the lit one, on the same line along the car's length, is the
// nearest ground no part of the car shades. False when either cannot be found.
bool shadow_probes(const drive_record& r, vector3* shade, vector3* lit) {
  const car_pose& car = r.car;
  const vector3 eye = r.camera.position;
  const float half_x = 0.5f * (car.box_max.x - car.box_min.x) + 6.0f;
  const float half_z = 0.5f * (car.box_max.z - car.box_min.z) + 6.0f;
  const vector3 mid = (car.box_min + car.box_max) * 0.5f;
  constexpr float STEP = 0.25f;
  float best = 1e9f;
  bool found = false;
  for (float x = mid.x - half_x; x <= mid.x + half_x; x += STEP)
    for (float z = mid.z - half_z; z <= mid.z + half_z; z += STEP) {
      const vector3 g = car.ground(x, z);
      if (!sun_blocked_by_body(car, g, r.sun) || segment_hits_box(car, eye, g, 0.2f)) continue;
      // Of the shaded ground in sight, the nearest to the car's middle: deepest in the shadow.
      const float d = std::fabs(x - mid.x) + std::fabs(z - mid.z);
      if (d >= best) continue;
      vector3 partner;
      bool partnered = false;
      for (float along = STEP; along < 2.0f * half_z && !partnered; along += STEP)
        for (float side : {1.0f, -1.0f}) {
          const vector3 p = car.ground(x, z + side * along);
          if (sun_blocked_by_car(car, p, r.sun) || segment_hits_box(car, eye, p, 0.2f)) continue;
          partner = p;
          partnered = true;
          break;
        }
      if (!partnered) continue;
      best = d;
      *shade = g;
      *lit = partner;
      found = true;
    }
  return found;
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

TEST_F(drive_picture, the_car_is_drawn_parked_driven_with_the_camera_behind_and_casts_its_shadow_standing) {
  drive_record parked, driving, stopped;
  rgba_image parked_frame, driving_frame, stopped_frame;
  ASSERT_TRUE(capture(PARKED_FRAME, &parked, &parked_frame)) << "the parked run or its capture";
  ASSERT_TRUE(capture(DRIVING_FRAME, &driving, &driving_frame)) << "the driving run or its capture";
  ASSERT_TRUE(capture(STOPPED_FRAME, &stopped, &stopped_frame)) << "the stopped run or its capture";

  {  // Parked: the car's middle shows the body.
    const demo_probes::recorded_view view(parked.camera, WIDTH, HEIGHT);
    ASSERT_NE(view.camera, nullptr);
    EXPECT_FALSE(parked.driving);
    const probe body = sample(parked_frame, view, parked.car.centre());
    print("parked car", body);
    ASSERT_TRUE(body.on_screen) << "the parked car is off the screen";
    expect_body_colour(body, "parked");
  }
  {  // Driving: the camera behind the car, the car low in the middle, its place left empty.
    const demo_probes::recorded_view view(driving.camera, WIDTH, HEIGHT);
    ASSERT_NE(view.camera, nullptr);
    EXPECT_TRUE(driving.driving) << "the player drives the car";
    EXPECT_GT(driving.speed, 3.0f) << "the car is under way";
    const probe body = sample(driving_frame, view, driving.car.centre());
    const car_pose& start = driving.start;
    const probe place = sample(driving_frame, view, start.ground(0.5f * (start.box_min.x + start.box_max.x),
                                                                   0.5f * (start.box_min.z + start.box_max.z)));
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
  {  // Standing: the car's shadow on the ground beside it.
    const demo_probes::recorded_view view(stopped.camera, WIDTH, HEIGHT);
    ASSERT_NE(view.camera, nullptr);
    EXPECT_LT(stopped.speed, 0.1f) << "the car has stopped";
    ASSERT_GT(stopped.sun.y, 0.3f) << "the sun stands too low for a short clear shadow";
    vector3 shade_point, lit_point;
    ASSERT_TRUE(shadow_probes(stopped, &shade_point, &lit_point)) << "no shaded ground beside the car in sight";
    const probe shade = sample(stopped_frame, view, shade_point), lit = sample(stopped_frame, view, lit_point);
    print("ground in the car's shadow", shade);
    print("ground lit beside it", lit);
    ASSERT_TRUE(shade.on_screen && lit.on_screen) << "the shadow probes are off the screen";
    const float ratio = lit.colour.luminance() > 0.0f ? shade.colour.luminance() / lit.colour.luminance() : 1.0f;
    std::printf("probe car shadow/lit luminance ratio %.2f (wanted below %.2f)\n", ratio, SHADOW_RATIO);
    EXPECT_LT(ratio, SHADOW_RATIO) << "the car casts no shadow beside it";
  }
}

}  // namespace
