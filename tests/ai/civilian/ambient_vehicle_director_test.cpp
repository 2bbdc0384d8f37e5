// The ambient vehicle director's scenes in a bed of pedestrians and plain automobiles: who is chosen,
// who is watched and released, what the alert level and the timers allow.
#include "ai/civilian/ambient_vehicle_director.h"

#include <gtest/gtest.h>

#include "ai/campaign/alert_level.h"
#include "ai/goals/goal_rules.h"
#include "ai/npc_ai_info.h"
#include "tests/ai/civilian/ambient_vehicle_bed.h"

namespace {

using ambient_vehicle_testing::advance_ms;

class ambient_vehicle_director_test : public ambient_vehicle_testing::ambient_vehicle_bed {
 protected:
  void TearDown() override {
    // The alert level outlives a single test, so it is put back to 0 before the bed goes down;
    // otherwise a raised level would hold back scenes in the next test.
    alert_level_set(0);
    ambient_vehicle_bed::TearDown();
  }
  // A traffic car at +x 0 with an ambient driver, and riders standing 1..count m beside it.
  vehicle* pick_up_scene(int riders, npc** driver, std::vector<npc*>* standing) {
    // Everything is placed at fixed offsets, so calling this twice in one test puts the second
    // scene on top of the first. Tests then tell them apart by the pointers they got back.
    vehicle* v = car({0, 0, 0}, true);
    *driver = pedestrian({0, 0, 0});
    // The driver pointer is already written here even when null is returned, but no riders have
    // been added yet.
    if (!v || !*driver) return nullptr;
    seat(v, *driver, 0);
    for (int i = 0; i < riders; ++i) standing->push_back(pedestrian({0, 0, 1.0f + static_cast<float>(i)}));
    return v;
  }
  // Returns a reference to the live state, so each call shows the result of the latest update and
  // nothing needs to be fetched again.
  const ambient_vehicle_director_state& d() { return ambient_vehicle_director(); }
};

// Eight seats less the driver leave 7 free, yet only 5 of the 9 riders are taken: those at 1 to 5
// m get the passenger role and those at 6 to 9 m keep none. The driver and 5 passengers make 6
// participants.
TEST_F(ambient_vehicle_director_test, a_pick_up_with_7_free_seats_and_9_riders_drops_the_4_farthest) {
  ASSERT_NE(local_player({0, 0, 20}), nullptr);
  npc* driver = nullptr;
  std::vector<npc*> riders;
  vehicle* v = pick_up_scene(9, &driver, &riders);
  ASSERT_NE(v, nullptr);
  ASSERT_TRUE(ambient_vehicle_event_try(AMBIENT_ROLE_PICK_UP_DRIVER));
  EXPECT_EQ(d().event_kind, AMBIENT_ROLE_PICK_UP_DRIVER);
  EXPECT_EQ(d().second_role, AMBIENT_ROLE_PICK_UP_PASSENGER);
  EXPECT_TRUE(d().second_required);
  EXPECT_EQ(d().participant_count, 6);
  EXPECT_EQ(role(driver), AMBIENT_ROLE_PICK_UP_DRIVER);
  for (int i = 0; i < 9; ++i)
    EXPECT_EQ(role(riders[i]), i < 5 ? AMBIENT_ROLE_PICK_UP_PASSENGER : AMBIENT_ROLE_NONE) << i;
  // The companions are the other participants, without the member itself: 6 - 1 = 5.
  EXPECT_EQ(ambient_vehicle_task_of(driver)->companion_count, 5);
  EXPECT_EQ(ambient_vehicle_task_of(driver)->vehicle, v->handle);
  // The last passenger leaving the scene ends it though the driver keeps its role.
  for (int i = 0; i < 5; ++i) ambient_vehicle_task_release(riders[i]);
  ambient_vehicle_director_update();
  // A kind of -1 means that no scene is running. The second role was marked as required, so a
  // driver alone cannot keep the scene going.
  EXPECT_EQ(d().event_kind, -1);
  EXPECT_EQ(role(driver), AMBIENT_ROLE_RELEASED);
}

TEST_F(ambient_vehicle_director_test, a_drop_off_car_of_8_gives_all_8_tasks_watched_and_released) {
  ASSERT_NE(local_player({0, 0, 20}), nullptr);
  vehicle* v = car({0, 0, 0}, true);
  ASSERT_NE(v, nullptr);
  npc* seated[8];
  for (int i = 0; i < 8; ++i) {
    seated[i] = pedestrian({0.1f * static_cast<float>(i), 0, 0});
    ASSERT_NE(seated[i], nullptr);
    seat(v, seated[i], i);
  }
  // This attempt has to come before the navpoint is made. The same call succeeds two steps later,
  // which shows that the navpoint was the one thing lacking.
  EXPECT_FALSE(ambient_vehicle_event_try(AMBIENT_ROLE_DROP_OFF_DRIVER));  // no navpoint near
  ASSERT_NE(pedestrian_navpoint({12, 0, 0}), OBJECT_HANDLE_NONE);
  ASSERT_TRUE(ambient_vehicle_event_try(AMBIENT_ROLE_DROP_OFF_DRIVER));
  EXPECT_EQ(d().participant_count, 8);
  EXPECT_EQ(role(seated[0]), AMBIENT_ROLE_DROP_OFF_DRIVER);
  for (int i = 1; i < 8; ++i) {
    EXPECT_EQ(role(seated[i]), AMBIENT_ROLE_DROP_OFF_PASSENGER) << i;
    // The passengers' target is the navpoint itself, 12 m along +x from the origin, not a point
    // beside the car.
    EXPECT_NEAR(ambient_vehicle_task_of(seated[i])->target_position.x, origin_.x + 12.0f, 1e-3f);
  }
  for (int i = 0; i < 8; ++i) EXPECT_EQ(ambient_vehicle_task_of(seated[i])->companion_count, 7) << i;
  // The eighth member's role timer runs out like everybody's: all 8 are released.
  advance_ms(AMBIENT_ROLE_TIMER_FIRST_MS + 1);
  ambient_vehicle_director_update();
  EXPECT_EQ(d().event_kind, -1);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(role(seated[i]), AMBIENT_ROLE_RELEASED) << i;
}

TEST_F(ambient_vehicle_director_test, alert_level_1_releases_every_participant_and_holds_new_scenes_until_0) {
  ASSERT_NE(local_player({0, 0, 20}), nullptr);
  npc* driver = nullptr;
  std::vector<npc*> riders;
  ASSERT_NE(pick_up_scene(2, &driver, &riders), nullptr);
  ASSERT_TRUE(ambient_vehicle_event_try(AMBIENT_ROLE_PICK_UP_DRIVER));
  // The level is raised while the scene is running, so the next update must both end the scene and
  // release the driver and riders rather than just refuse new ones.
  alert_level_set(1);
  ASSERT_EQ(alert_level_get(), 1);
  ambient_vehicle_director_update();
  EXPECT_EQ(d().event_kind, -1);
  EXPECT_EQ(role(driver), AMBIENT_ROLE_RELEASED);
  for (npc* r : riders) EXPECT_EQ(role(r), AMBIENT_ROLE_RELEASED);
  // A fresh scene is ready, but nothing starts while the level is up.
  npc* driver2 = nullptr;
  std::vector<npc*> riders2;
  ASSERT_NE(pick_up_scene(2, &driver2, &riders2), nullptr);
  // The waiting time between scenes is used up here, so the timer cannot be what holds the new
  // scene back during the 40 updates; only the alert level is left as the reason.
  advance_ms(AMBIENT_NEXT_EVENT_MS);
  for (int tick = 0; tick < 40; ++tick) ambient_vehicle_director_update();
  EXPECT_EQ(d().event_kind, -1);
  alert_level_set(0);
  // A start may take more than one update, so the loop allows up to 200 and stops at the first
  // scene. The clock stands still meanwhile, so the running scene cannot time out before it is
  // checked.
  for (int tick = 0; tick < 200 && d().event_kind == -1; ++tick) ambient_vehicle_director_update();
  EXPECT_EQ(d().event_kind, AMBIENT_ROLE_PICK_UP_DRIVER);
  // The released ones were never chosen again.
  EXPECT_EQ(role(driver), AMBIENT_ROLE_RELEASED);
  EXPECT_EQ(role(driver2), AMBIENT_ROLE_PICK_UP_DRIVER);
}

TEST_F(ambient_vehicle_director_test, the_first_scene_comes_4_s_after_level_start_at_the_earliest) {
  ASSERT_NE(local_player({0, 0, 20}), nullptr);
  npc* driver = nullptr;
  std::vector<npc*> riders;
  ASSERT_NE(pick_up_scene(1, &driver, &riders), nullptr);
  // The reset comes after the scene is built, so the wait counted below starts from here and not
  // from SetUp.
  ambient_vehicle_director_reset();
  int waited = 0;
  // The clock moves in 50 ms steps, so a 4 s wait takes at least 80 frames. The 10000 ms cap turns
  // a scene that never starts into a failed check instead of an endless loop.
  while (d().event_kind == -1 && waited < 10000) {
    advance_ms(50);
    waited += 50;
    ambient_vehicle_director_frame();
  }
  EXPECT_GE(waited, AMBIENT_NEXT_EVENT_MS);
  EXPECT_EQ(d().event_kind, AMBIENT_ROLE_PICK_UP_DRIVER);
}

TEST_F(ambient_vehicle_director_test, the_taker_faces_away_from_the_car_and_never_stands_on_it) {
  vehicle* v = car({0, 0, 0});
  ASSERT_NE(v, nullptr);
  npc* on_it = pedestrian({0, 0, 0});
  npc* facing = pedestrian({0, 0, -2});  // faces +z: toward the car
  ASSERT_NE(on_it, nullptr);
  ASSERT_NE(facing, nullptr);
  // Both candidates are within reach and still refused: one stands at the car's own position, the
  // other looks at the car from 2 m away.
  EXPECT_EQ(ambient_vehicle_find_taker(v), nullptr);
  npc* far_away = pedestrian({0, 0, 6});
  npc* near_away = pedestrian({0, 0, 3});
  // Pedestrians face +z, so at z = 3 and z = 6 both have their backs to the car. The nearer one
  // wins although it was created second.
  EXPECT_EQ(ambient_vehicle_find_taker(v), near_away);
  ambient_vehicle_task_release(near_away);
  EXPECT_EQ(ambient_vehicle_find_taker(v), far_away);
  // This one also faces away, so its distance of 10.5 m is the only thing that rules it out once
  // the other two are released.
  npc* beyond = pedestrian({0, 0, 10.5f});
  ambient_vehicle_task_release(far_away);
  EXPECT_EQ(ambient_vehicle_find_taker(v), nullptr);
  EXPECT_NE(beyond, nullptr);
}

TEST_F(ambient_vehicle_director_test, parking_uses_the_occupied_car_nearest_the_player_within_40_m) {
  const vector3 player_at = origin_ + vector3{0, 0, 0};
  // The nearest car is neither the first nor the last one created, so a search that simply took
  // the first match would fail.
  vehicle* cars[3] = {car({0, 0, 30}), car({0, 0, 20}), car({0, 0, 45})};
  for (int i = 0; i < 3; ++i) {
    ASSERT_NE(cars[i], nullptr);
    // The occupants stand at 30, 31 and 32 m, not at their cars. Measured by occupant, the first
    // car would win and the third would lie within 40 m, so the checks below show that the car's
    // own position counts.
    npc* n = pedestrian({0, 0, 30.0f + static_cast<float>(i)});
    ASSERT_NE(n, nullptr);
    seat(cars[i], n, 0);
  }
  EXPECT_EQ(ambient_vehicle_park_car(player_at), cars[1]);
  // Releasing the driver takes its car out of the choice, which lets the next nearest car come up.
  ambient_vehicle_task_release(npc_from_handle(cars[1]->seat_occupants[0]));
  EXPECT_EQ(ambient_vehicle_park_car(player_at), cars[0]);
  ambient_vehicle_task_release(npc_from_handle(cars[0]->seat_occupants[0]));
  EXPECT_EQ(ambient_vehicle_park_car(player_at), nullptr);  // the car at 45 m never
}

TEST_F(ambient_vehicle_director_test, a_released_pedestrian_may_despawn_30_s_later_unless_it_must_not) {
  npc* free_one = pedestrian({0, 0, 0});
  npc* kept = pedestrian({2, 0, 0});
  ASSERT_NE(free_one, nullptr);
  ASSERT_NE(kept, nullptr);
  ai_npc_flag_set(kept, AI_NF_DESPAWN_BLOCKED, true);
  ambient_vehicle_task_release(free_one);
  ambient_vehicle_task_release(kept);
  // The two advances add up to exactly the cool-down. The first pass falls one pass interval short
  // of it, and the second advance is long enough for the next pass to be due again.
  advance_ms(AMBIENT_RELEASE_COOLDOWN_MS - AMBIENT_COOLDOWN_PASS_MAX_MS);
  ambient_vehicle_cooldown_pass();  // due: runs, the cool-down still running
  EXPECT_FALSE(ai_npc_flag_get(free_one, AI_NF_IDLE_DESPAWN_ALLOWED));
  advance_ms(AMBIENT_COOLDOWN_PASS_MAX_MS);
  ambient_vehicle_cooldown_pass();
  EXPECT_TRUE(ai_npc_flag_get(free_one, AI_NF_IDLE_DESPAWN_ALLOWED));
  EXPECT_FALSE(ai_npc_flag_get(kept, AI_NF_IDLE_DESPAWN_ALLOWED));
  // Being allowed to despawn does not hand the pedestrian back for new scenes: it stays released.
  EXPECT_EQ(role(free_one), AMBIENT_ROLE_RELEASED);
}

TEST_F(ambient_vehicle_director_test, companions_keep_at_most_7_and_leave_out_the_member_itself) {
  ambient_vehicle_task t;
  // The handles are plain numbers with no objects behind them, because the list is copied without
  // looking them up. With 2 as the member itself, the stored list is 1, 3, 4, 5, 6, 7, 8, and 9 is
  // cut off by the limit of 7.
  const object_handle group[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  ambient_vehicle_task_set_companions(&t, 2, group, 9);
  ASSERT_EQ(t.companion_count, 7);
  EXPECT_EQ(t.companions[0], 1u);
  EXPECT_EQ(t.companions[1], 3u);
  EXPECT_EQ(t.companions[6], 8u);
  // The first start of a fresh task uses its own length; starting the same task again uses the
  // regular one.
  ambient_vehicle_task_start_timer(&t);
  EXPECT_EQ(timestamp_time_left(t.role_timer), AMBIENT_ROLE_TIMER_FIRST_MS);
  ambient_vehicle_task_start_timer(&t);
  EXPECT_EQ(timestamp_time_left(t.role_timer), AMBIENT_ROLE_TIMER_MS);
}

}  // namespace
