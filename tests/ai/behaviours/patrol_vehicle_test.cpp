// The vehicle patrol on a real vehicle: its driver takes the turret of its seat as the step
// starts, unless it is flagged to leave turrets alone, and the node's speed becomes the car's cap.
#include <gtest/gtest.h>

#include <vector>

#include "ai/behaviours/patrols.h"
#include "ai/driving/drive_record.h"
#include "ai/npc_ai_info.h"
#include "ai/vehicle_actions/vehicle_catalogue.h"
#include "tests/ai/combat/turret_fixture.h"
#include "tests/ai/squad_scene.h"
#include "tests/ai/vehicle_actions/vehicle_scene.h"
#include "vehicles/vehicle.h"
#include "world/level_objects/navpoint.h"
#include "world/level_objects/orders.h"
#include "world/level_objects/patrol.h"
#include "world/object_names.h"

namespace patrol_vehicle_cases {
namespace {

// The soldier in the driver's seat of a bare car whose turret hangs at that seat, the car its
// squad's on a patrol of one node 30 m ahead.
class patrol_vehicle_test : public behaviour_bed::turret_bed {
 protected:
  void SetUp() override {
    turret_bed::SetUp();
    ai_vehicle_status_clear();
    t_ = gun({0.0f, 0.0f, 1.0f}, false);
    ASSERT_NE(t_, nullptr);
    v_ = car_.make(w_, zone_, origin_ + vector3{0.0f, 0.0f, 1.0f}, t_, 0);
    ASSERT_NE(v_, nullptr);
    vehicle_scene::seat_human(v_, soldier_, 0);
    soldier_->status.target = OBJECT_HANDLE_NONE;
    ASSERT_TRUE(make_patrol());
    goal_scenes::squad_scene_definitions_load();
    goal_scenes::squad_scene_members_install();
    squad_ = goal_scenes::squad_scene_create(w_, zone_, origin_, ORDERS_KIND_PATROL, {soldier_}, patrol_, &orders_);
    ASSERT_NE(squad_, nullptr);
    squad_->vehicle = v_->handle;
    soldier_->ai_info->duty.patrol = patrol_->handle;
  }
  void TearDown() override {
    car_.destroy(w_);
    squad_object_hooks_reset();
    for (int32_t id : orders_) orders_free_by_id(id);
    ai_vehicle_status_clear();
    turret_bed::TearDown();
  }
  bool make_patrol() {
    prop_block block;
    if (prop_block_make_transform(origin_ + vector3{0.0f, 0.0f, 30.0f}, &block, matrix33{}, nullptr))
      node_ = navpoint_from_object(object_create(w_, object_type_id("navpoint"), &block, zone_, OBJECT_HANDLE_NONE));
    prop_block_free(&block);
    if (!node_) return false;
    node_->navpoint_type = NAVPOINT_PATROL;
    prop_block patrol_block;
    const float xyz[3] = {origin_.x, origin_.y, origin_.z};
    prop_block_set_value(&patrol_block, pk_just_pos.hash, xyz, sizeof xyz);
    const uint32_t start = node_->handle;
    prop_block_set_value(&patrol_block, pk_patrol_start.hash, &start, sizeof start);
    patrol_ = patrol_from_object(
        object_create(w_, object_type_id("object_patrol"), &patrol_block, zone_, OBJECT_HANDLE_NONE));
    prop_block_free(&patrol_block);
    return patrol_ != nullptr;
  }
  int enter() { return row("patrol_in_vehicle_action")->enter(soldier_, nullptr); }

  vehicle_scene::turret_car car_;
  vehicle* v_ = nullptr;
  turret* t_ = nullptr;
  navpoint* node_ = nullptr;
  object_patrol* patrol_ = nullptr;
  object_squad* squad_ = nullptr;
  std::vector<int32_t> orders_;
};

TEST_F(patrol_vehicle_test, the_driver_mounts_the_free_turret_of_its_seat_as_the_patrol_starts) {
  ASSERT_EQ(soldier_->status.turret, OBJECT_HANDLE_NONE);
  ASSERT_EQ(enter(), AI_STATUS_DONE);
  EXPECT_EQ(soldier_->status.turret, t_->handle);
  EXPECT_EQ(squad_->patrol_route, patrol_->handle) << "and the squad's cursor is on the patrol";
}

TEST_F(patrol_vehicle_test, a_driver_told_to_leave_turrets_alone_drives_without_one) {
  npc_vehicle_flag_set(soldier_, VCF_NO_AUTO_TURRET, true);
  ASSERT_EQ(enter(), AI_STATUS_DONE);
  EXPECT_EQ(soldier_->status.turret, OBJECT_HANDLE_NONE);
}

TEST_F(patrol_vehicle_test, the_next_nodes_speed_becomes_the_cars_cap) {
  const struct {
    float node_speed;  // 10 is a navpoint's own when its data names none
    float cap;
  } cases[] = {{10.0f, 10.0f}, {25.0f, 25.0f}};
  for (const auto& c : cases) {
    node_->speed_limit = c.node_speed;
    squad_->patrol_route = OBJECT_HANDLE_NONE;  // a fresh cursor each time
    ASSERT_EQ(enter(), AI_STATUS_DONE);
    EXPECT_TRUE(v_->ai_drive.drive_flags & AI_DRIVE_CAP_ON) << c.node_speed;
    EXPECT_FLOAT_EQ(v_->ai_drive.speed_cap, c.cap);
    EXPECT_FLOAT_EQ(soldier_->ai_info->duty.speed, c.cap) << "the plan's drive speed";
  }
}

}  // namespace
}  // namespace patrol_vehicle_cases
