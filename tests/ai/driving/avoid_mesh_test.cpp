// The avoidance's corrected steer target stays on the vehicle mesh: a car driving along a strip of
// road mesh 8 m wide, with a standing car ahead on one side and its target near the other edge,
// is pushed toward that edge, and the move to the pushed target ends where the mesh does. A flyer
// is pushed in three dimensions, and only by what its path runs into.
#include <gtest/gtest.h>

#include <memory>

#include "ai/driving/avoidance.h"
#include "ai/npc_ai_info.h"
#include "tests/ai/nav_fixture.h"
#include "tests/ai/vehicle_actions/vehicle_scene.h"
#include "vehicles/ai_drive_record.h"
#include "vehicles/vehicle.h"

namespace {

constexpr float STRIP_HALF_WIDTH = 4.0f;

class avoid_mesh_test : public vehicle_scene::vehicle_scene_test {
 protected:
  void SetUp() override {
    // Known before the world is made, so that its vehicle list takes the cars the probe walks.
    ASSERT_NE(bare_vehicle_testing::bare_car_class(), 0u);
    ASSERT_NE(bare_vehicle_testing::bare_flyer_class(), 0u);
    vehicle_scene_test::SetUp();
    strip_ =
        std::make_unique<nav_test_zone>(nav_grid{origin_.x - 50.0f, origin_.z - STRIP_HALF_WIDTH, origin_.x + 50.0f,
                                                 origin_.z + STRIP_HALF_WIDTH, 2.0f, origin_.y});
  }
  void TearDown() override {
    strip_.reset();
    vehicle_scene_test::TearDown();
  }
  // A bare car at the offset facing +x, 2 m wide and 4 m long.
  vehicle* eastbound(vector3 offset) {
    vehicle* v = car(offset);
    if (!v) return nullptr;
    const matrix33 east{{0, 0, -1}, {0, 1, 0}, {1, 0, 0}};
    // The box first: placing the car moves its spatial entry with it.
    v->world_box = {v->position + vector3{-2, 0, -1}, v->position + vector3{2, 1.5f, 1}};
    v->set_transform(v->position, east, false);
    return v;
  }
  std::unique_ptr<nav_test_zone> strip_;
};

TEST_F(avoid_mesh_test, the_pushed_target_ends_where_the_vehicle_mesh_does) {
  vehicle* v = eastbound({});
  vehicle* parked = eastbound({8.0f, 0.0f, -0.8f});
  ASSERT_TRUE(v && parked);
  v->linear_velocity = {10.0f, 0.0f, 0.0f};
  v->ai_drive.lookahead = 30.0f;
  const vector3 target = origin_ + vector3{15.0f, 0.0f, STRIP_HALF_WIDTH - 0.1f};
  const vector3 corrected = drive_avoid_obstacles(v, target, nullptr, 0, false, false);
  ASSERT_EQ(v->ai_drive.probe.obstacle_count, 1) << "the parked car is in the probe";
  EXPECT_EQ(v->ai_drive.probe.avoiding, 1) << "the push moved the target";
  // Pushed away from the parked car (toward +z), but no farther than the strip's edge.
  EXPECT_GT(corrected.z, origin_.z);
  EXPECT_LE(corrected.z, origin_.z + STRIP_HALF_WIDTH + 0.01f) << "left the mesh";
  // Off the mesh nothing holds the target: the same push reaches beyond the edge.
  strip_.reset();
  v->ai_drive.probe = avoid_probe{};
  const vector3 free = drive_avoid_obstacles(v, target, nullptr, 0, false, false);
  EXPECT_GT(free.z, origin_.z + STRIP_HALF_WIDTH + 1.0f);
}

// A car standing still keeps its target unless one of the traffic's drivers sits at its wheel: the
// traffic waits and yields from where it stands, so its probe still looks ahead.
TEST_F(avoid_mesh_test, a_standing_car_keeps_its_target_unless_the_traffic_drives_it) {
  vehicle* v = eastbound({});
  vehicle* parked = eastbound({8.0f, 0.0f, -0.8f});
  npc* driver = planner_owner({0.0f, 0.0f, 3.0f});
  ASSERT_TRUE(v && parked && driver && driver->ai_info);
  seat(v, driver, 0);
  v->linear_velocity = {};
  v->ai_drive.lookahead = 30.0f;
  const vector3 target = origin_ + vector3{15.0f, 0.0f, 0.0f};
  for (const bool traffic : {false, true}) {
    SCOPED_TRACE(traffic ? "a traffic driver" : "a soldier");
    driver->ai_info->pedestrian.flags = traffic ? AI_PED_AMBIENT : 0;
    v->ai_drive.probe = avoid_probe{};
    drive_avoid_obstacles(v, target, nullptr, 0, false, false);
    EXPECT_EQ(v->ai_drive.probe.obstacle_count, traffic ? 1 : 0) << "the probe looks ahead";
  }
}

// A flyer 30 m up going east at 10 m/s, and a car hanging in the air 8 m ahead at the row's offset:
// a flyer is pushed only by what its path runs into, away from it in three dimensions; it keeps
// the pushed height.
TEST_F(avoid_mesh_test, a_flyer_is_pushed_off_what_its_path_runs_into_and_no_more) {
  const matrix33 east{{0, 0, -1}, {0, 1, 0}, {1, 0, 0}};
  const vector3 up{0, 30, 0};
  vehicle* f = bare_vehicle_testing::bare_car_create(w_, zone_, origin_ + up, nullptr, true);
  vehicle* hanging = eastbound({-300, 0, 0});
  ASSERT_TRUE(f && hanging);
  ASSERT_EQ(f->subtype, VEHICLE_SUBTYPE_FLYER);
  f->world_box = {f->position + vector3{-2, 0, -1}, f->position + vector3{2, 1.5f, 1}};
  f->set_transform(f->position, east, false);
  const struct {
    const char* what;
    vector3 offset;  // of the car's centre from the flyer's line, 8 m ahead
    bool pushed;
    float rise;  // sign of the height change of the target
  } rows[] = {
      {"1.5 m under its path", {0, -1.5f, 0}, true, 1},
      {"1.5 m over its path", {0, 1.5f, 0}, true, -1},
      {"3.5 m to its side", {0, 0, 3.5f}, false, 0},
  };
  // The flyer's path runs through its position (the bottom of its box).
  const vector3 target = origin_ + up + vector3{30, 0, 0};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    const vector3 at = origin_ + up + vector3{8, 0, 0} + row.offset;
    // Placed, then boxed and placed again so that its spatial entry takes the box.
    hanging->set_transform(at - vector3{0, 0.75f, 0}, east, false);
    hanging->world_box = {at + vector3{-2, -0.75f, -1}, at + vector3{2, 0.75f, 1}};
    hanging->set_transform(at - vector3{0, 0.75f, 0}, east, false);
    f->linear_velocity = {10, 0, 0};
    f->ai_drive.lookahead = 15.0f;
    f->ai_drive.probe = avoid_probe{};
    const vector3 corrected = drive_avoid_obstacles(f, target, nullptr, 0, false, false);
    ASSERT_EQ(f->ai_drive.probe.obstacle_count, 1) << "the car is in the flyer's probe";
    EXPECT_EQ(f->ai_drive.probe.avoiding, row.pushed ? 1 : 0);
    if (row.rise > 0) {
      EXPECT_GT(corrected.y, target.y + 0.5f);
    }
    if (row.rise < 0) {
      EXPECT_LT(corrected.y, target.y - 0.5f);
    }
    if (!row.pushed) {
      EXPECT_EQ(vector3_distance(corrected, target), 0.0f);
    }
  }
  // A car beside a car's path 3.5 m off still pushes a car: the flyer's rule is its own.
  vehicle* v = eastbound({0, 0, -3.5f});
  hanging->set_transform(origin_ + vector3{8, 0, 0}, east, false);
  hanging->world_box = {origin_ + vector3{6, 0, -1}, origin_ + vector3{10, 1.5f, 1}};
  hanging->set_transform(origin_ + vector3{8, 0, 0}, east, false);
  ASSERT_NE(v, nullptr);
  v->linear_velocity = {10, 0, 0};
  v->ai_drive.lookahead = 15.0f;
  const vector3 car_target = origin_ + vector3{30, 0, -3.5f};
  EXPECT_GT(vector3_distance(drive_avoid_obstacles(v, car_target, nullptr, 0, false, false), car_target), 0.1f);
}

}  // namespace
