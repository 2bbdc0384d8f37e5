// Boarding and leaving: the arrival box, boarding at once out of the player's view, refused walks
// suspending the walk, a passenger's arrival waking a waiting driver, the exit rules as a table and
// the sacrifice lines by morale.
#include "ai/vehicle_actions/boarding.h"

#include <gtest/gtest.h>

#include "ai/civilian/vehicle_use.h"
#include "ai/navigation/ai_queue.h"
#include "ai/planner/planner.h"
#include "ai/vehicle_actions/vehicle_catalogue.h"
#include "characters/human_queries.h"
#include "characters/player.h"
#include "characters/vehicle_services.h"
#include "physics/vehicle_contact.h"
#include "tests/ai/squad_scene.h"
#include "tests/ai/vehicle_actions/vehicle_scene.h"
#include "vehicles/interaction/boarding_common.h"
#include "vehicles/interaction/interaction_pass.h"
#include "vehicles/vehicle_state.h"

namespace boarding_cases {
namespace {

using vehicle_scene::advance_ms;
using vehicle_scene::vehicle_scene_test;

TEST(boarding_arrival, the_box_arrival_as_a_table_of_positions) {
  const vector3 lo{-1.0f, 0.0f, -2.0f}, hi{1.0f, 1.5f, 2.0f};
  struct row {
    vector3 p;
    bool arrived;
  } rows[] = {
      {{1.0f + 3.9f, -1.1f, 0.0f}, true},   // 3.9 m beside, 1.1 m below the bottom
      {{1.0f + 3.9f, -1.3f, 0.0f}, false},  // 1.3 m below
      {{1.0f + 4.1f, 0.5f, 0.0f}, false},   // 4.1 m beside
      {{0.0f, 1.5f + 1.1f, 2.0f + 3.0f}, true},  {{0.0f, 1.5f + 1.3f, 0.0f}, false},  // 1.3 m above the top
      {{1.0f + 2.0f, 0.5f, 2.0f + 2.0f}, true},                                       // 2.83 m off the corner
      {{1.0f + 3.0f, 0.5f, 2.0f + 3.0f}, false},                                      // 4.24 m off the corner
  };
  for (const row& r : rows) EXPECT_EQ(boarding_point_arrived(r.p, lo, hi), r.arrived) << r.p.x << " " << r.p.y;
}

TEST_F(vehicle_scene_test, boarding_out_of_the_players_view_as_a_table_of_distances) {
  struct row {
    const char* name;
    float player_z;   // the player's distance from the character, along z
    float vehicle_z;  // the vehicle's distance from the character
    int role;
    bool in_view_flag;
    bool out_of_view;
  } rows[] = {
      {"driver, player 59 m away", 59.0f, 0.5f, VEHICLE_TASK_ROLE_DRIVER, false, false},
      {"driver, player and vehicle 61 m apart", 61.0f, 0.0f, VEHICLE_TASK_ROLE_DRIVER, false, true},
      {"driver, vehicle 21 m from the player", 81.0f, 60.0f, VEHICLE_TASK_ROLE_DRIVER, false, false},
      {"passenger, vehicle 21 m from the player", 81.0f, 60.0f, VEHICLE_TASK_ROLE_PASSENGER, false, true},
      {"passenger, vehicle 19 m from the player", 81.0f, 62.0f, VEHICLE_TASK_ROLE_PASSENGER, false, false},
      {"boards in view", 200.0f, 0.0f, VEHICLE_TASK_ROLE_DRIVER, true, false},
  };
  npc* n = thinker();
  player* p = local_player({0.0f, 0.0f, 59.0f});
  vehicle* v = car({0.0f, 0.0f, 0.0f});
  ASSERT_TRUE(n && p && v);
  for (const row& r : rows) {
    p->position = n->position + vector3{0.0f, 0.0f, r.player_z};
    v->position = n->position + vector3{3.0f, 0.0f, r.vehicle_z};
    npc_vehicle_flag_set(n, VCF_BOARDS_IN_VIEW, r.in_view_flag);
    EXPECT_EQ(boarding_out_of_view(n, v, r.role), r.out_of_view) << r.name;
  }
}

TEST_F(vehicle_scene_test, four_seconds_of_refused_walking_suspend_the_walk_for_ten) {
  npc* n = planner_owner();
  vehicle* v = car({0.0f, 0.0f, 30.0f});
  ASSERT_TRUE(n && v);
  // No navigation mesh: every path to the vehicle is refused. The path queue starts empty, as in a
  // fresh frame, so the first request is granted (and refused) whatever ran before.
  ai_queue_clear(ai_path_request_queue());
  vehicle_task_handle(n->ai_info) = v->handle;
  n->ai_info->vehicle_task.role = VEHICLE_TASK_ROLE_DRIVER;
  ai_action* walk = const_cast<ai_action*>(ai_row_action("goto_vehicle_action"));
  EXPECT_EQ(walk->update(n), AI_STATUS_RUNNING);
  advance_ms(3900);
  EXPECT_EQ(walk->update(n), AI_STATUS_RUNNING);
  EXPECT_FALSE(ai_planner_action_suspended(&n->ai_info->planner, walk));
  advance_ms(200);
  EXPECT_EQ(walk->update(n), AI_STATUS_FAILED);
  EXPECT_TRUE(ai_planner_action_suspended(&n->ai_info->planner, walk));
  advance_ms(9900);
  EXPECT_TRUE(ai_planner_action_suspended(&n->ai_info->planner, walk));
  advance_ms(200);
  EXPECT_FALSE(ai_planner_action_suspended(&n->ai_info->planner, walk));
}

TEST_F(vehicle_scene_test, a_walk_step_fails_once_its_vehicle_is_destroyed) {
  npc* n = planner_owner();
  vehicle* v = car({0.0f, 0.0f, 30.0f});
  ASSERT_TRUE(n && v);
  vehicle_task_handle(n->ai_info) = v->handle;
  n->ai_info->vehicle_task.role = VEHICLE_TASK_ROLE_DRIVER;
  ai_action* walk = const_cast<ai_action*>(ai_row_action("goto_vehicle_action"));
  EXPECT_EQ(walk->update(n), AI_STATUS_RUNNING);
  v->veh_flags |= VEH_F_DESTROYED;
  EXPECT_EQ(walk->update(n), AI_STATUS_FAILED);
  EXPECT_EQ(walk->enter(n, walk), AI_STATUS_FAILED);
}

TEST_F(vehicle_scene_test, a_passenger_that_finishes_climbing_in_makes_a_waiting_driver_replan) {
  npc* driver = planner_owner({-3.0f, 0.0f, 0.0f});
  npc* passenger = planner_owner({3.0f, 0.0f, 0.0f});
  vehicle* v = car({0.0f, 0.0f, 0.0f});
  ASSERT_TRUE(driver && passenger && v);
  seat(v, driver, 0);
  seat(v, passenger, 1);
  passenger->movement_state = HUMAN_ACTION_STATE_BOARDING;  // in the vehicle, still climbing in
  ASSERT_TRUE(ai_plan_append(&driver->ai_info->planner, ai_row_action("wait_for_passengers_action")));
  driver->ai_info->planner.flags = 0;
  vehicle_task_handle(passenger->ai_info) = v->handle;
  passenger->ai_info->vehicle_task.role = VEHICLE_TASK_ROLE_PASSENGER;
  ai_action* board = const_cast<ai_action*>(ai_row_action("enter_vehicle_action"));
  EXPECT_EQ(board->exit(passenger, nullptr), AI_STATUS_DONE);
  EXPECT_NE(driver->ai_info->planner.flags & AI_PLANNER_REPLAN, 0);
  // A driver doing anything else is left alone.
  ai_plan_clear(&driver->ai_info->planner);
  ASSERT_TRUE(ai_plan_append(&driver->ai_info->planner, ai_row_action("goto_with_vehicle_action")));
  driver->ai_info->planner.flags = 0;
  EXPECT_EQ(board->exit(passenger, nullptr), AI_STATUS_DONE);
  EXPECT_EQ(driver->ai_info->planner.flags & AI_PLANNER_REPLAN, 0);
  // A passenger seated in the wrong role fails the hand-over.
  passenger->ai_info->vehicle_task.role = VEHICLE_TASK_ROLE_DRIVER;
  EXPECT_EQ(board->exit(passenger, nullptr), AI_STATUS_FAILED);
}

// Boarded at once out of view, a passenger goes on to ride: the walk's end leaves him in his
// seat, as it leaves the driver at the wheel; one still climbing in gives the seat up.
TEST_F(vehicle_scene_test, the_walk_ends_with_a_seated_passenger_still_in_his_seat) {
  const struct {
    const char* name;
    int seat_key;
    int state;
    bool stays;
  } rows[] = {{"driver", 0, HUMAN_ACTION_STATE_DRIVING, true},
              {"passenger", 1, HUMAN_ACTION_SEATED, true},
              {"climbing in", 1, HUMAN_ACTION_STATE_BOARDING, false}};
  const ai_action* ride = ai_row_action("passenger_of_squadmate_action");
  ai_action* walk = const_cast<ai_action*>(ai_row_action("goto_vehicle_action"));
  for (const auto& r : rows) {
    npc* n = planner_owner({3.0f, 0.0f, 0.0f});
    vehicle* v = car({0.0f, 0.0f, 0.0f});
    ASSERT_TRUE(n && v && ride);
    seat(v, n, r.seat_key);
    n->movement_state = r.state;
    vehicle_task_handle(n->ai_info) = v->handle;
    n->ai_info->vehicle_task.role = r.seat_key == 0 ? VEHICLE_TASK_ROLE_DRIVER : VEHICLE_TASK_ROLE_PASSENGER;
    EXPECT_EQ(walk->exit(n, ride), AI_STATUS_DONE) << r.name;
    bool leaving = false;
    for (const vehicle_occupant& o : v->interaction.occupants)
      leaving = leaving || (o.human == n->handle && o.role == OCCUPANT_LEAVING);
    EXPECT_EQ(!leaving, r.stays) << r.name;
  }
}

// The entry under way (the walk to the door and the climb) locks the plan, so that the periodic
// re-rating does not plan the trip again from the walk and cancel the entry; seated, the step ends.
TEST_F(vehicle_scene_test, an_entry_under_way_holds_the_plan_until_the_seat_is_taken) {
  npc* n = planner_owner();
  vehicle* v = car();
  ASSERT_TRUE(n && v);
  character_vehicle_services& services = character_vehicle_services_get();
  const auto was_active = services.vehicle_is_active;
  services.vehicle_is_active = [](const object*) { return true; };  // a streamed-in car
  seat(v, n, 0, OCCUPANT_ENTERING);
  n->movement_state = HUMAN_ACTION_STATE_BOARDING;
  vehicle_task_handle(n->ai_info) = v->handle;
  n->ai_info->vehicle_task.role = VEHICLE_TASK_ROLE_DRIVER;
  ai_planner_state& p = n->ai_info->planner;
  ai_action* board = const_cast<ai_action*>(ai_row_action("enter_vehicle_action"));
  ASSERT_TRUE(ai_plan_append(&p, board));
  p.flags = 0;
  EXPECT_EQ(board->enter(n, nullptr), AI_STATUS_DONE);
  EXPECT_NE(p.flags & AI_PLANNER_LOCKED, 0) << "locked while it walks to the door";
  EXPECT_EQ(board->update(n), AI_STATUS_RUNNING);
  EXPECT_NE(p.flags & AI_PLANNER_LOCKED, 0) << "and while it climbs in";
  for (vehicle_occupant& o : v->interaction.occupants)
    if (o.human == n->handle) {
      o.role = OCCUPANT_SEATED;
      o.seat = 0;
    }
  n->movement_state = HUMAN_ACTION_STATE_DRIVING;
  EXPECT_EQ(board->update(n), AI_STATUS_DONE);
  services.vehicle_is_active = was_active;
}

TEST_F(vehicle_scene_test, the_exit_rules_as_a_table) {
  struct row {
    const char* name;
    void (*set)(npc* n, vehicle* v);
    int cost;
  } rows[] = {
      {"a stopped car", [](npc*, vehicle*) {}, 100},
      {"nobody plans to leave a flyer", [](npc*, vehicle* v) { v->subtype = VEHICLE_SUBTYPE_FLYER; }, -1},
      {"never leaves a living vehicle",
       [](npc* n, vehicle*) { npc_vehicle_flag_set(n, VCF_NEVER_LEAVES_VEHICLE, true); }, -1},
      {"never leaves, but the vehicle is dead",
       [](npc* n, vehicle* v) {
         npc_vehicle_flag_set(n, VCF_NEVER_LEAVES_VEHICLE, true);
         v->veh_flags |= VEH_F_DESTROYED;
       },
       100},
      {"a burning car at speed",
       [](npc*, vehicle* v) {
         v->veh_flags |= VEH_F_ON_FIRE;
         v->linear_velocity = v->orientation.forward * 20.0f;
       },
       100},
      {"leaderless at 20 m/s stays", [](npc*, vehicle* v) { v->linear_velocity = v->orientation.forward * 20.0f; }, -1},
      {"rolling at 2 m/s stays", [](npc*, vehicle* v) { v->linear_velocity = v->orientation.forward * 2.0f; }, -1},
      {"steering hard while standing", [](npc*, vehicle* v) { v->ai_drive.last_steering = 0.3f; }, 100},
      {"the driver gone",
       [](npc* n, vehicle* v) {
         npc_vehicle_flag_set(n, VCF_LEAVES_WHEN_DRIVER_GONE, true);
         v->driver_handle = OBJECT_HANDLE_NONE;
         v->linear_velocity = v->orientation.forward * 20.0f;
       },
       100},
      {"keeps to its vehicle", [](npc* n, vehicle*) { npc_vehicle_flag_set(n, VCF_KEEPS_TO_VEHICLE, true); }, -1},
      {"keeps to its vehicle with a useless gun",
       [](npc* n, vehicle*) {
         npc_vehicle_flag_set(n, VCF_KEEPS_TO_VEHICLE, true);
         npc_vehicle_flag_set(n, VCF_LEAVES_WHEN_GUN_USELESS, true);
       },
       100},
  };
  const ai_goal_context none = ai_goal_context_init(nullptr);
  npc* n = thinker();
  vehicle* v = car({0.0f, 0.0f, 0.0f});
  ASSERT_TRUE(n && v);
  seat(v, n, 1);
  for (const row& r : rows) {
    v->subtype = 0;
    v->veh_flags = 0;
    v->linear_velocity = vector3{0.0f, 0.0f, 0.0f};
    v->ai_drive.last_steering = 0.0f;
    v->driver_handle = OBJECT_HANDLE_NONE;
    for (int f = 0; f < VCF_COUNT; ++f) npc_vehicle_flag_set(n, static_cast<vehicle_character_flag>(f), false);
    r.set(n, v);
    EXPECT_EQ(get_out_of_vehicle_cost(n, none, nullptr), r.cost) << r.name;
  }
  npc* walker = thinker();
  ASSERT_NE(walker, nullptr);
  EXPECT_EQ(get_out_of_vehicle_cost(walker, none, nullptr), -1) << "on foot";
}

TEST(exit_lines, the_sacrifice_line_follows_the_district_morale) {
  struct row {
    int morale_class;
    bool roll;
    int line;
  } rows[] = {
      {2, false, VOICE_LINE_VEHICLE_SACRIFICE},          {2, true, VOICE_LINE_VEHICLE_SACRIFICE},
      {1, true, VOICE_LINE_VEHICLE_SACRIFICE},           {1, false, VOICE_LINE_VEHICLE_SACRIFICE_RELUCTANT},
      {0, true, VOICE_LINE_VEHICLE_SACRIFICE_RELUCTANT}, {-1, true, VOICE_LINE_VEHICLE_SACRIFICE_RELUCTANT},
  };
  for (const row& r : rows) EXPECT_EQ(exit_sacrifice_line(r.morale_class, r.roll), r.line) << r.morale_class;
}

TEST_F(vehicle_scene_test, leaving_runs_until_the_seat_is_given_up_and_a_slow_exit_waits_half_a_second) {
  npc* n = planner_owner();
  vehicle* v = car({0.0f, 0.0f, 0.0f});
  ASSERT_TRUE(n && v);
  seat(v, n, 1);
  npc_vehicle_flag_set(n, VCF_SLOW_EXIT, true);
  n->ai_info->vehicle_task.step_word_b = 1;  // left by an earlier step: never read by this one
  ai_action* leave = const_cast<ai_action*>(ai_row_action("get_out_of_vehicle_action"));
  ASSERT_TRUE(ai_plan_append(&n->ai_info->planner, leave));
  ASSERT_EQ(leave->enter(n, nullptr), AI_STATUS_DONE);
  EXPECT_EQ(n->ai_info->vehicle_task.step_word_b, 0);  // leaderless: no delayed exit
  const int index = vehicle_get_seat_index(n, &v->interaction);
  ASSERT_GE(index, 0);
  EXPECT_EQ(leave->update(n), AI_STATUS_RUNNING);
  EXPECT_EQ(v->interaction.occupants[index].role, OCCUPANT_SEATED) << "the slow exit waits";
  advance_ms(600);
  EXPECT_EQ(leave->update(n), AI_STATUS_RUNNING);
  EXPECT_EQ(v->interaction.occupants[index].role, OCCUPANT_LEAVING);
  // Out of the seat: the step is done.
  v->interaction.occupants[index] = vehicle_occupant{};
  EXPECT_EQ(leave->update(n), AI_STATUS_DONE);
}

// A squad member gets out of a stopped car animated at once and, should the animation not have
// taken it out by then, is put out 3 s later; the leader's presence is what delays the plan.
TEST_F(vehicle_scene_test, a_squad_member_leaves_a_stopped_car_animated_and_is_out_within_3_s) {
  goal_scenes::squad_scene_members_install();
  goal_scenes::squad_scene_definitions_load();
  npc* leader = thinker({6.0f, 0.0f, 0.0f});
  npc* n = planner_owner();
  vehicle* v = car({0.0f, 0.0f, 0.0f});
  ASSERT_TRUE(leader && n && v);
  std::vector<int32_t> orders;
  ASSERT_NE(goal_scenes::squad_scene_create(w_, zone_, origin_, ORDERS_KIND_PATROL, {leader, n}, nullptr, &orders),
            nullptr);
  seat(v, n, 1);
  const ai_goal_context none = ai_goal_context_init(nullptr);
  EXPECT_EQ(get_out_of_vehicle_cost(n, none, nullptr), 100) << "a stopped car";

  ai_action* leave = const_cast<ai_action*>(ai_row_action("get_out_of_vehicle_action"));
  ASSERT_TRUE(ai_plan_append(&n->ai_info->planner, leave));
  ASSERT_EQ(leave->enter(n, nullptr), AI_STATUS_DONE);
  EXPECT_EQ(n->ai_info->vehicle_task.step_word_b, 1) << "the delayed exit of a squad member";
  const int index = vehicle_get_seat_index(n, &v->interaction);
  ASSERT_GE(index, 0);
  EXPECT_EQ(leave->update(n), AI_STATUS_RUNNING);
  EXPECT_EQ(v->interaction.occupants[index].role, OCCUPANT_LEAVING) << "animated, at once";
  // The climb-out animation is not run here: nothing but the 3 s delay puts the character out.
  advance_ms(EXIT_DELAY_MS - 1);
  EXPECT_EQ(leave->update(n), AI_STATUS_RUNNING);
  EXPECT_FALSE(v->interaction.occupants[index].exit_flags & EXIT_IMMEDIATE) << "just before 3 s";
  advance_ms(1);
  EXPECT_EQ(leave->update(n), AI_STATUS_RUNNING);
  EXPECT_TRUE(v->interaction.occupants[index].exit_flags & EXIT_IMMEDIATE) << "at 3 s";
  vehicle_interaction_update(v);
  EXPECT_EQ(human_get_vehicle(n), nullptr) << "out at 3 s";
  EXPECT_EQ(leave->update(n), AI_STATUS_DONE);
  for (int32_t id : orders) orders_free_by_id(id);
  squad_tables_clear();
  squad_object_hooks_reset();
}

}  // namespace
}  // namespace boarding_cases
