// The avoidance's corrected steer target stays on the vehicle mesh: a car driving along a strip of
// road mesh 8 m wide, with a standing car ahead on one side and its target near the other edge,
// is pushed toward that edge, and the move to the pushed target ends where the mesh does.
#include <gtest/gtest.h>

#include <memory>

#include "ai/driving/avoidance.h"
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

}  // namespace
