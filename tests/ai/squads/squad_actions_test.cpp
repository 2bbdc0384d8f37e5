// The follower's on-foot step (path or direct steering, the floor check, the speed window and the
// gait table), a convoy driver's drive options, and the squad actions: following a leader that
// boards a vehicle and riding with it, waiting for bodyguards, the drive-to-human rule's range, a
// convoy follower that became the lead, and the follower flag of "move with human".
#include "ai/squads/squad_actions.h"
#include "ai/action_registry_build.h"

#include <gtest/gtest.h>

#include <cmath>

#include "ai/follow_groups.h"
#include "ai/goals/duty_services.h"
#include "ai/goals/vehicle_goals.h"
#include "ai/navigation/nav_route_planning.h"
#include "ai/navigation/navpoint_graph.h"
#include "ai/npc_ai_info.h"
#include "ai/perception/ai_tweaks.h"
#include "ai/perception/awareness.h"
#include "ai/planner/action_registry.h"
#include "ai/planner/goal_table.h"
#include "ai/planner/movement_requests.h"
#include "ai/planner/planner.h"
#include "ai/squads/follow_groups.h"
#include "ai/squads/follow_state.h"
#include "ai/squads/follower_movement.h"
#include "ai/vehicle_actions/vehicle_catalogue.h"
#include "characters/human_movement.h"
#include "characters/npc.h"
#include "game/road_network_wiring.h"
#include "services/activity_services.h"
#include "tests/ai/awareness_fixture.h"
#include "tests/ai/civilian/bare_vehicle.h"
#include "tests/ai/convoy_scene.h"
#include "tests/ai/squad_car_bed.h"
#include "tests/ai/squad_scene.h"
#include "vehicles/tables/vehicle_info_record.h"
#include "vehicles/tables/vehicle_interactions.h"
#include "vehicles/vehicle.h"
#include "world/level_objects/population.h"
#include "world/nav_hooks.h"
#include "world/prop_keys.h"

namespace squad_actions_cases {
namespace {

using awareness_testing::advance_ms;
using bare_vehicle_testing::bare_car_class;

class squad_actions_test : public squad_car_testing::squad_car_test {
 protected:
  void SetUp() override {
    squad_car_test::SetUp();
    follow_groups_reset();
    activity_services_reset();
  }
  void TearDown() override {
    follow_groups_reset();
    activity_services_reset();
    squad_car_test::TearDown();
  }
};

TEST(follower_movement, the_speed_window_is_a_rate_of_6_per_second_and_the_gaits_step) {
  struct {
    float current, frame, low, high;
  } const windows[] = {
      {0.0f, 1.0f / 30.0f, 0.0f, 0.85f},    // at least the walk's start
      {3.0f, 1.0f / 30.0f, 2.8f, 3.2f},     // 0.2 at 1/30 s
      {3.0f, 1.0f / 60.0f, 2.9f, 3.1f},     // 0.1 at 1/60 s
      {12.7f, 1.0f / 30.0f, 5.45f, 12.7f},  // both bounds
  };
  for (const auto& w : windows) {
    float low = 0.0f, high = 0.0f;
    follow_speed_window(w.current, w.frame, &low, &high);
    EXPECT_NEAR(low, w.low, 1e-4f) << w.current << " " << w.frame;
    EXPECT_NEAR(high, w.high, 1e-4f) << w.current << " " << w.frame;
  }
  struct {
    int current;
    float speed;
    int gait;
  } const gaits[] = {{0, 0.8f, 0}, {0, 0.85f, 1}, {0, 6.0f, 3}, {3, 5.6f, 3}, {3, 5.4f, 2}, {2, 0.5f, 0}, {1, 2.1f, 1}};
  for (const auto& g : gaits)
    EXPECT_EQ(follow_gait_for_speed(g.current, g.speed), g.gait) << g.current << " " << g.speed;
  EXPECT_FLOAT_EQ(follow_gait_at(3).maximum, 12.75f);
}

TEST(follower_movement, a_convoy_driver_brakes_only_near_its_steer_point_and_flags_its_convoy_route) {
  struct {
    bool follows_leader, in_convoy;
    float distance, radius;
    bool keep_speed, convoy_flag;
  } const cases[] = {
      {false, true, 0.0f, 5.0f, true, true},     // toward the slot in a convoy
      {false, false, 0.0f, 5.0f, true, false},   // toward the slot, no convoy
      {true, false, 12.0f, 4.0f, true, false},   // the steer point 12 m away: no braking yet
      {true, false, 10.0f, 4.0f, false, false},  // within 10 m: it brakes to stop there
  };
  for (const auto& c : cases) {
    const npc_drive_options o = follow_convoy_drive_options(c.follows_leader, c.in_convoy, c.distance);
    EXPECT_FLOAT_EQ(o.arrival_radius, c.radius) << c.follows_leader << " " << c.distance;
    EXPECT_EQ(o.keep_speed, c.keep_speed) << c.follows_leader << " " << c.distance;
    EXPECT_EQ(o.caller_option, c.convoy_flag) << c.follows_leader << " " << c.in_convoy;
  }
}

TEST_F(squad_actions_test, a_far_follower_asks_for_a_path_and_a_near_one_steers_directly) {
  npc* leader = thinker();
  npc* f = thinker({0.0f, 0.0f, -14.0f});
  const int32_t g = follow_group_join(f, leader, 0);
  ASSERT_GE(g, 0);
  follow_group_member_of(g, f->handle)->flags = 0;  // no ground to probe in the test world
  follow_groups_update();
  ASSERT_GT(vector3_distance_squared(follow_group_slot_of(g, f)->steer, f->position), FOLLOW_PATH_DISTANCE_SQUARED);
  follow_step_on_foot(g, f);
  EXPECT_NE(f->move_mode, HUMAN_MODE_DIRECT) << "more than 5 m away: a path request";
  // 3 m from its slot: direct steering, and the speed starts within the window (walk, 0.85).
  const vector3 slot = follow_group_slot_of(g, f)->steer;
  f->set_transform(slot + vector3{0.0f, 0.0f, -3.0f}, f->orientation, true);
  f->ai_info->move_retry_timer = timestamp{};
  follow_groups_update();
  ASSERT_TRUE(follow_step_on_foot(g, f));
  EXPECT_EQ(f->move_mode, HUMAN_MODE_DIRECT);
  EXPECT_EQ(f->action_sub_state, 1);
  EXPECT_NEAR(f->desired_speed, 0.85f, 1e-4f);
}

// Near its slot a follower steers directly, unless it stands beside the vehicle it follows: then
// it asks for a path round the car.
TEST_F(squad_actions_test, a_follower_beside_the_vehicle_it_follows_paths_round_it) {
  vehicle* v = car({0.0f, 0.0f, 0.0f});
  ASSERT_NE(v, nullptr);
  npc* f = thinker({0.0f, 0.0f, -8.0f});
  const int32_t g = follow_group_join(f, v, 0);
  ASSERT_GE(g, 0);
  follow_group_member_of(g, f->handle)->flags = 0;  // no ground to probe in the test world
  follow_groups_update();
  const follow_slot* slot = follow_group_slot_of(g, f);
  ASSERT_NE(slot, nullptr);
  ASSERT_EQ(slot->reference, static_cast<object*>(v));
  struct {
    vector3 at;
    bool direct;
    const char* what;
  } const cases[] = {
      {v->position + vector3{1.0f, 0.0f, 0.0f}, false, "beside the car: a path"},
      {slot->steer + vector3{0.0f, 0.0f, -3.0f}, true, "3 m from its slot, clear of the car: direct"},
  };
  for (const auto& c : cases) {
    f->set_transform(c.at, f->orientation, true);
    ai_stop_moving(f->ai_info);
    f->ai_info->move_retry_timer = timestamp{};
    follow_groups_update();
    ASSERT_LE(vector3_distance_squared(follow_group_slot_of(g, f)->steer, f->position), FOLLOW_PATH_DISTANCE_SQUARED)
        << c.what;
    follow_step_on_foot(g, f);  // the test world has no mesh: a path request finds no route
    EXPECT_EQ(f->move_mode == HUMAN_MODE_DIRECT, c.direct) << c.what;
  }
}

TEST_F(squad_actions_test, a_reference_on_another_floor_stops_the_follower) {
  npc* leader = thinker({0.0f, 2.5f, 0.0f});
  npc* f = thinker({0.0f, 0.0f, -3.0f});
  const int32_t g = follow_group_join(f, leader, FOLLOW_KIND_SPRING);
  ASSERT_GE(g, 0);
  follow_groups_update();
  ai_move_direct(vector3{0.0f, 0.0f, 1.0f}, f->ai_info, 1, -1, 1.3f);
  ASSERT_EQ(f->move_mode, HUMAN_MODE_DIRECT);
  EXPECT_TRUE(follow_step_on_foot(g, f));
  EXPECT_NE(f->move_mode, HUMAN_MODE_DIRECT) << "2.5 m above (off the mesh): the follower stops";
}

TEST_F(squad_actions_test, a_follower_whose_leader_boards_a_vehicle_finishes_following_at_once) {
  npc* leader = thinker();
  npc* f = thinker({0.0f, 0.0f, -4.0f});
  ASSERT_NE(squad({leader, f}), nullptr);
  follow_leader_action action;
  ASSERT_EQ(action.enter(f, nullptr), AI_STATUS_DONE);
  EXPECT_GE(ai_follow_group_of(f), 0);
  EXPECT_EQ(ai_follow_group_leader(f), leader);
  follow_groups_update();
  EXPECT_EQ(action.update(f), AI_STATUS_RUNNING);
  vehicle* v = car({4.0f, 0.0f, 0.0f});
  ASSERT_NE(v, nullptr);
  seat(v, leader, 0);
  EXPECT_EQ(action.update(f), AI_STATUS_DONE) << "the planner then boards the leader's vehicle";
  action.exit(f, nullptr);
  EXPECT_EQ(ai_follow_group_of(f), -1);
  follow_groups_update();
  EXPECT_EQ(follow_groups_used(), 0) << "the group emptied";
}

// The ride's vehicle becomes the vehicle task that the boarding steps ahead of it read, and while
// the follower's plan rides it the driver counts it among the passengers on their way.
TEST_F(squad_actions_test, a_follower_plans_to_ride_in_its_leaders_car_and_the_driver_sees_it_coming) {
  ASSERT_TRUE(ai_action_registry_build()) << thread_scratch_text();
  ai_plan_step_pool_init();
  npc *leader = nullptr, *f = nullptr;
  vehicle* v = leader_driving(&leader, &f);
  ASSERT_NE(v, nullptr);
  passenger_of_squadmate_action ride;
  ai_step_context step;
  ai_world_state candidate;
  const ai_goal_context goal = ai_goal_context_init(nullptr);
  ASSERT_EQ(ride.plan_cost(step, candidate, f, goal, nullptr), 510);
  EXPECT_TRUE(ai_world_state_has(candidate, WS_AT_VEHICLE) && ai_world_state_has(candidate, WS_IN_VEHICLE))
      << "boarding first";
  EXPECT_EQ(step.objects[0], v->handle);
  EXPECT_EQ(ride.plan_cost(step, candidate, leader, goal, nullptr), -1) << "not for the leader";
  EXPECT_FALSE(ai_vehicle_passengers_coming(leader, v));
  ride.on_plan_adopted(f, step);
  EXPECT_EQ(vehicle_task_vehicle(f), v);
  EXPECT_EQ(f->ai_info->vehicle_task.role, VEHICLE_TASK_ROLE_PASSENGER);
  ai_planner_state& plan = f->ai_info->planner;
  ASSERT_TRUE(ai_plan_append(&plan, ai_row_action("goto_vehicle_action")));
  ASSERT_TRUE(ai_plan_append(&plan, ai_row_action("passenger_of_squadmate_action")));
  EXPECT_TRUE(ai_vehicle_passengers_coming(leader, v)) << "its plan rides the leader's car";
  f->set_transform(leader->position + vector3{0.0f, 0.0f, -31.0f}, f->orientation, true);
  EXPECT_FALSE(ai_vehicle_passengers_coming(leader, v)) << "beyond 30 m";
  ai_plan_clear(&plan);
  ai_action_registry_release();
}

// Planning a chase, a passenger rides only with a squad driver whose own goal is the chase or the
// wait for its passengers; any other plan rides with any squad driver.
TEST_F(squad_actions_test, a_chasing_passenger_rides_only_with_a_driver_that_chases_or_waits) {
  ASSERT_TRUE(ai_goal_table_build()) << thread_scratch_text();
  npc *leader = nullptr, *f = nullptr;
  ASSERT_NE(leader_driving(&leader, &f), nullptr);
  const auto goal = [](const char* row) { return ai_goals().goals[ai_goal_row_find(row)]; };
  struct {
    const char* planned;
    const char* drivers;
    int cost;
  } const cases[] = {
      {nullptr, nullptr, 510},
      {nullptr, "pedestrian_wander_goal", 510},
      {"chase_target_goal", "chase_target_goal", 510},
      {"chase_target_goal", "wait_for_passengers_goal", 510},
      {"chase_target_goal", "pedestrian_wander_goal", -1},
      {"chase_target_goal", nullptr, -1},
  };
  passenger_of_squadmate_action ride;
  for (const auto& c : cases) {
    leader->ai_info->planner.current_goal = c.drivers ? goal(c.drivers) : nullptr;
    ai_step_context step;
    ai_world_state candidate;
    const ai_goal_context planned = ai_goal_context_init(c.planned ? goal(c.planned) : nullptr);
    EXPECT_EQ(ride.plan_cost(step, candidate, f, planned, nullptr), c.cost)
        << (c.planned ? c.planned : "no goal") << " / " << (c.drivers ? c.drivers : "no goal");
  }
  leader->ai_info->planner.current_goal = nullptr;
  ai_goal_table_release();
}

// Far from the human it escorts and with no car of its own, a rider takes the first car it knows of
// whose driver is an ally escorting the same human.
TEST_F(squad_actions_test, a_rider_far_from_its_human_rides_in_a_known_car_of_an_escort_of_that_human) {
  npc* escorted = thinker({40.0f, 0.0f, 0.0f});
  npc* other = thinker({0.0f, 0.0f, 40.0f});
  npc* rider = thinker();
  ASSERT_NE(squad({rider}, ORDERS_KIND_DEFEND, escorted), nullptr);
  info_.default_team = rider->team;  // cars of its own side
  npc* stranger = thinker({-6.0f, 0.0f, 0.0f});
  npc* escort = thinker({-6.0f, 0.0f, 6.0f});
  ASSERT_NE(squad({stranger}, ORDERS_KIND_DEFEND, other), nullptr);
  ASSERT_NE(squad({escort}, ORDERS_KIND_DEFEND, escorted), nullptr);
  vehicle* strangers = car({-8.0f, 0.0f, 0.0f});
  vehicle* escorts = car({-8.0f, 0.0f, 6.0f});
  ASSERT_TRUE(strangers && escorts);
  seat(strangers, stranger, 0);
  seat(escorts, escort, 0);
  ride_with_human_action ride;
  const ai_goal_context goal = ai_goal_context_init(nullptr);
  ai_step_context step;
  ai_world_state candidate;
  EXPECT_EQ(ride.plan_cost(step, candidate, rider, goal, nullptr), -1) << "it knows of no car";
  ai_awareness* known = &rider->ai_info->awareness;
  ai_awareness_note_object(known, strangers, AI_AW_VEHICLE, 5.0f, 0, AI_AW_WRITE);
  EXPECT_EQ(ride.plan_cost(step, candidate, rider, goal, nullptr), -1) << "the known driver escorts another human";
  ai_awareness_note_object(known, escorts, AI_AW_VEHICLE, 5.0f, 0, AI_AW_WRITE);
  ASSERT_EQ(ride.plan_cost(step, candidate, rider, goal, nullptr), 700);
  EXPECT_EQ(step.objects[0], escorts->handle);
  EXPECT_TRUE(ai_world_state_has(candidate, WS_AT_VEHICLE) && ai_world_state_has(candidate, WS_IN_VEHICLE))
      << "boarding first";
  rider->set_transform(escorted->position + vector3{0.0f, 0.0f, -15.0f}, rider->orientation, true);
  EXPECT_EQ(ride.plan_cost(step, candidate, rider, goal, nullptr), -1) << "within 20 m of the human it walks";
}

TEST_F(squad_actions_test, waiting_for_bodyguards_fails_at_36_m_and_completes_at_10_m) {
  npc* protectee = thinker();
  static npc* guard = nullptr;
  guard = thinker({36.0f, 0.0f, 0.0f});
  activity_services_get().nearest_bodyguard = [](npc*) -> object* { return guard; };
  wait_for_bodyguards_action action;
  struct {
    float distance;
    int status;
  } const cases[] = {{36.0f, AI_STATUS_FAILED}, {20.0f, AI_STATUS_RUNNING}, {10.0f, AI_STATUS_DONE}};
  for (const auto& c : cases) {
    guard->set_transform(protectee->position + vector3{c.distance, 0.0f, 0.0f}, guard->orientation, true);
    ASSERT_EQ(action.enter(protectee, nullptr), AI_STATUS_DONE);
    EXPECT_EQ(action.update(protectee), AI_STATUS_RUNNING) << "until the re-check";
    advance_ms(1600);
    EXPECT_EQ(action.update(protectee), c.status) << c.distance;
  }
  activity_services_reset();
  advance_ms(1600);
  EXPECT_EQ(action.update(protectee), AI_STATUS_FAILED) << "no bodyguard";
}

// The wait state the goal reads: none beyond 35 m, over within 10.5 m on foot, and in a vehicle
// over once the bodyguard rides it too.
TEST_F(squad_actions_test, the_bodyguard_wait_state_follows_the_distance_on_foot_and_the_seat_in_a_car) {
  npc* protectee = thinker();
  static npc* guard = nullptr;
  guard = thinker({36.0f, 0.0f, 0.0f});
  EXPECT_EQ(bodyguard_wait_state(protectee), 0) << "no bodyguard";
  activity_services_get().nearest_bodyguard = [](npc*) -> object* { return guard; };
  const struct {
    float distance;
    int state;
  } cases[] = {{36.0f, 0}, {35.0f, 0}, {20.0f, 2}, {10.5f, 1}, {3.0f, 1}};
  for (const auto& c : cases) {
    guard->set_transform(protectee->position + vector3{c.distance, 0.0f, 0.0f}, guard->orientation, true);
    EXPECT_EQ(bodyguard_wait_state(protectee), c.state) << c.distance;
  }
  vehicle* car = bare_vehicle_testing::bare_car_create(w_, zone_, protectee->position + vector3{2.0f, 0.0f, 0.0f});
  ASSERT_NE(car, nullptr);
  protectee->vehicle_handle = car->handle;
  EXPECT_EQ(bodyguard_wait_state(protectee), 2) << "he stands beside the car";
  guard->vehicle_handle = car->handle;
  EXPECT_EQ(bodyguard_wait_state(protectee), 1) << "he rides it too";
  guard->vehicle_handle = protectee->vehicle_handle = OBJECT_HANDLE_NONE;
  activity_services_reset();
}

// The convoy's second squad drives behind the first; once the first has left and its own squad
// leads the convoy, "convoy" fails at its start, and a squad that left the convoy fails its update.
TEST_F(squad_actions_test, a_convoy_follower_whose_own_squad_became_the_lead_fails_convoy) {
  road_network_wiring_install_hooks();
  path_roads_world_load();
  ASSERT_TRUE(convoy_scenes::convoy_definition_load("pair"));
  object_convoy* convoy = convoy_scenes::convoy_scene_create(w_, zone_, origin_ + vector3{0.0f, 0.0f, -30.0f});
  ASSERT_NE(convoy, nullptr);
  npc* ahead = thinker({0.0f, 0.0f, 12.0f});
  npc* driver = thinker();
  object_squad* first = squad({ahead}, ORDERS_KIND_CONVOY, convoy);
  object_squad* own = squad({driver}, ORDERS_KIND_CONVOY, convoy);
  ASSERT_TRUE(first && own);
  convoy->members[0].squad = first->handle;
  convoy->members[1].squad = own->handle;
  vehicle* v = car({0.0f, 0.0f, 2.0f});
  ASSERT_NE(v, nullptr);
  seat(v, driver, 0);
  convoy_action action;
  EXPECT_EQ(action.enter(driver, nullptr), AI_STATUS_DONE) << "it follows the first squad";
  EXPECT_EQ(follow_group_target_of(ai_follow_state_of(driver->ai_info)->convoy_group), static_cast<object*>(first));

  convoy_member_left(first->handle, convoy);
  ASSERT_EQ(convoy_lead_squad(convoy), own->handle);
  follow_groups_reset();
  ai_follow_state_of(driver->ai_info)->convoy_group = -1;
  EXPECT_EQ(action.enter(driver, nullptr), AI_STATUS_FAILED) << "its own squad leads";

  convoy_member_left(own->handle, convoy);
  EXPECT_EQ(action.update(driver), AI_STATUS_FAILED) << "its squad left the convoy";
  convoy_table_clear();
  nav_hooks_reset();
}

TEST_F(squad_actions_test, drive_to_human_is_not_offered_within_30_m_or_20_m_while_searching) {
  npc* escort = thinker();
  npc* vip = thinker({25.0f, 0.0f, 0.0f});
  ASSERT_NE(squad({escort}, ORDERS_KIND_DEFEND, vip), nullptr);
  drive_to_human_rule rule;
  const ai_goal_context goal = ai_goal_context_init(nullptr);
  struct {
    float distance;
    int state;
    int cost;
  } const cases[] = {{25.0f, 0, -1}, {31.0f, 0, 500}, {19.0f, 9, -1}, {25.0f, 9, 500}};
  for (const auto& c : cases) {
    vip->set_transform(escort->position + vector3{c.distance, 0.0f, 0.0f}, vip->orientation, true);
    escort->movement_state = c.state;
    EXPECT_EQ(rule.base_cost(escort, goal), c.cost) << c.distance << " state " << c.state;
  }
}

TEST_F(squad_actions_test, the_follower_flag_is_low_after_every_update_and_exit) {
  player* p = local_player();
  npc* f = thinker({0.0f, 0.0f, -4.0f});
  ASSERT_NE(squad({f}, ORDERS_KIND_DEFEND, p), nullptr);
  move_with_human_action action;
  ASSERT_EQ(action.enter(f, nullptr), AI_STATUS_DONE);
  EXPECT_EQ(follow_group_kind(ai_follow_group_of(f)), 5) << "the player's block formation";
  for (int frame = 0; frame < 5; ++frame) {
    follow_groups_update();
    action.update(f);
    EXPECT_FALSE(follower_flag_raised()) << frame;
    EXPECT_FALSE(nav_override_switch()) << frame;
  }
  // The failure path: the follow group is gone while the flag would be raised.
  follow_group_release(ai_follow_group_of(f));
  ai_follow_state_of(f->ai_info)->group = follow_group_join(f, thinker({30.0f, 0.0f, 0.0f}), FOLLOW_KIND_SPRING);
  EXPECT_EQ(action.update(f), AI_STATUS_FAILED);
  EXPECT_FALSE(follower_flag_raised());
  {
    follower_flag_scope raised(true);
    EXPECT_TRUE(nav_override_switch());
    action.exit(f, nullptr);
    EXPECT_FALSE(nav_override_switch()) << "the exit lowers it";
  }
  EXPECT_FALSE(follower_flag_raised());
  EXPECT_FALSE(nav_override_switch());
}

}  // namespace
}  // namespace squad_actions_cases
