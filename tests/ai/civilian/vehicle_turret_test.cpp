// A gunner at a vehicle's turret: the idle aim 20 m ahead of the vehicle, the spray within 2000 ms
// of a hit, the refusals of a tipped vehicle and a disabled gunner, mounting the seat's turret, and
// the vehicle goals that man a turret or chase from a manned one.
#include <gtest/gtest.h>

#include "ai/civilian/vehicle_driving.h"
#include "ai/civilian/vehicle_use.h"
#include "ai/goals/vehicle_goals.h"
#include "ai/planner/goal_table.h"
#include "ai/planner/world_state.h"
#include "characters/teams.h"
#include "characters/vehicle_services.h"
#include "tests/ai/civilian/bare_vehicle.h"
#include "tests/ai/combat/turret_fixture.h"
#include "vehicles/interaction/interaction_state.h"
#include "vehicles/interaction/vehicle_interaction.h"
#include "vehicles/tables/vehicle_info_record.h"
#include "vehicles/tables/vehicle_interactions.h"
#include "vehicles/vehicle.h"
#include "vehicles/vehicle_occupants.h"
#include "world/prop_block.h"

namespace vehicle_turret_cases {
namespace {

using bare_vehicle_testing::bare_car_class;

class vehicle_turret_test : public behaviour_bed::turret_bed {
 protected:
  // A bare car 10 m beside the soldier facing +x, with the turret attached at seat 1.
  vehicle* car_with(turret* t) {
    EXPECT_NE(bare_car_class(), 0u);
    prop_block block;
    const vector3 p = origin_ + vector3{10.0f, 0.0f, 0.0f};
    const float xyz[3] = {p.x, p.y, p.z};
    prop_block_set_value(&block, pk_just_pos.hash, xyz, sizeof xyz);
    vehicle* v = vehicle_from_object(object_create(w_, bare_car_class(), &block, zone_, OBJECT_HANDLE_NONE));
    EXPECT_NE(v, nullptr) << thread_scratch_text();
    if (!v) return nullptr;
    v->orientation.forward = {1.0f, 0.0f, 0.0f};
    v->orientation.right = {0.0f, 0.0f, -1.0f};
    mount_.seat = 1;
    v->attachments[0].mount = &mount_;
    v->attachments[0].turret = t->handle;
    v->attachment_count = 1;
    return v;
  }
  vehicle_mount_info mount_;
};

TEST_F(vehicle_turret_test, without_target_or_point_the_turret_aims_20_m_ahead_and_a_hit_gunner_sprays) {
  turret* t = gun({10.0f, 0.0f, 0.0f}, false);
  ASSERT_NE(t, nullptr);
  vehicle* v = car_with(t);
  ASSERT_NE(v, nullptr);
  soldier_->status.target = OBJECT_HANDLE_NONE;
  EXPECT_EQ(npc_vehicle_turret_update(soldier_, t, v, false, nullptr, false, {}), 2);
  const vector3 ahead = v->position + v->orientation.forward * 20.0f;
  EXPECT_NEAR(vector3_distance(t->aim_point, ahead), 0.0f, 0.01f);
  // With a point to use, the point.
  const vector3 point = origin_ + vector3{0.0f, 1.0f, 15.0f};
  EXPECT_EQ(npc_vehicle_turret_update(soldier_, t, v, true, nullptr, false, point), 2);
  EXPECT_NEAR(vector3_distance(t->aim_point, point), 0.0f, 0.01f);
  // Within 2000 ms of a hit the gunner sprays: 0.5 to 5 m off the point, and answers 2.
  timestamp_set(soldier_->ai_info->combat.recently_hit, 2000);
  for (int i = 0; i < 20; ++i) {
    EXPECT_EQ(npc_vehicle_turret_update(soldier_, t, v, true, nullptr, false, point), 2);
    const float off = vector3_distance(t->aim_point, point);
    EXPECT_GE(off, 0.49f);
    EXPECT_LT(off, 5.01f);
  }
  // A vehicle on its side, or no vehicle: the turret does not work.
  v->orientation.up = {0.0f, 0.1f, 1.0f};
  EXPECT_EQ(npc_vehicle_turret_update(soldier_, t, v, false, nullptr, false, {}), 0);
  EXPECT_EQ(npc_vehicle_turret_update(soldier_, t, nullptr, false, nullptr, false, {}), 0);
  // A gunner barred from turrets, or one not riding in the vehicle, neither operates nor mounts.
  soldier_->npc_flags[2] |= NPC_F2_TURRET_USE_DISABLED;
  EXPECT_FALSE(npc_operate_vehicle_turret(soldier_, v, false, nullptr, false, {}));
  soldier_->npc_flags[2] &= ~NPC_F2_TURRET_USE_DISABLED;
  EXPECT_FALSE(npc_operate_vehicle_turret(soldier_, v, false, nullptr, false, {})) << "not its operator";
  EXPECT_FALSE(npc_mount_vehicle_turret(nullptr, v, soldier_)) << "not in the vehicle";
  object_destroy(v, w_, false);
}

// A gunner the vehicle's own occupant table seats at the turret's seat works that turret, whatever
// the characters' stand-in seat kinds say; out of that seat it works none.
TEST_F(vehicle_turret_test, a_gunner_seated_by_the_vehicle_works_the_turret_of_its_seat) {
  turret* t = gun({10.0f, 0.0f, 0.0f}, false);
  ASSERT_NE(t, nullptr);
  vehicle* v = car_with(t);
  ASSERT_NE(v, nullptr);
  soldier_->status.target = OBJECT_HANDLE_NONE;
  t->operator_handle = soldier_->handle;
  bare_vehicle_testing::bare_car_seat(v, soldier_, 1);
  soldier_->vehicle_seat_key = 1;
  vehicle_occupant& o = v->interaction.occupants[0];
  EXPECT_TRUE(npc_operate_vehicle_turret(soldier_, v, false, nullptr, false, {}));
  EXPECT_NEAR(vector3_distance(t->aim_point, v->position + v->orientation.forward * 20.0f), 0.0f, 0.01f)
      << "it aims the idle 20 m ahead";
  o.seat = o.claimed_seat = 2;
  EXPECT_FALSE(npc_operate_vehicle_turret(soldier_, v, false, nullptr, false, {})) << "another seat has no turret";
  t->operator_handle = OBJECT_HANDLE_NONE;
  soldier_->vehicle_handle = OBJECT_HANDLE_NONE;
  soldier_->movement_state = 0;
  o = vehicle_occupant{};
  v->interaction.occupant_count = 0;
  object_destroy(v, w_, false);
}

// While the turret's reuse time runs (after an explosive went off near it) its seat is usable only
// by the gunner already in it.
TEST_F(vehicle_turret_test, a_turret_seat_whose_reuse_time_runs_is_usable_only_by_its_gunner) {
  turret* t = gun({10.0f, 0.0f, 0.0f}, false);
  ASSERT_NE(t, nullptr);
  vehicle* v = car_with(t);
  ASSERT_NE(v, nullptr);
  int seat = -1;
  EXPECT_EQ(vehicle_find_usable_turret_seat(v, soldier_, false, &seat), t);
  EXPECT_EQ(seat, 1);
  timestamp_set(t->npc_avoid_timer, 5000);
  EXPECT_EQ(vehicle_find_usable_turret_seat(v, soldier_, false, &seat), nullptr) << "outside the vehicle";
  EXPECT_EQ(seat, -1);
  // The soldier seated at the turret's seat, a gunner's seat
  // (the bare car keeps no seats of its own).
  character_vehicle_services& seats = character_vehicle_services_get();
  const character_vehicle_services saved = seats;
  seats.vehicle_seat_kind = [](const object*, int) { return 2; };
  seats.vehicle_get_seat_index = [](const object* vehicle, const human* h) {
    return h->vehicle_handle == vehicle->handle ? h->vehicle_seat_key : -1;
  };
  vehicle_occupant& o = v->interaction.occupants[0];
  o.human = soldier_->handle;
  o.role = OCCUPANT_SEATED;
  o.seat = o.claimed_seat = 1;
  v->interaction.occupant_count = 1;
  soldier_->vehicle_handle = v->handle;
  soldier_->vehicle_seat_key = 1;
  soldier_->movement_state = HUMAN_ACTION_STATE_DRIVING;
  EXPECT_EQ(vehicle_find_usable_turret_seat(v, soldier_, false, &seat), t) << "its gunner";
  EXPECT_EQ(seat, 1);
  seats = saved;
  soldier_->vehicle_handle = OBJECT_HANDLE_NONE;
  o = vehicle_occupant{};
  v->interaction.occupant_count = 0;
  object_destroy(v, w_, false);
}

// The vehicle goals over a car whose turret sits at seat 1: "man turret in vehicle" takes the car
// the rule book chooses (known, within 20 m, a driver needed while nothing is feared), and the
// chase from the car counts a ready turret only once somebody mans it.
TEST_F(vehicle_turret_test, the_vehicle_goals_man_a_usable_turret_and_chase_from_a_manned_one) {
  turret* t = gun({10.0f, 0.0f, 0.0f}, false);
  ASSERT_NE(t, nullptr);
  vehicle* v = car_with(t);
  ASSERT_NE(v, nullptr);
  vehicle_interaction_info seats;
  seats.seat_count = 4;
  vehicle_info row;
  row.vehicle_interaction = &seats;
  row.default_team = -1;
  row.abandon_hitpoints = -1;
  v->info = &row;
  v->hit_points = 1000;
  v->interaction.owner = v;
  ASSERT_TRUE(ai_goal_table_build()) << thread_scratch_text();
  ASSERT_TRUE(ai_vehicle_goals_install());
  character_vehicle_services& services = character_vehicle_services_get();
  const character_vehicle_services saved = services;
  services.vehicle_get_driver = vehicle_answer_driver;
  services.vehicle_get_occupant = vehicle_answer_occupant;
  const auto rate = [](npc* n, const char* goal, const ai_world_state& state) {
    return ai_goals().goals[ai_goal_row_find(goal)]->evaluate(n, state);
  };
  const ai_world_state none;
  soldier_->team = TEAM_VIZ;
  EXPECT_EQ(rate(soldier_, "man_turret_in_vehicle_goal", none), -1) << "a car it does not know of";
  ai_awareness_add_object(&soldier_->ai_info->awareness, v, AI_AW_VEHICLE, 1.0f, 0);
  EXPECT_EQ(npc_choose_turret_vehicle(soldier_), nullptr) << "nothing feared and no driver";
  EXPECT_EQ(rate(soldier_, "man_turret_in_vehicle_goal", none), -1);

  npc* driver = thinker({10.0f, 0.0f, 2.0f}, "ally");
  ASSERT_NE(driver, nullptr);
  driver->team = TEAM_VIZ;
  bare_vehicle_testing::bare_car_seat(v, driver, 0);
  v->seat_occupants[0] = driver->handle;
  EXPECT_EQ(npc_choose_turret_vehicle(soldier_), v);
  EXPECT_EQ(rate(soldier_, "man_turret_in_vehicle_goal", none), AI_PRI_MAN_TURRET_DRIVEN);
  ai_goal_context c = ai_goal_context_init(ai_goals().goals[ai_goal_row_find("man_turret_in_vehicle_goal")]);
  ASSERT_TRUE(ai_goals().goals[ai_goal_row_find("man_turret_in_vehicle_goal")]->before_planning(c, soldier_));
  EXPECT_EQ(c.vehicle, v);
  EXPECT_EQ(c.second_object, driver);

  // The driver's seat empty again, the soldier knowing where its enemy is.
  v->interaction.occupants[0] = vehicle_occupant{};
  v->interaction.occupant_count = 0;
  v->driver_handle = v->seat_occupants[0] = OBJECT_HANDLE_NONE;
  driver->vehicle_handle = OBJECT_HANDLE_NONE;
  driver->movement_state = 0;
  ai_awareness_add_object(&soldier_->ai_info->awareness, target_, AI_AW_ENEMY_LOCATION, 1.0f, 0);
  EXPECT_EQ(rate(soldier_, "man_turret_in_vehicle_goal", none), AI_PRI_MAN_TURRET_ENEMY);
  timestamp_set(t->npc_avoid_timer, 5000);
  EXPECT_EQ(rate(soldier_, "man_turret_in_vehicle_goal", none), -1) << "its reuse time runs";
  t->npc_avoid_timer = timestamp{};

  // Chasing from the car the target 20 m off: near, only a manned turret makes it worth it.
  ai_world_state acquired;
  ai_world_state_set(acquired, WS_TARGET_ACQUIRED);
  bare_vehicle_testing::bare_car_seat(v, driver, 0);
  v->seat_occupants[0] = driver->handle;
  driver->status.target = target_->handle;
  ai_awareness_add_object(&driver->ai_info->awareness, target_, AI_AW_ENEMY_LOCATION, 1.0f, 0);
  EXPECT_EQ(rate(driver, "chase_target_goal", acquired), AI_PRI_CHASE_NEAR) << "the turret is not manned";
  bare_vehicle_testing::bare_car_seat(v, soldier_, 1);
  v->seat_occupants[1] = soldier_->handle;
  soldier_->vehicle_seat_key = 1;
  EXPECT_TRUE(vehicle_has_manned_turret(v));
  EXPECT_EQ(rate(driver, "chase_target_goal", acquired), AI_PRI_CHASE);

  services = saved;
  for (human* h : {static_cast<human*>(driver), static_cast<human*>(soldier_)}) {
    h->vehicle_handle = OBJECT_HANDLE_NONE;
    h->movement_state = 0;
  }
  for (vehicle_occupant& o : v->interaction.occupants) o = vehicle_occupant{};
  v->interaction.occupant_count = 0;
  ai_goal_hooks_clear();
  ai_goal_table_release();
  object_destroy(v, w_, false);
}

}  // namespace
}  // namespace vehicle_turret_cases
