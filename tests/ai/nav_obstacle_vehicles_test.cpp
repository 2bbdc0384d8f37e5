// Vehicles as navigation obstacles: a parked car registers when its properties are read, gets a
// detour at any distance from the camera once streamed in and at rest, and loses it while it
// drives.
#include <gtest/gtest.h>

#include "ai/navigation/nav_detour_footprints.h"
#include "ai/navigation/nav_obstacles.h"
#include "physics/rigid_body.h"
#include "tests/vehicles/object/vehicle_fixture.h"
#include "vehicles/vehicle.h"
#include "vehicles/vehicle_hooks.h"
#include "world/camera_position.h"

namespace {

class nav_obstacle_vehicle_test : public vehicle_world_test {
 protected:
  void SetUp() override {
    vehicle_world_test::SetUp();
    camera_world_position_publish(vector3{});
    nav_detours_reset_all();
    vehicle_ai_hooks& ai = vehicle_ai_hooks_get();
    ai.nav_obstacle_register = nav_obstacle_register;
    ai.nav_obstacle_unregister = nav_obstacle_unregister;
  }
  void TearDown() override {
    vehicle_world_test::TearDown();
    vehicle_ai_hooks_reset();
    nav_detours_reset_all();
  }
};

TEST_F(nav_obstacle_vehicle_test, a_parked_car_far_from_the_camera_blocks_and_a_driving_one_does_not) {
  vehicle* car = make("automobile", "test_car", {200.0f, 0.6f, 0.0f});
  ASSERT_NE(car, nullptr) << message();
  ASSERT_NE(car->nav_obstacle, NAV_OBSTACLE_NONE) << "registered with its properties";
  nav_obstacles_update();
  EXPECT_FALSE(nav_obstacle_has_detour(car->nav_obstacle)) << "not simulated before it streams in";
  stream_in(car);
  ASSERT_TRUE(car->model_present);
  nav_obstacles_update();
  ASSERT_TRUE(nav_obstacle_has_detour(car->nav_obstacle)) << "200 m away: vehicles have no camera range";
  const nav_detour* d = nav_detour_at(nav_obstacle_from_handle(car->nav_obstacle)->detour);
  EXPECT_EQ(d->flags & NAV_DETOUR_VEHICLE, NAV_DETOUR_VEHICLE);
  EXPECT_EQ(d->object_type, OBJECT_TYPE_VEHICLE);
  EXPECT_LT(d->box_min.x, 200.0f);
  EXPECT_GT(d->box_max.x, 200.0f);
  // Driving at 0.25: above the 0.2 of a car with a detour, so the detour goes; below the 0.3 of one
  // without, so it comes back the frame after.
  physkit_body_set_linear_velocity(car->body, {0.25f, 0.0f, 0.0f});
  nav_obstacles_update();
  EXPECT_FALSE(nav_obstacle_has_detour(car->nav_obstacle));
  nav_obstacles_update();
  EXPECT_TRUE(nav_obstacle_has_detour(car->nav_obstacle));
}

}  // namespace
