// A gunner at a vehicle's turret: the idle aim 20 m ahead of the vehicle, the spray within 2000 ms
// of a hit, the refusals of a tipped vehicle and a disabled gunner, and mounting the seat's turret.
#include <gtest/gtest.h>

#include "ai/civilian/vehicle_driving.h"
#include "ai/civilian/vehicle_use.h"
#include "characters/vehicle_services.h"
#include "tests/ai/civilian/bare_vehicle.h"
#include "tests/ai/combat/turret_fixture.h"
#include "vehicles/interaction/interaction_state.h"
#include "vehicles/tables/vehicle_info_record.h"
#include "vehicles/vehicle.h"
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

}  // namespace
}  // namespace vehicle_turret_cases
