#pragma once
// The demo car's row and mesh (tests/vehicles/object/vehicle_fixture.h) on a wide fixed ground
// whose top is at y = 0 (the default friction of the game's bodies, as the demo's ground has), built as an automobile
// with its physics vehicle, and frames that step the physics world and the game clock as the game does.

#include <gtest/gtest.h>

#include <vector>

#include "base/clock.h"
#include "physics/collision_filter.h"
#include "physics/physics_world.h"
#include "physics/rigid_body.h"
#include "tests/vehicles/object/vehicle_fixture.h"
#include "vehicles/automobile/automobile.h"
#include "vehicles/automobile/drive_train.h"
#include "vehicles/vehicle_tweaks.h"
#include "vehicles/vehicle_update.h"
#include "world/world_zone.h"

constexpr float AUTOMOBILE_TEST_FRAME = 1.0f / 30.0f;

class automobile_test : public vehicle_world_test {
 protected:
  void SetUp() override {
    vehicle_world_test::SetUp();
    automobile_drive_report_reset();
    ground_ = add_ground(600.0f);
    // The test zone covers every grid cell, loaded: the cars drive far and the vehicles' pass
    // destroys a vehicle outside a loaded zone.
    zone_->state = ZONE_STATE_OBJECTS_CREATED;
    for (world_zone*& cell : w_->zone_table)
      if (!cell) {
        cell = zone_;
        filled_cells_.push_back(&cell);
      }
    // The demo tweak table's value.
    saved_slip_ = g_vehicle_tweaks.automobile_max_forward_slip_no_shift;
    g_vehicle_tweaks.automobile_max_forward_slip_no_shift = 3.0f;
  }
  void TearDown() override {
    for (world_zone** cell : filled_cells_) *cell = nullptr;
    filled_cells_.clear();
    g_vehicle_tweaks.automobile_max_forward_slip_no_shift = saved_slip_;
    vehicle_world_test::TearDown();
    physkit_rigid_body_release(ground_);
    physics_entity_remove_flush();
    physics_phantom_remove_flush();
  }

  // The demo car standing on the ground, streamed in; null (with a failure) when it did not build.
  automobile* car(const vector3& at = {0.0f, 0.6f, 0.0f}) {
    automobile* a = automobile_from_object(make("automobile", "test_car", at));
    EXPECT_NE(a, nullptr) << message();
    if (!a) return nullptr;
    stream_in(a);
    EXPECT_EQ(a->physics_built, 1) << message();
    physics_phantom_add_flush();
    return a->physics_built ? a : nullptr;
  }

  // One frame: the vehicles before the physics step, the step, the vehicles after it, the game clock.
  static void frame(int count = 1) {
    for (int i = 0; i < count; ++i) {
      vehicles_pre_physics_pass(AUTOMOBILE_TEST_FRAME);
      physics_world_step();
      vehicles_post_physics_pass(AUTOMOBILE_TEST_FRAME);
      automobiles_drive_report_pass(AUTOMOBILE_TEST_FRAME);
      game_clock_advance(33333, 33333);
    }
  }

  body_handle ground_ = BODY_NONE;
  std::vector<world_zone**> filled_cells_;
  float saved_slip_ = 0.0f;
};
