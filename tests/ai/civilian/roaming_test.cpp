// Roaming: the horn schedule, the shout at a blocking player, which pedestrians the horn startles,
// the leader a follower may take, the stroll along the pedestrian navpoints, and a car's reaction
// to a person blocking its way.
#include "ai/civilian/roaming.h"
#include "ai/population/navpoint_regions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ai/driving/avoid_rules.h"
#include "ai/driving/avoidance.h"
#include "ai/driving/drive_blocked.h"
#include "ai/driving/drive_record.h"
#include "ai/follow_groups.h"
#include "ai/npc_ai_info.h"
#include "ai/perception/ai_tweaks.h"
#include "ai/planner/planner.h"
#include "base/random.h"
#include "base/timestamp.h"
#include "characters/teams.h"
#include "services/audio_services.h"
#include "tests/ai/behaviour_bed.h"
#include "tests/ai/civilian/bare_vehicle.h"
#include "world/ambient_population.h"
#include "world/level_objects/navpoint.h"
#include "world/object_type_registry.h"
#include "world/world.h"

namespace roaming_cases {
namespace {

using awareness_testing::advance_ms;

class roaming_test : public behaviour_bed::armed_test {
 protected:
  void SetUp() override {
    armed_test::SetUp();
    random_seed(11);
    navpoint_regions_clear();
    ai_follow_groups_reset();
  }
  void TearDown() override {
    ai_follow_groups_reset();
    navpoint_regions_clear();
    armed_test::TearDown();
  }
};

TEST_F(roaming_test, a_failed_honk_roll_keeps_the_car_silent_for_3000_to_6000_ms) {
  ai_tweaks& t = ai_tweaks_get();
  t.horn_honk_prob = 0.0f;  // every roll fails
  for (int run = 0; run < 20; ++run) {
    timestamp timer;
    ASSERT_EQ(roam_horn_schedule(&timer, false), ROAM_HORN_STOP);
    ASSERT_TRUE(timestamp_valid(timer));
    const int32_t left = timestamp_time_left(timer);
    EXPECT_GE(left, t.horn_cooldown_period_min_ms);
    EXPECT_LE(left, t.horn_cooldown_period_max_ms);
    advance_ms(left - 1);
    EXPECT_EQ(roam_horn_schedule(&timer, false), ROAM_HORN_NOTHING);  // still cooling down
    advance_ms(2);
    // Elapsed with the horn silent: the timer is unset, and the next step rolls again.
    EXPECT_EQ(roam_horn_schedule(&timer, false), ROAM_HORN_NOTHING);
    EXPECT_FALSE(timestamp_valid(timer));
  }
}

TEST_F(roaming_test, a_successful_roll_honks_for_500_to_2000_ms_then_stops_and_cools_down) {
  ai_tweaks& t = ai_tweaks_get();
  t.horn_honk_prob = 1.0f;
  timestamp timer;
  ASSERT_EQ(roam_horn_schedule(&timer, false), ROAM_HORN_HONK);
  const int32_t honk = timestamp_time_left(timer);
  EXPECT_GE(honk, t.horn_honk_period_min_ms);
  EXPECT_LE(honk, t.horn_honk_period_max_ms);
  EXPECT_EQ(roam_horn_schedule(&timer, true), ROAM_HORN_NOTHING);
  advance_ms(honk + 1);
  ASSERT_EQ(roam_horn_schedule(&timer, true), ROAM_HORN_STOP);  // the horn still sounds: stop it
  EXPECT_GE(timestamp_time_left(timer), t.horn_cooldown_period_min_ms);
}

TEST(roam_shout, a_blocking_player_is_shouted_at_by_morale_and_never_from_his_fast_car) {
  random_seed(3);
  const struct {
    bool own_car;
    float speed;
    float morale;
    bool always;
    bool never;
  } rows[] = {
      {true, 5.1f, 0.0f, false, true},    {true, 40.0f, 0.2f, false, true},  {true, 5.0f, 0.1f, true, false},
      {false, 50.0f, 0.39f, true, false}, {false, 0.0f, 0.81f, false, true}, {false, 0.0f, 1.0f, false, true},
  };
  for (const auto& r : rows)
    for (int i = 0; i < 50; ++i) {
      const bool shout = roam_shout_at_player(r.own_car, r.speed, r.morale);
      if (r.always) {
        EXPECT_TRUE(shout) << r.speed << " " << r.morale;
      }
      if (r.never) {
        EXPECT_FALSE(shout) << r.speed << " " << r.morale;
      }
    }
  // Between 0.4 and 0.8 the chance falls: about 3 in 4 at 0.5, about 1 in 4 at 0.7.
  int low = 0;
  int high = 0;
  for (int i = 0; i < 1000; ++i) {
    low += roam_shout_at_player(false, 0.0f, 0.5f) ? 1 : 0;
    high += roam_shout_at_player(false, 0.0f, 0.7f) ? 1 : 0;
  }
  EXPECT_NEAR(low, 750, 60);
  EXPECT_NEAR(high, 250, 60);
}

std::vector<std::string>& lines_said() {
  static std::vector<std::string> lines;
  return lines;
}

// A car held up behind a person standing in its way: the driving layer names him after 1.5 s of
// yielding, the cruise waits with the horn and the driver shouts at him once; once the blocked
// time is over the blocker is forgotten and the next hold-up is reacted to afresh.
TEST_F(roaming_test, a_car_held_up_behind_a_person_names_him_and_its_driver_honks_and_shouts_once) {
  npc* driver = thinker({0, 0, 0});
  npc* walker = thinker({0, 0, 7});  // 7 m ahead of the car, which faces +z
  ASSERT_TRUE(driver && walker);
  vehicle* car = bare_vehicle_testing::bare_car_create(w_, zone_, driver->position);
  ASSERT_NE(car, nullptr);
  car->world_box = {car->position - vector3{1, 0, 2}, car->position + vector3{1, 1.5f, 2}};
  car->driver_handle = driver->handle;
  driver->vehicle_handle = car->handle;
  ai_drive_record& r = car->ai_drive;
  ai_drive_set_mode(&r, AI_DRIVE_MODE_ON);
  r.probe.obstacle_handles[0] = walker->handle;  // the avoidance's memory holds him
  r.probe.obstacle_count = 1;
  for (int t = 0; t <= DRIVE_BLOCKED_AFTER_MS; t += 100) {
    drive_yield_to(car, DRIVE_YIELD_PERSON_MS, OBJECT_HANDLE_NONE);  // the person rule's yield
    drive_blocked_update(car);
    advance_ms(100);
  }
  ASSERT_TRUE(timestamp_valid(r.blocked_timer) && !timestamp_elapsed(r.blocked_timer));
  ASSERT_EQ(r.blockers[0], walker->handle);
  lines_said().clear();
  audio_services_get().voice_line_find = [](const char* name) {
    lines_said().push_back(name);
    return -1;
  };
  ai_tweaks_get().horn_honk_prob = 1.0f;
  ai_roam_state& s = driver->ai_info->roam;
  EXPECT_TRUE(roam_car_step(driver, car)) << "the cruise waits";
  EXPECT_TRUE(s.reacted_to_blocking);
  EXPECT_TRUE(timestamp_valid(s.horn_timer)) << "the horn schedule runs";
  EXPECT_TRUE(roam_car_step(driver, car));
  ASSERT_EQ(lines_said().size(), 1u) << "one shout while the timer runs";
  EXPECT_EQ(lines_said()[0], "amb_veh_stuck");
  advance_ms(DRIVE_BLOCKED_MS);
  roam_car_step(driver, car);
  EXPECT_FALSE(timestamp_valid(r.blocked_timer));
  EXPECT_EQ(r.blockers[0], OBJECT_HANDLE_NONE);
  EXPECT_FALSE(s.reacted_to_blocking);
  audio_services_reset();
}

TEST(roam_road_end, a_cruise_drives_to_the_far_end_of_a_two_way_road) {
  const struct {
    bool first_ok, last_ok, two_way;
    float first_sq, last_sq;
    int end;
  } rows[] = {
      {true, true, true, 100.0f, 4.0f, 0},   // standing at the last node: on to the first
      {true, true, true, 4.0f, 100.0f, 1},   // standing at the first node: on to the last
      {true, false, true, 4.0f, 100.0f, 0},  // the last is refused
      {true, true, false, 100.0f, 4.0f, 1},  // a one-way road ends at its last node
      {false, true, true, 100.0f, 4.0f, 1},  // the first is refused
      {false, false, true, 100.0f, 4.0f, -1},
  };
  for (const auto& r : rows)
    EXPECT_EQ(roam_road_end_pick(r.first_ok, r.last_ok, r.two_way, r.first_sq, r.last_sq), r.end)
        << r.first_ok << r.last_ok << r.two_way << " " << r.first_sq << " " << r.last_sq;
}

TEST(roam_scare, only_pedestrians_ahead_within_45_degrees_and_on_a_road_are_startled) {
  const vector3 car{0, 0, 0};
  const vector3 forward{0, 0, 1};
  const roam_pedestrian peds[] = {
      {{0, 0, 8}, true},    // straight ahead: the one most directly ahead
      {{4, 0, 5}, true},    // 38.7 degrees off
      {{6, 0, 5}, true},    // 50 degrees off: beside the car
      {{0, 0, 6}, false},   // ahead but off the road
      {{0, 0, 30}, true},   // beyond the reach
      {{-1, 0, -8}, true},  // behind
  };
  int out[ROAM_SCARED_MAX];
  int ahead = -2;
  const int n = roam_scare_select(car, forward, 15.0f, peds, 6, out, &ahead);
  ASSERT_EQ(n, 2);
  EXPECT_EQ(out[0], 0);
  EXPECT_EQ(out[1], 1);
  EXPECT_EQ(ahead, 0);
  EXPECT_EQ(roam_scare_select(car, forward, 15.0f, peds + 2, 4, out, &ahead), 0);
  EXPECT_EQ(ahead, -1);
}

TEST_F(roaming_test, a_follower_only_follows_an_npc_earlier_in_storage_so_two_strollers_never_follow_each_other) {
  start_planner();
  npc* first = thinker({0, 0, 0});
  npc* second = thinker({3, 0, 0});
  ASSERT_TRUE(first && second);
  ASSERT_LT(first->array_index, second->array_index);
  const ai_action* stroll = action_named("look_for_trouble_on_foot_action");
  ASSERT_NE(stroll, nullptr);
  ASSERT_TRUE(adopt(first, {stroll}));
  ASSERT_TRUE(adopt(second, {stroll}));
  EXPECT_EQ(roam_find_leader(second), first);
  EXPECT_EQ(roam_find_leader(first), nullptr);  // the later stroller never leads the earlier one
  // 7.5 m for a new leader, 15 m for the one followed already.
  second->position = first->position + vector3{10, 0, 0};
  EXPECT_EQ(roam_find_leader(second), nullptr);
  second->ai_info->roam.follow = first->handle;
  EXPECT_EQ(roam_find_leader(second), first);
  second->position = first->position + vector3{15.5f, 0, 0};
  EXPECT_EQ(roam_find_leader(second), nullptr);
  // A leader that no longer strolls is not taken.
  second->position = first->position + vector3{3, 0, 0};
  ai_plan_clear(&first->ai_info->planner);
  EXPECT_EQ(roam_find_leader(second), nullptr);
}

TEST_F(roaming_test, the_stroll_takes_the_route_point_by_point_and_starts_a_new_route_when_it_runs_out) {
  npc* n = thinker({0, 0, 0});
  ASSERT_NE(n, nullptr);
  EXPECT_FALSE(roam_region_near(n));
  EXPECT_FALSE(roam_route_begin(n, 0));
  // Three linked pedestrian points east of the NPC.
  object* points[3] = {};
  for (int i = 0; i < 3; ++i) {
    prop_block block;
    const vector3 at = n->position + vector3{5.0f + 5.0f * static_cast<float>(i), 0, 0};
    ASSERT_TRUE(navpoint_creation_block(&block, at, NAVPOINT_PEDESTRIAN, 0.5f));
    points[i] = object_create(w_, object_type_id("navpoint"), &block, zone_, OBJECT_HANDLE_NONE);
    prop_block_free(&block);
    ASSERT_NE(points[i], nullptr);
    if (i > 0) {
      ASSERT_TRUE(navpoint_link(navpoint_from_object(points[i - 1]), navpoint_from_object(points[i]), false));
    }
  }
  EXPECT_TRUE(roam_region_near(n));
  // A random stroll from the nearest point: eight points, each a link of the one before.
  ASSERT_TRUE(roam_route_begin(n, 2));
  const ai_roam_state& s = n->ai_info->roam;
  ASSERT_EQ(s.navpoint, points[1]->handle) << "the only link of the nearest point";
  // 1 m beyond the point and 1 m to the right of the way there (east: right is -z).
  EXPECT_NEAR(s.target.x, points[1]->position.x + 1.0f, 1e-4f);
  EXPECT_NEAR(s.target.z, points[1]->position.z - 1.0f, 1e-4f);
  int taken = 1;
  object_handle previous = s.navpoint;
  while (roam_next_point(n)) {
    EXPECT_TRUE(ambient_route_visited(&n->ai_info->ped_route, previous));
    EXPECT_TRUE(navpoint_linked(navpoint_from_handle(previous), navpoint_from_handle(s.navpoint)));
    previous = s.navpoint;
    ASSERT_LE(++taken, 8);
  }
  EXPECT_EQ(taken, 8) << "the route ran out after its eight points";
  // At the target with nothing left, the step starts a new route.
  n->position = s.target;
  roam_on_foot_step(n, 1, 2);
  EXPECT_NE(s.navpoint, OBJECT_HANDLE_NONE);
}

}  // namespace
}  // namespace roaming_cases
