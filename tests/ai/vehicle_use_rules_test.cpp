// What the goals read of a vehicle's riders over bare cars (passengers that want out, occupants
// that wait, the flagged driver) and the duty services (the patrol's heading, the
// squad mate threatening a civilian, the ambient army event, the satellite camera, idle time).
#include "ai/vehicle_use_rules.h"

#include <gtest/gtest.h>

#include "ai/civilian/amb_viz_events.h"
#include "ai/civilian/threaten_actions.h"
#include "ai/goals/duty_services.h"
#include "ai/goals/goal_rules.h"
#include "ai/npc_ai_info.h"
#include "camera/camera_satellite.h"
#include "tests/ai/goal_scene_fixture.h"

namespace vehicle_use_rules_cases {
namespace {

using goal_scene::advance_ms;
using goal_scene::goal_scene_test;

class vehicle_use_rules_test : public goal_scene_test {};

TEST_F(vehicle_use_rules_test, passengers_that_want_out_and_occupants_that_wait) {
  ::vehicle* v = vehicle({3, 0, 0});
  npc* d = guy();
  npc* p = guy({1, 0, 0});
  seat(d, v, 0);
  seat(p, v, 1);
  EXPECT_FALSE(vehicle_passengers_want_out(v));
  EXPECT_FALSE(vehicle_occupants_waiting(v));
  // Bit 26 of this word is the wish to get out. It is set on the driver first, so the false answer
  // shows that seat 0 is left out of the passenger check while its occupant is driving.
  d->npc_flags[1] |= 1u << 26;
  EXPECT_FALSE(vehicle_passengers_want_out(v)) << "the driver's wish does not count";
  p->npc_flags[1] |= 1u << 26;
  EXPECT_TRUE(vehicle_passengers_want_out(v));
  // The passenger's wish is cleared here while the driver's bit stays set. When the driver moves
  // to the leaving state below, the passenger check turns true although seat 1 no longer asks for
  // anything, and the same change of state ends the waiting.
  p->npc_flags[1] = 0;
  p->human_flags[3] |= 1u << 2;
  EXPECT_TRUE(vehicle_occupants_waiting(v));
  d->movement_state = AI_ACTION_STATE_LEAVING;
  EXPECT_FALSE(vehicle_occupants_waiting(v)) << "someone is leaving";
  EXPECT_TRUE(vehicle_passengers_want_out(v));
  EXPECT_FALSE(vehicle_has_flagged_npc_driver(v)) << "the driver is leaving";
  d->movement_state = HUMAN_ACTION_STATE_DRIVING;
  EXPECT_FALSE(vehicle_has_flagged_npc_driver(v)) << "a driver of nobody's traffic";
  // Driving alone is not enough to be a flagged driver: the pedestrian record must also carry the
  // ambient flag. The two checks before this one fail on one half of the condition each.
  d->ai_info->pedestrian.flags |= AI_PED_AMBIENT;
  EXPECT_TRUE(vehicle_has_flagged_npc_driver(v)) << "one of the traffic's drivers";
  // The status entry is keyed by the vehicle's handle. While its timer has time left, the driver
  // lookup answers null even though the character still sits in seat 0 in the driving state.
  timestamp_set(ai_vehicle_status_take(v->handle)->driver_timer, 1000);
  EXPECT_EQ(ai_vehicle_driver(v), nullptr) << "the driver field is not used while it gets out";
}

TEST_F(vehicle_use_rules_test, the_squad_mate_nearest_to_its_threatened_civilian) {
  npc* n = guy();
  npc* near_mate = guy({10, 0, 0});
  npc* far_mate = guy({-10, 0, 0});
  object_squad* s = squad(ORDERS_KIND_PATROL, {n, near_mate});
  ASSERT_NE(s, nullptr);
  // The helper built the squad from two members, so the third is joined by hand. The membership
  // has two sides, the squad's member list and the squad handle in the AI record, and both are
  // set.
  squad_add_member(s, far_mate->handle);
  far_mate->ai_info->squad = s->handle;
  // Both mates stand 10 m from n, so their own distance cannot decide. The civilians do:
  // far_mate's is 8 m from n and about 12.8 m from far_mate, near_mate's is 30 m and about 31.6 m
  // away.
  npc* civilian_a = guy({0, 0, 30}, 2);
  npc* civilian_b = guy({0, 0, 8}, 2);
  near_mate->status.target = civilian_a->handle;
  far_mate->status.target = civilian_b->handle;
  human* civilian = nullptr;
  EXPECT_EQ(threaten_watch_find_partner(n, &civilian), nullptr) << "nobody threatens";
  const ai_goal* threaten = ai_goals().goals[ai_goal_row_find("threaten_civilian_goal")];
  const ai_goal* oppress = ai_goals().goals[ai_goal_row_find("oppress_civilian_goal")];
  // Having a civilian as target did not count above; the planner's current goal must be a
  // threatening one. Each mate gets a different goal, which shows that both rows qualify.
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
  // The first squad's handle is a number that is not n's squad. n is a member through squad_b, and
  // squad_a merely has to be set for the event to count as running.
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
  // A delay of 0 stamps the present moment, so 1234 ms later the idle time reads 1234. Before the
  // stamp was set it read 0, not the time since the clock began.
  timestamp_set(n->ai_info->duty.idle_since, 0);
  advance_ms(1234);
  EXPECT_EQ(npc_idle_time(n), 1234);
  EXPECT_EQ(npc_idle_time(nullptr), 0);
}

TEST_F(vehicle_use_rules_test, the_vehicle_status_table_refuses_when_full) {
  for (int i = 0; i < AI_VEHICLE_STATUS_MAX; ++i) ASSERT_NE(ai_vehicle_status_take(0x5000 + i), nullptr) << i;
  // A full table refuses a new handle instead of pushing out an old entry, yet a handle it already
  // holds is still answered. Callers must therefore expect null for a vehicle that has no entry.
  EXPECT_EQ(ai_vehicle_status_take(0x6000), nullptr);
  EXPECT_EQ(ai_vehicle_status_take(0x5003), ai_vehicle_status_find(0x5003)) << "an entry is found again";
  EXPECT_EQ(ai_vehicle_status_take(OBJECT_HANDLE_NONE), nullptr);
  for (int i = 0; i < AI_CONVOY_STATUS_MAX; ++i) ASSERT_NE(ai_convoy_status_take(0x5000 + i), nullptr) << i;
  EXPECT_EQ(ai_convoy_status_take(0x6000), nullptr);
}

}  // namespace
}  // namespace vehicle_use_rules_cases
