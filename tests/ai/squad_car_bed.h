#pragma once
// A bed for the AI's squad and vehicle tests: the awareness test's world with bare four-seat cars of
// one row, squads of the scenes' two-member definition with orders, and seating at once.

#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

#include "ai/perception/ai_tweaks.h"
#include "characters/npc.h"
#include "tests/ai/awareness_fixture.h"
#include "tests/ai/civilian/bare_vehicle.h"
#include "tests/ai/squad_scene.h"
#include "vehicles/tables/vehicle_info_record.h"
#include "vehicles/tables/vehicle_interactions.h"
#include "world/level_objects/orders.h"
#include "world/level_objects/squad.h"

namespace squad_car_testing {

class squad_car_test : public awareness_testing::awareness_test {
 protected:
  void SetUp() override {
    awareness_test::SetUp();
    ASSERT_NE(bare_vehicle_testing::bare_car_class(), 0u) << thread_scratch_text();
    ASSERT_TRUE(ai_startup_data_build()) << thread_scratch_text();
    goal_scenes::squad_scene_members_install();
    goal_scenes::squad_scene_definitions_load();
    seats_.seat_count = 4;
    info_.vehicle_interaction = &seats_;
    info_.default_team = 1;
    info_.max_hitpoints = 1000;
  }
  void TearDown() override {
    for (int32_t id : orders_) orders_free_by_id(id);
    awareness_test::TearDown();
  }
  vehicle* car(vector3 offset) { return bare_vehicle_testing::bare_car_create(w_, zone_, origin_ + offset, &info_); }
  static void seat(vehicle* v, human* h, int seat_key) { bare_vehicle_testing::bare_car_seat(v, h, seat_key); }
  object_squad* squad(std::initializer_list<npc*> members, int kind = ORDERS_KIND_PATROL, object* target = nullptr) {
    return goal_scenes::squad_scene_create(w_, zone_, origin_, kind, members, target, &orders_);
  }
  // A squad of a leader driving a car 4 m to its side and a follower 6 m behind it; the car.
  vehicle* leader_driving(npc** leader, npc** follower) {
    *leader = thinker();
    *follower = thinker({0.0f, 0.0f, -6.0f});
    EXPECT_NE(squad({*leader, *follower}), nullptr);
    vehicle* v = car({4.0f, 0.0f, 0.0f});
    if (v) seat(v, *leader, 0);
    return v;
  }
  vehicle_info info_;
  vehicle_interaction_info seats_{};
  std::vector<int32_t> orders_;
};

}  // namespace squad_car_testing
