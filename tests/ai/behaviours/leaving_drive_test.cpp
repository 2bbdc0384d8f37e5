// The set-up of a drive that leaves: the driver takes the free turret of its seat unless it leaves
// turrets alone, the vehicle's AI driving goes on, and the speed cap follows the driver's kind, the
// vehicle's hurry and the plan's drive speed. The drive despawns run it as they start.
#include <gtest/gtest.h>

#include "ai/behaviours/vehicle_despawn.h"
#include "ai/driving/drive_record.h"
#include "ai/npc_ai_info.h"
#include "ai/planner/planner.h"
#include "ai/vehicle_actions/vehicle_catalogue.h"
#include "characters/vehicle_services.h"
#include "tests/ai/civilian/bare_vehicle.h"
#include "tests/ai/combat/turret_fixture.h"
#include "vehicles/vehicle.h"
#include "vehicles/vehicle_occupants.h"

namespace leaving_drive_cases {
namespace {

class leaving_drive_test : public behaviour_bed::turret_bed {
 protected:
  void SetUp() override {
    turret_bed::SetUp();
    // The bare car keeps no seats of its own: the seat index is the occupant's seat key.
    saved_ = character_vehicle_services_get();
    character_vehicle_services& seats = character_vehicle_services_get();
    seats.vehicle_get_seat_index = [](const object* vehicle, const human* h) {
      return h->vehicle_handle == vehicle->handle ? h->vehicle_seat_key : -1;
    };
    seats.vehicle_get_driver = [](const object* o) -> human* {
      const vehicle* v = vehicle_from_object(const_cast<object*>(o));
      return v ? human_from_handle(v->driver_handle) : nullptr;
    };
  }
  void TearDown() override {
    character_vehicle_services_get() = saved_;
    turret_bed::TearDown();
  }
  // A bare car beside the soldier, with a turret at `turret_seat` (-1: none) and the soldier seated
  // at `seat`.
  vehicle* car(int turret_seat, int seat) {
    vehicle* v = bare_vehicle_testing::bare_car_create(w_, zone_, origin_ + vector3{10.0f, 0.0f, 0.0f});
    if (!v) return nullptr;
    if (turret_seat >= 0) {
      turret_ = gun({10.0f, 0.0f, 0.0f}, false);
      if (!turret_) return nullptr;
      mount_.seat = turret_seat;
      v->attachments[0].mount = &mount_;
      v->attachments[0].turret = turret_->handle;
      v->attachment_count = 1;
    }
    bare_vehicle_testing::bare_car_seat(v, soldier_, seat);
    soldier_->vehicle_seat_key = seat;
    return v;
  }
  void leave(vehicle* v) {
    if (turret_) human_dismount_turret(soldier_);
    soldier_->vehicle_handle = OBJECT_HANDLE_NONE;
    soldier_->movement_state = 0;
    for (vehicle_occupant& o : v->interaction.occupants) o = vehicle_occupant{};
    v->interaction.occupant_count = 0;
    v->driver_handle = OBJECT_HANDLE_NONE;
    object_destroy(v, w_, false);
  }
  character_vehicle_services saved_;
  vehicle_mount_info mount_;
  turret* turret_ = nullptr;
};

TEST_F(leaving_drive_test, the_driver_takes_its_seats_free_turret_and_the_driving_goes_on) {
  enum keeper { NOBODY, ANOTHER_GUNNER };
  struct cases {
    const char* name;
    int turret_seat;  // -1: the car has none
    int seat;
    bool leaves_turrets_alone;
    keeper gunner;
    bool takes;
  };
  const cases rows[] = {
      {"the driver's seat has a free turret", 0, 0, false, NOBODY, true},
      {"a driver that leaves turrets alone", 0, 0, true, NOBODY, false},
      {"no turret on the car", -1, 0, false, NOBODY, false},
      {"the turret is another seat's", 1, 0, false, NOBODY, false},
      {"a passenger at the turret's seat is no driver", 1, 1, false, NOBODY, false},
      {"somebody else works the turret", 0, 0, false, ANOTHER_GUNNER, false},
  };
  for (const cases& c : rows) {
    turret_ = nullptr;
    vehicle* v = car(c.turret_seat, c.seat);
    ASSERT_NE(v, nullptr) << c.name;
    npc_vehicle_flag_set(soldier_, VCF_NO_AUTO_TURRET, c.leaves_turrets_alone);
    if (c.gunner == ANOTHER_GUNNER) {
      ASSERT_TRUE(human_mount_turret(target_, turret_, false, true)) << c.name;
    }
    ASSERT_EQ(v->ai_drive.mode, AI_DRIVE_MODE_OFF) << c.name;
    leaving_drive_setup(soldier_, v);
    EXPECT_EQ(turret_ && turret_->operator_handle == soldier_->handle, c.takes) << c.name;
    if (c.gunner == ANOTHER_GUNNER) {
      EXPECT_EQ(turret_->operator_handle, target_->handle) << c.name << ": it keeps its gunner";
      human_dismount_turret(target_);
    }
    EXPECT_EQ(v->ai_drive.mode, AI_DRIVE_MODE_ON) << c.name;
    npc_vehicle_flag_set(soldier_, VCF_NO_AUTO_TURRET, false);
    leave(v);
  }
}

TEST_F(leaving_drive_test, the_speed_cap_follows_the_drivers_kind_the_hurry_and_the_plans_speed) {
  struct cases {
    const char* name;
    bool scripted;  // an ambient driver, driven by the population's scripts
    bool hurry;
    float plan_speed;
    float cap;  // 0: no cap
    bool locks_plan;
  };
  const cases rows[] = {
      {"a scripted driver with a drive speed", true, true, 14.0f, 14.0f, false},
      {"a scripted driver without one", true, false, -1.0f, 9.0f, false},
      {"a hurried vehicle", false, true, 14.0f, 22.5f, true},
      {"the plan's drive speed", false, false, 14.0f, 14.0f, false},
      {"no drive speed: no cap", false, false, -1.0f, 0.0f, false},
  };
  for (const cases& c : rows) {
    vehicle* v = car(-1, 0);
    ASSERT_NE(v, nullptr) << c.name;
    ASSERT_TRUE(adopt(soldier_, {action_named("drive_despawn_action")})) << c.name;
    if (c.scripted) soldier_->ai_info->pedestrian.flags |= AI_PED_AMBIENT;
    if (c.hurry) v->ai_drive.drive_flags |= AI_DRIVE_HURRY;
    vehicle_ai_set_max_speed(v, 3.0f);  // a cap left from before
    vehicle_task_speed_cap(soldier_->ai_info) = c.plan_speed;
    bool lock = !c.locks_plan;
    EXPECT_FLOAT_EQ(leaving_drive_speed(v, c.plan_speed, &lock), c.cap > 0.0f ? c.cap : c.plan_speed) << c.name;
    EXPECT_EQ(lock, c.locks_plan) << c.name;
    leaving_drive_setup(soldier_, v);
    EXPECT_EQ((v->ai_drive.drive_flags & AI_DRIVE_CAP_ON) != 0, c.cap > 0.0f) << c.name;
    EXPECT_FLOAT_EQ(v->ai_drive.speed_cap, c.cap) << c.name;
    EXPECT_EQ((soldier_->ai_info->planner.flags & AI_PLANNER_LOCKED) != 0, c.locks_plan) << c.name;
    soldier_->ai_info->pedestrian.flags &= static_cast<uint16_t>(~AI_PED_AMBIENT);
    leave(v);
  }
}

// Both drive despawns set up as they start, and fail without a seat at the wheel.
TEST_F(leaving_drive_test, the_drive_despawns_switch_the_driving_on_as_they_start) {
  drive_despawn_action off_road;
  drive_despawn_road_action road;
  for (ai_action* action : {static_cast<ai_action*>(&off_road), static_cast<ai_action*>(&road)}) {
    vehicle* v = car(0, 0);
    ASSERT_NE(v, nullptr);
    vehicle_ai_set_max_speed(v, 3.0f);
    action->enter(soldier_, nullptr);  // the road form finds no road here and fails after its set-up
    EXPECT_EQ(v->ai_drive.mode, AI_DRIVE_MODE_ON) << action->display_name;
    EXPECT_EQ(turret_->operator_handle, soldier_->handle) << action->display_name;
    EXPECT_EQ(v->ai_drive.drive_flags & AI_DRIVE_CAP_ON, 0) << action->display_name << ": no drive speed, no cap";
    leave(v);
    vehicle* other = car(0, 1);
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(action->enter(soldier_, nullptr), AI_STATUS_FAILED) << action->display_name << ": a passenger";
    EXPECT_EQ(other->ai_drive.mode, AI_DRIVE_MODE_OFF) << action->display_name;
    leave(other);
  }
}

}  // namespace
}  // namespace leaving_drive_cases
