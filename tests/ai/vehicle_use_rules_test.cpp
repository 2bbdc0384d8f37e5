// The vehicle-use rules over stand-in vehicles (who may use or join a vehicle, free seats,
// passengers that want out, the turret to man) and the duty services (the patrol's heading, the
// squad mate threatening a civilian, the ambient army event, the satellite camera, idle time).
#include "ai/vehicle_use_rules.h"

#include <gtest/gtest.h>

#include "ai/civilian/amb_viz_events.h"
#include "ai/civilian/threaten_actions.h"
#include "ai/duty_services.h"
#include "ai/goal_rules.h"
#include "camera/camera_satellite.h"
#include "tests/ai/goal_scene_fixture.h"

namespace vehicle_use_rules_cases {
namespace {

using goal_scene::advance_ms;
using goal_scene::goal_scene_test;
using goal_scene::scene_vehicle;

class vehicle_use_rules_test : public goal_scene_test {};

TEST_F(vehicle_use_rules_test, who_may_use_a_vehicle) {
  npc* n = guy();
  scene_vehicle* v = vehicle({3, 0, 0});
  struct row {
    const char* name;
    uint32_t flags;
    int team;
    bool dead;
    int mode;
    bool usable;
  };
  const row rows[] = {
      {"a plain car, to drive", 0, -1, false, 0, true},
      {"a car of the NPC's own team", 0, 1, false, 1, true},
      {"a car of a hostile team", 0, 0, false, 1, false},
      {"a car of the civilians (unfriendly to the VIZ)", 0, 2, false, 1, false},
      {"a wreck", 0, -1, true, 1, false},
      {"disabled", AI_VEH_DISABLED, -1, false, 0, false},
      {"being removed", AI_VEH_REMOVING, -1, false, 0, false},
      {"not for NPCs", AI_VEH_NOT_FOR_NPCS, -1, false, 1, false},
      {"turrets not for NPCs, to ride", AI_VEH_TURRETS_NOT_FOR_NPCS, -1, false, 1, true},
      {"turrets not for NPCs, to man one", AI_VEH_TURRETS_NOT_FOR_NPCS, -1, false, 2, false},
  };
  for (const row& r : rows) {
    ai_vehicle_status_take(v->handle)->flags = r.flags;
    v->team = r.team;
    v->dead = r.dead;
    EXPECT_EQ(npc_can_use_vehicle(v, n, r.mode), r.usable) << r.name;
  }
  EXPECT_FALSE(npc_can_use_vehicle(static_cast<object*>(nullptr), n, 0));
  EXPECT_FALSE(npc_can_use_vehicle(guy({5, 0, 0}), n, 0)) << "a human is no vehicle";
}

TEST_F(vehicle_use_rules_test, free_seats) {
  npc* n = guy();
  scene_vehicle* v = vehicle({3, 0, 0});
  v->seat_count = 3;
  EXPECT_TRUE(vehicle_has_free_passenger_seat(v, n));
  npc* a = guy({1, 0, 0});
  npc* b = guy({2, 0, 0});
  seat(a, v, 1);
  seat(b, v, 2);
  EXPECT_FALSE(vehicle_seat_key_free(n, v, 1));
  EXPECT_TRUE(vehicle_seat_key_free(a, v, 1)) << "its own seat";
  EXPECT_TRUE(vehicle_seat_key_free(n, v, 0)) << "the driver's seat is empty";
  EXPECT_FALSE(vehicle_seat_key_free(n, v, 3)) << "no such seat";
  EXPECT_FALSE(vehicle_has_free_passenger_seat(v, n));
  EXPECT_TRUE(vehicle_has_free_passenger_seat(v, a));
}

TEST_F(vehicle_use_rules_test, passengers_that_want_out_and_occupants_that_wait) {
  scene_vehicle* v = vehicle({3, 0, 0});
  npc* d = guy();
  npc* p = guy({1, 0, 0});
  seat(d, v, 0);
  seat(p, v, 1);
  EXPECT_FALSE(vehicle_passengers_want_out(v));
  EXPECT_FALSE(vehicle_occupants_waiting(v));
  d->npc_flags[1] |= 1u << 26;
  EXPECT_FALSE(vehicle_passengers_want_out(v)) << "the driver's wish does not count";
  p->npc_flags[1] |= 1u << 26;
  EXPECT_TRUE(vehicle_passengers_want_out(v));
  p->npc_flags[1] = 0;
  p->human_flags[3] |= 1u << 2;
  EXPECT_TRUE(vehicle_occupants_waiting(v));
  d->movement_state = AI_ACTION_STATE_LEAVING;
  EXPECT_FALSE(vehicle_occupants_waiting(v)) << "someone is leaving";
  EXPECT_TRUE(vehicle_passengers_want_out(v));
  EXPECT_FALSE(vehicle_has_flagged_npc_driver(v)) << "the driver is leaving";
  d->movement_state = HUMAN_ACTION_STATE_DRIVING;
  EXPECT_TRUE(vehicle_has_flagged_npc_driver(v));
  timestamp_set(ai_vehicle_status_take(v->handle)->driver_timer, 1000);
  EXPECT_EQ(ai_vehicle_driver(v), nullptr) << "the driver field is not used while it gets out";
}

TEST_F(vehicle_use_rules_test, the_turret_to_man_and_the_tank_to_use) {
  npc* n = guy();
  scene_vehicle* v = vehicle({3, 0, 0});
  EXPECT_EQ(vehicle_turret_to_man(n), nullptr) << "no vehicle";
  n->vehicle_handle = v->handle;
  EXPECT_EQ(vehicle_turret_to_man(n), v);
  v->seats[3] = guy({4, 0, 0})->handle;
  EXPECT_EQ(vehicle_turret_to_man(n), nullptr) << "the gunner seat is taken";
  v->seats[3] = n->handle;
  EXPECT_EQ(vehicle_turret_to_man(n), v) << "its own seat";
  n->movement_state = HUMAN_ACTION_STATE_DRIVING;
  EXPECT_EQ(vehicle_turret_to_man(n), nullptr) << "not while riding";
  EXPECT_EQ(vehicle_tank_to_use(n), nullptr);
  v->vehicle_class = 3;
  EXPECT_EQ(vehicle_tank_to_use(n), v);
  v->vehicle_class = 4;
  EXPECT_TRUE(ai_vehicle_is_tank(v)) << "an artillery tank";
}

TEST_F(vehicle_use_rules_test, the_squad_mate_nearest_to_its_threatened_civilian) {
  npc* n = guy();
  npc* near_mate = guy({10, 0, 0});
  npc* far_mate = guy({-10, 0, 0});
  object_squad* s = squad(ORDERS_KIND_PATROL, {n, near_mate});
  ASSERT_NE(s, nullptr);
  squad_add_member(s, far_mate->handle);
  far_mate->ai_info->squad = s->handle;
  npc* civilian_a = guy({0, 0, 30}, 2);
  npc* civilian_b = guy({0, 0, 8}, 2);
  near_mate->status.target = civilian_a->handle;
  far_mate->status.target = civilian_b->handle;
  human* civilian = nullptr;
  EXPECT_EQ(threaten_watch_find_partner(n, &civilian), nullptr) << "nobody threatens";
  const ai_goal* threaten = ai_goals().goals[ai_goal_row_find("threaten_civilian_goal")];
  const ai_goal* oppress = ai_goals().goals[ai_goal_row_find("oppress_civilian_goal")];
  near_mate->ai_info->planner.current_goal = threaten;
  far_mate->ai_info->planner.current_goal = oppress;
  EXPECT_EQ(threaten_watch_find_partner(n, &civilian), far_mate) << "its civilian lies nearer";
  EXPECT_EQ(civilian, civilian_b);
  far_mate->hit_points = 0.0f;
  EXPECT_EQ(threaten_watch_find_partner(n, &civilian), near_mate) << "only living mates";
  EXPECT_EQ(civilian, civilian_a);
  npc* outsider = guy({30, 0, 0});
  EXPECT_EQ(threaten_watch_find_partner(outsider, &civilian), nullptr) << "no squad";
}

TEST_F(vehicle_use_rules_test, the_ambient_event_the_satellite_camera_and_idle_time) {
  npc* n = guy();
  squad(ORDERS_KIND_DEFAULT, {n});
  EXPECT_FALSE(amb_viz_member(n));
  amb_viz_event_get().squad_b = n->ai_info->squad;
  EXPECT_FALSE(amb_viz_member(n)) << "no event runs without its first squad";
  amb_viz_event_get().squad_a = 0x7777;
  EXPECT_TRUE(amb_viz_member(n));
  EXPECT_TRUE(amb_viz_civ_member(n));
  amb_viz_clear();
  EXPECT_FALSE(amb_viz_member(n));

  EXPECT_EQ(bodyguard_wait_state(n), 0);
  satellite_camera_get().active = true;
  EXPECT_TRUE(ai_camera_satellite_mode());
  satellite_camera_get().active = false;
  EXPECT_FALSE(ai_camera_satellite_mode());

  EXPECT_EQ(npc_idle_time(n), 0);
  timestamp_set(n->ai_info->duty.idle_since, 0);
  advance_ms(1234);
  EXPECT_EQ(npc_idle_time(n), 1234);
  EXPECT_EQ(npc_idle_time(nullptr), 0);
}

TEST_F(vehicle_use_rules_test, the_vehicle_status_table_refuses_when_full) {
  for (int i = 0; i < AI_VEHICLE_STATUS_MAX; ++i) ASSERT_NE(ai_vehicle_status_take(0x5000 + i), nullptr) << i;
  EXPECT_EQ(ai_vehicle_status_take(0x6000), nullptr);
  EXPECT_EQ(ai_vehicle_status_take(0x5003), ai_vehicle_status_find(0x5003)) << "an entry is found again";
  EXPECT_EQ(ai_vehicle_status_take(OBJECT_HANDLE_NONE), nullptr);
  for (int i = 0; i < AI_CONVOY_STATUS_MAX; ++i) ASSERT_NE(ai_convoy_status_take(0x5000 + i), nullptr) << i;
  EXPECT_EQ(ai_convoy_status_take(0x6000), nullptr);
}

}  // namespace
}  // namespace vehicle_use_rules_cases
