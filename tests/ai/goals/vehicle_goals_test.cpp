// The vehicle and convoy goals over small scenes: the passenger-clear wait only for the driver,
// the convoy decisions, the flyer search, the on-foot chase refusal, the vehicle-use rules, and for
// every goal one scene where it applies with its priority and one where it answers -1.
#include "ai/goals/vehicle_goals.h"
#include "ai/action_registry_build.h"

#include <gtest/gtest.h>

#include "ai/civilian/vehicle_use.h"

#include <cctype>
#include <string>
#include <vector>

#include "ai/goals/duty_goals.h"
#include "ai/goals/duty_services.h"
#include "ai/goals/goal_rules.h"
#include "ai/npc_ai_info.h"
#include "ai/perception/awareness.h"
#include "ai/planner/action_registry.h"
#include "ai/planner/planner.h"
#include "ai/vehicle_actions/vehicle_catalogue.h"
#include "game/road_network_wiring.h"
#include "services/activity_services.h"
#include "tests/ai/convoy_scene.h"
#include "tests/ai/goal_scene_fixture.h"
#include "vehicles/interaction/interaction_state.h"
#include "world/nav_hooks.h"

namespace vehicle_goals_cases {
namespace {

using goal_scene::goal_scene_test;

// The chase goal needs this bit in the state handed to rate(): with a target 100 m away it rates
// 3900 with the bit set and -1 with the default state.
ai_world_state target_known() {
  ai_world_state s;
  ai_world_state_set(s, WS_TARGET_ACQUIRED);
  return s;
}

// The helpers are public because the scene builders in the case table are plain lambdas that
// receive a fixture reference and call them from outside. The using declarations below open the
// inherited helpers to them in the same way.
class vehicle_goals_test : public goal_scene_test {
 public:
  // The registry must stand before a test runs, since heads_for() looks up action rows by name and
  // appends them to a plan. The step pool those appends draw on is set up last. A failed build
  // prints the scratch text as its reason.
  void SetUp() override {
    goal_scene_test::SetUp();
    ASSERT_TRUE(ai_action_registry_build()) << thread_scratch_text();
    ai_plan_step_pool_init();
  }
  // The order runs backwards through the set-up. Plans are cleared while both the characters and
  // the registry rows their steps came from still exist, then the registry goes, then the base
  // scene with the characters.
  void TearDown() override {
    for (npc* n : planned) ai_plan_clear(&n->ai_info->planner);
    ai_action_registry_release();
    goal_scene_test::TearDown();
  }
  // The character's plan rides the vehicle as a passenger, its boarding steps first.
  void heads_for(npc* n, object* v) {
    // This handle ties the plan to one vehicle. The steps appended below are the same for any
    // vehicle, so a driver whose passenger heads for a different car is told apart by this value
    // alone.
    vehicle_task_handle(n->ai_info) = v->handle;
    for (const char* row : {"goto_vehicle_action", "enter_vehicle_action", "passenger_of_squadmate_action"})
      EXPECT_TRUE(ai_plan_append(&n->ai_info->planner, ai_row_action(row)));
    // Remembered so that TearDown clears the plan. A character given plan steps by other means is
    // not in this list.
    planned.push_back(n);
  }
  // Borrowed pointers to the characters that heads_for() gave a plan; the scene owns them, so the
  // list is read before the base TearDown.
  std::vector<npc*> planned;
  using goal_scene_test::aw;
  using goal_scene_test::guy;
  using goal_scene_test::scene_object;
  using goal_scene_test::seat;
  using goal_scene_test::squad;
  using goal_scene_test::car_info_;
  using goal_scene_test::vehicle;
  // The character stands on foot, so a table case that needs a riding one uses driver() and sets
  // the flag afterwards.
  npc* flagged(int name) {
    npc* n = guy();
    ai_npc_flag_set(n, name, true);
    return n;
  }
  // A character driving a car (seat 0).
  npc* driver(::vehicle** out = nullptr) {
    // Character and car are both made at the default position and then joined by seat(). Pass out
    // when the scene must change the car itself, for example its status or its velocity.
    npc* n = guy();
    ::vehicle* v = vehicle();
    seat(n, v, 0);
    if (out) *out = v;
    return n;
  }
  // The character targets the human, with the fact that it knows where.
  void target(npc* n, human* h) {
    // Two records are needed, the target handle in the status and the awareness fact. Neither sets
    // the WS_TARGET_ACQUIRED bit of the world state, which a test passes separately through
    // target_known().
    n->status.target = h->handle;
    ai_awareness_add_object(aw(n), h, AI_AW_ENEMY_LOCATION, 1.0f, 0);
  }
};

// A convoy of two squads on a road: its lead squad's leader leads it, the other squad's leader
// follows, and a squad in state 3 with a vehicle escorts; before the start both rate 4500, once
// started and moving the lead rates 1650.
TEST_F(vehicle_goals_test, the_convoy_goals_apply_to_the_leaders_of_its_squads) {
  // The hooks, the roads and the convoy definition are put in place before the convoy is created
  // from them. They belong to this test and not to SetUp, so the end of the test takes the convoy
  // table and the hooks down again.
  road_network_wiring_install_hooks();
  path_roads_world_load();
  ASSERT_TRUE(convoy_scenes::convoy_definition_load("pair"));
  object_convoy* convoy = convoy_scenes::convoy_scene_create(w_, zone_, at({0, 0, -30}));
  ASSERT_NE(convoy, nullptr);
  npc* lead = guy();
  npc* follower = guy({6, 0, 0});
  // Naming the convoy in a squad's orders does not fill the convoy's own member list, so the two
  // handles are written below. Entry 0 is the lead squad, which is why the same priority goes to
  // lead for one goal and to follower for the other.
  object_squad* first = squad(ORDERS_KIND_CONVOY, {lead, guy({1, 0, 1})}, convoy);
  object_squad* second = squad(ORDERS_KIND_CONVOY, {follower, guy({7, 0, 1})}, convoy);
  ASSERT_TRUE(first && second);
  convoy->members[0].squad = first->handle;
  convoy->members[1].squad = second->handle;
  npc* stray = guy({12, 0, 0});
  squad(ORDERS_KIND_DEFAULT, {stray});

  // The convoy has not been marked as started here, so both leaders get the waiting priority.
  EXPECT_EQ(rate(lead, "convoy_lead_goal"), AI_PRI_CONVOY);
  EXPECT_EQ(rate(follower, "convoy_lead_goal"), -1) << "not the lead squad";
  EXPECT_EQ(rate(follower, "convoy_follow_goal"), AI_PRI_CONVOY);
  EXPECT_EQ(rate(lead, "convoy_follow_goal"), -1) << "the lead squad follows nobody";
  EXPECT_EQ(rate(stray, "convoy_follow_goal"), -1) << "no convoy orders";
  EXPECT_EQ(rate(follower, "convoy_escort_goal"), -1) << "no escort state";

  ai_convoy_status* status = ai_convoy_status_take(convoy->handle);
  ASSERT_NE(status, nullptr);
  status->started = true;
  // Member states run parallel to the convoy's member list: state 2 goes to the lead squad and
  // state 3 to the second. With the convoy started, state 2 lowers the lead from 4500 to 1650, and
  // state 3 turns the second squad into the escort.
  status->member_state[0] = 2;
  status->member_state[1] = 3;
  // The vehicle is given to the squad and nobody is seated in it. The escort goal applies to the
  // follower although he stands on foot.
  second->vehicle = vehicle({6, 0, 4})->handle;
  EXPECT_EQ(rate(lead, "convoy_lead_goal"), AI_PRI_CONVOY_MOVING);
  EXPECT_EQ(rate(follower, "convoy_escort_goal"), AI_PRI_CONVOY_ESCORT);
  EXPECT_EQ(rate(lead, "convoy_escort_goal"), -1) << "state 2 is no escort";
  convoy_table_clear();
  nav_hooks_reset();
}

// Driver and passenger carry the same flag in the same car, so the seat is the one thing that
// separates 101000 from -1.
TEST_F(vehicle_goals_test, wait_passenger_clear_is_only_for_the_driver) {
  ::vehicle* v = nullptr;
  npc* d = driver(&v);
  npc* passenger = guy({1, 0, 0});
  seat(passenger, v, 1);
  for (npc* n : {d, passenger}) ai_npc_flag_set(n, AI_NF_PASSENGER_WAIT, true);
  EXPECT_EQ(rate(d, "wait_passenger_clear_goal"), 101000);
  EXPECT_EQ(rate(passenger, "wait_passenger_clear_goal"), -1);
  // The timer belongs to the vehicle's status, not to the character. While its 3000 ms run the
  // goal is refused even though the driver's waiting flag is still set.
  timestamp_set(ai_vehicle_status_take(v->handle)->driver_timer, 3000);
  EXPECT_EQ(rate(d, "wait_passenger_clear_goal"), -1) << "while the driver gets out";
  // A default timestamp stops the timer from refusing the goal, so the last check depends on the
  // cleared flag alone.
  ai_vehicle_status_take(v->handle)->driver_timer = timestamp{};
  ai_npc_flag_set(d, AI_NF_PASSENGER_WAIT, false);
  EXPECT_EQ(rate(d, "wait_passenger_clear_goal"), -1) << "not waiting";
}

TEST(convoy_decisions, follow_gives_4500_until_the_convoy_starts_whatever_the_state) {
  // Five states, -1 to 3, are crossed with both values of holds. Before the start neither argument
  // may change the result, even state 3 with holds set, which gives -1 once the convoy has
  // started.
  for (int state = -1; state <= 3; ++state) {
    for (bool holds : {false, true}) {
      EXPECT_EQ(ai_convoy_follow_priority(false, state, holds), 4500) << state << " " << holds;
      EXPECT_EQ(ai_convoy_lead_priority(false, state), 4500) << state;
    }
  }
  struct row {
    int state;
    bool holds;
    int follow;
  };
  // After the start, states 0 and 1 keep 4500, while 2 and -1 drop to 1650. State 3 appears twice
  // because holds decides it: true refuses following with -1, false still gives 1650.
  const row started[] = {{0, true, 4500}, {1, true, 4500},  {2, true, 1650},
                         {3, true, -1},   {3, false, 1650}, {-1, false, 1650}};
  for (const row& r : started) EXPECT_EQ(ai_convoy_follow_priority(true, r.state, r.holds), r.follow) << r.state;
  EXPECT_EQ(ai_convoy_lead_priority(true, 2), 1650);
  // The lead follows the same step as the follower: state 1 still rates 4500 although the convoy
  // has started, and state 2 rates 1650.
  EXPECT_EQ(ai_convoy_lead_priority(true, 1), 4500);
}

// The flyer search asks the vehicle-use rule book: the pilot needs "may pilot flyers", a flyer
// whose pilot seat is taken or that another human claims is passed over, as is one the rule book
// refuses (no NPC drivers, an unfriendly team's).
TEST_F(vehicle_goals_test, the_flyer_search_takes_the_strictly_nearest_usable_flyer) {
  // Two separate marks are involved. This flag makes the character a candidate for the goal, and
  // the NPC_F2_MAY_PILOT_FLYERS bit set further down lets the rule book accept it; with flyers
  // present and that bit missing the rating stays -1.
  npc* pilot = flagged(AI_NF_FLYER_PILOT);
  EXPECT_EQ(rate(pilot, "man_flyer_goal"), -1) << "no flyer";
  ::vehicle* far_one = vehicle({0, 0, 30}, true);
  ::vehicle* first = vehicle({20, 0, 0}, true);
  ::vehicle* second = vehicle({0, 0, -20}, true);  // as near as the first, later in the list
  // The distances are 30, 20 and 20 m. A later flyer replaces the best one when it is strictly
  // nearer, so the tie at 20 m stays with the earlier flyer.
  ASSERT_TRUE(far_one && first && second);
  EXPECT_EQ(ai_nearest_usable_flyer(pilot), nullptr) << "it may not pilot flyers";
  EXPECT_EQ(rate(pilot, "man_flyer_goal"), -1);
  pilot->npc_flags[2] |= NPC_F2_MAY_PILOT_FLYERS;
  EXPECT_EQ(ai_nearest_usable_flyer(pilot), first);
  EXPECT_EQ(rate(pilot, "man_flyer_goal"), 95000);
  ai_goal_context c;
  ASSERT_TRUE(before(pilot, "man_flyer_goal", &c));
  EXPECT_EQ(c.vehicle, first);

  // The claimer is a living human other than the pilot and sits nowhere near the flyer; the handle
  // in the vehicle's status is enough to pass it over. The search then moves on to the other flyer
  // at 20 m.
  ai_vehicle_status_take(first->handle)->claimer = guy({50, 0, 0})->handle;
  EXPECT_TRUE(flyer_is_claimed(first));
  EXPECT_EQ(ai_nearest_usable_flyer(pilot), second) << "claimed";
  seat(guy({60, 0, 0}), second, 0);
  EXPECT_TRUE(flyer_is_claimed(second));
  EXPECT_EQ(ai_nearest_usable_flyer(pilot), far_one) << "its pilot seat is taken";
  // A pilot seat only reserved counts while its reserver lives.
  npc* reserver = guy({70, 0, 0});
  // The slot is filled by hand because seat() would make the human a real occupant. Here the role
  // is a reservation, and claimed_seat 0 says that it is for the pilot seat.
  vehicle_occupant& slot = far_one->interaction.occupants[0];
  slot.human = reserver->handle;
  slot.role = OCCUPANT_RESERVED;
  slot.claimed_seat = 0;
  EXPECT_TRUE(flyer_is_claimed(far_one));
  EXPECT_EQ(ai_nearest_usable_flyer(pilot), nullptr) << "its pilot seat is reserved";
  // The slot still holds the dead human's handle, so the claim has to lapse through the check on
  // the reserver's life and not through any clean-up of the slot.
  reserver->hit_points = 0.0f;
  EXPECT_FALSE(flyer_is_claimed(far_one)) << "the reserver is dead";
  slot = vehicle_occupant{};
  make_hostile(far_one);
  EXPECT_EQ(ai_nearest_usable_flyer(pilot), nullptr) << "a hostile team's flyer";
  // Sharing the first flyer's info undoes the hostile team, which leaves the status flag set next
  // as the one reason for the refusal.
  far_one->info = first->info;
  ai_vehicle_status_take(far_one->handle)->flags |= AI_VEH_NO_NPC_DRIVERS;
  EXPECT_EQ(ai_nearest_usable_flyer(pilot), nullptr) << "no NPC drivers";
  EXPECT_EQ(rate(pilot, "man_flyer_goal"), -1);

  // Adopting the plan claims the flyer and records it as the vehicle in use.
  ai_vehicle_status_take(far_one->handle)->flags = 0;
  // With the flag gone the farthest flyer is usable again. It is also the only one left, as the
  // first is still claimed and the second has a human in its pilot seat.
  EXPECT_FALSE(flyer_is_claimed(far_one));
  ASSERT_TRUE(before(pilot, "man_flyer_goal", &c));
  EXPECT_EQ(c.vehicle, far_one);
  // The hook is called directly, without running the planner, on the context that before() filled.
  // It reads the chosen flyer from there, so it must follow a successful before() with the same
  // context.
  ai_goals().goals[ai_goal_row_find("man_flyer_goal")]->on_plan_found(pilot, c);
  EXPECT_EQ(pilot->ai_info->duty.vehicle_in_use, far_one->handle);
  EXPECT_EQ(pilot->ai_info->duty.road_index, 0);
  EXPECT_TRUE(flyer_is_claimed(far_one));
}

// The chase point's motion against the direction from the NPC to it: a target closing in at
// more than 1 m/s within 40 m (60 m before the chase is the current goal) is not chased on foot.
TEST_F(vehicle_goals_test, on_foot_the_chase_refuses_a_near_target_that_closes_in) {
  npc* n = guy();
  npc* prey = guy({0, 0, 30}, 0);
  target(n, prey);
  // The prey stands ahead metres along +z from the NPC, so a negative z velocity means closing in.
  // At 30 m a speed of 3 m/s is refused and 0.5 m/s accepted, because the limit is 1 m/s.
  struct row {
    const char* name;
    float ahead;
    vector3 velocity;
    bool current;
    bool accepted;
  };
  // The two 50 m rows differ in the current flag alone. 50 lies under the 60 m limit of a chase
  // not yet begun and over the 40 m limit of one under way, so the first is refused and the second
  // accepted. At 70 m neither limit reaches.
  const row rows[] = {
      {"30 m, closing in at 3 m/s", 30.0f, {0, 0, -3}, false, false},
      {"30 m, closing in at 0.5 m/s", 30.0f, {0, 0, -0.5f}, false, true},
      {"30 m, running off", 30.0f, {0, 0, 3}, false, true},
      {"50 m, closing in, not yet chasing", 50.0f, {0, 0, -3}, false, false},
      {"50 m, closing in, already chasing", 50.0f, {0, 0, -3}, true, true},
      {"70 m, closing in", 70.0f, {0, 0, -3}, false, true},
  };
  // Looked up once so that a row can install the very same goal object as the planner's current
  // goal, which is what selects the shorter 40 m limit.
  const ai_goal* chase = ai_goals().goals[ai_goal_row_find("chase_target_goal")];
  for (const row& r : rows) {
    // The prey is moved directly, while its awareness fact was added once before the loop. The
    // results still follow the distance of each row.
    prey->position = n->position + vector3{0.0f, 0.0f, r.ahead};
    prey->velocity = r.velocity;
    n->ai_info->planner.current_goal = r.current ? chase : nullptr;
    ai_goal_context c;
    EXPECT_EQ(before(n, "chase_target_goal", &c), r.accepted) << r.name;
    // The context's target is checked for accepted rows alone; a refused goal makes no promise
    // about what it leaves there.
    if (r.accepted) {
      EXPECT_EQ(c.target, prey) << r.name;
    }
  }
  // Clearing the goal brings back the 60 m limit, so the riding case repeats the first row
  // exactly: 30 m, 3 m/s, not yet chasing. On foot that was refused.
  n->ai_info->planner.current_goal = nullptr;
  // Riding, the same target is chased.
  prey->position = n->position + vector3{0.0f, 0.0f, 30.0f};
  prey->velocity = {0, 0, -3};
  seat(n, vehicle({-3, 0, 0}), 0);
  ai_goal_context c;
  EXPECT_TRUE(before(n, "chase_target_goal", &c));
}

// Two priorities are in play, 3900 for a far target and 2000 for a near one. The boundary depends
// on how the NPC moves: riding it lies between 30 and 45 m, and on foot a tank at hand lifts even
// 30 m to 3900.
TEST_F(vehicle_goals_test, chasing_on_foot_and_in_a_vehicle_by_distance) {
  npc* n = guy();
  npc* prey = guy({0, 0, 100}, 0);
  target(n, prey);
  EXPECT_EQ(rate(n, "chase_target_goal", target_known()), 3900) << "100 m on foot";
  EXPECT_EQ(rate(n, "chase_target_goal"), -1) << "the target is not known";
  prey->position = n->position + vector3{0, 0, 30};
  EXPECT_EQ(rate(n, "chase_target_goal", target_known()), 2000) << "30 m on foot";
  // On foot, the tank the rule book would have it drive: a known driverless one within 20 m.
  vehicle_info tank_row = car_info_;
  // A copy of the car's row with just the special type changed, so the tank differs from an
  // ordinary car in nothing else and the shared car row stays as it was.
  tank_row.special_vehicle_type = SPECIAL_VEHICLE_TANK;
  ::vehicle* tank = vehicle({0, 0, -15});
  tank->info = &tank_row;
  EXPECT_EQ(rate(n, "chase_target_goal", target_known()), 2000) << "a tank it does not know of";
  // The tank has not moved since the check above. Adding the awareness fact alone raises the
  // rating from 2000 to 3900.
  ai_awareness_add_object(aw(n), tank, AI_AW_VEHICLE, 1.0f, 0);
  EXPECT_EQ(rate(n, "chase_target_goal", target_known()), 3900) << "a known tank 15 m away";
  // The NPC still knows of the tank, so the drop back to 2000 comes from the distance: 21 m is
  // just past the 20 m reach.
  tank->position = n->position + vector3{0, 0, -21};
  EXPECT_EQ(rate(n, "chase_target_goal", target_known()), 2000) << "a known tank 21 m away";
  ::vehicle* v = vehicle({-3, 0, 0});
  seat(n, v, 0);
  EXPECT_EQ(rate(n, "chase_target_goal", target_known()), 2000) << "30 m riding";
  prey->position = n->position + vector3{0, 0, 45};
  EXPECT_EQ(rate(n, "chase_target_goal", target_known()), 3900) << "45 m riding";
  // The same scene has just rated 3900, which proves that the flag causes the refusal. It is
  // cleared again before the team changes, so that the civilian check does not pass because of the
  // flag.
  ai_npc_flag_set(n, AI_NF_NO_CHASE, true);
  EXPECT_EQ(rate(n, "chase_target_goal", target_known()), -1) << "never chases";
  ai_npc_flag_set(n, AI_NF_NO_CHASE, false);
  n->team = 2;
  EXPECT_EQ(rate(n, "chase_target_goal", target_known()), -1) << "civilians never chase";
}

// ---- one scene where each goal applies, one where it does not ----

using table = vehicle_goals_test;

// One row of the table. make builds the scene in the running test's fixture and returns the
// character to be rated; state supplies the world state for the rating. Both are plain function
// pointers, so the lambdas in the rows may capture nothing.
struct goal_case {
  const char* goal;
  const char* scene;
  // The exact priority, or -1 where the goal must not apply.
  int expected;
  npc* (*make)(table& t);
  ai_world_state (*state)();
};

// For goals whose scene does not depend on a known target; no world state bit is set.
ai_world_state nothing() { return {}; }

// Most refusals change one condition of an accepted scene, which shows which condition matters. A
// row's position becomes part of its test name, so inserting a row renames the tests of the rows
// after it.
const goal_case VEHICLE_CASES[] = {
    {"get_out_of_vehicle_goal", "riding, asked to leave", 150000,
     [](table& t) {
       npc* n = t.driver();
       ai_npc_flag_set(n, AI_NF_LEAVE_VEHICLE, true);
       return n;
     },
     nothing},
    {"get_out_of_vehicle_goal", "on foot, asked to leave", -1, [](table& t) { return t.flagged(AI_NF_LEAVE_VEHICLE); },
     nothing},
    {"get_back_on_navmesh_goal", "the vehicle left the mesh", 140000,
     [](table& t) {
       ::vehicle* v = nullptr;
       npc* n = t.driver(&v);
       // The mark sits in the vehicle's status, so the rating has to go from the driver to the car
       // he sits in.
       ai_vehicle_status_take(v->handle)->off_navmesh = true;
       return n;
     },
     nothing},
    {"get_back_on_navmesh_goal", "on the mesh", -1, [](table& t) { return t.driver(); }, nothing},
    {"drive_to_location_goal", "riding with the order", 115000,
     [](table& t) {
       npc* n = t.driver();
       ai_npc_flag_set(n, AI_NF_DRIVE_TO_LOCATION, true);
       return n;
     },
     nothing},
    {"drive_to_location_goal", "on foot with the order", -1,
     [](table& t) { return t.flagged(AI_NF_DRIVE_TO_LOCATION); }, nothing},
    {"man_flyer_goal", "a pilot and a free flyer", 95000,
     [](table& t) {
       t.vehicle({10, 0, 0}, true);
       npc* n = t.flagged(AI_NF_FLYER_PILOT);
       n->npc_flags[2] |= NPC_F2_MAY_PILOT_FLYERS;
       return n;
     },
     nothing},
    {"man_flyer_goal", "a pilot in a flyer that is not ready", -1,
     [](table& t) {
       npc* n = t.flagged(AI_NF_FLYER_PILOT);
       t.seat(n, t.vehicle({}, true), 0);
       return n;
     },
     nothing},
    {"drive_on_rail_goal", "a member of the running rail's ride squad", 90200,
     [](table& t) {
       // Both services must answer true, and the character must be driving as well. The refused
       // row below leaves the services untouched.
       activity_services_get().vrail_running = [] { return true; };
       activity_services_get().vrail_is_ride_squad_member = [](const human*) { return true; };
       return t.driver();
     },
     nothing},
    {"drive_on_rail_goal", "no rail runs", -1, [](table& t) { return t.driver(); }, nothing},
    {"wait_passenger_clear_goal", "the driver", 101000,
     [](table& t) {
       npc* n = t.driver();
       ai_npc_flag_set(n, AI_NF_PASSENGER_WAIT, true);
       return n;
     },
     nothing},
    {"wait_passenger_clear_goal", "on foot", -1, [](table& t) { return t.flagged(AI_NF_PASSENGER_WAIT); }, nothing},
    {"pull_off_road_goal", "its pull-over timer runs", 6001,
     [](table& t) {
       ::vehicle* v = nullptr;
       npc* n = t.driver(&v);
       // Three conditions meet here: the ambient bit on the driver, pull_over on the vehicle and
       // the running timer on the driver. The two rows that follow drop the ambient bit and the
       // timer in turn, and each rates -1.
       n->ai_info->pedestrian.flags |= AI_PED_AMBIENT;  // one of the traffic's drivers
       ai_vehicle_status_take(v->handle)->pull_over = true;
       timestamp_set(n->ai_info->duty.pull_over_timer, 4000);
       return n;
     },
     nothing},
    {"pull_off_road_goal", "a driver of nobody's traffic", -1,
     [](table& t) {
       ::vehicle* v = nullptr;
       npc* n = t.driver(&v);
       ai_vehicle_status_take(v->handle)->pull_over = true;
       timestamp_set(n->ai_info->duty.pull_over_timer, 4000);
       return n;
     },
     nothing},
    {"pull_off_road_goal", "no timer", -1,
     [](table& t) {
       ::vehicle* v = nullptr;
       npc* n = t.driver(&v);
       n->ai_info->pedestrian.flags |= AI_PED_AMBIENT;
       ai_vehicle_status_take(v->handle)->pull_over = true;
       return n;
     },
     nothing},
    {"drop_off_passengers_goal", "a passenger wants out", 4700,
     [](table& t) {
       ::vehicle* v = nullptr;
       npc* n = t.driver(&v);
       npc* p = t.guy({1, 0, 0});
       t.seat(p, v, 1);
       // The wish is set on the passenger in seat 1, while the character returned for rating is
       // the driver.
       p->npc_flags[1] |= NPC_F1_WANTS_OUT;
       return n;
     },
     nothing},
    {"drop_off_passengers_goal", "nobody wants out", -1, [](table& t) { return t.driver(); }, nothing},
    {"wait_for_passengers_goal", "a stopped vehicle with its driver", 4600, [](table& t) { return t.driver(); },
     nothing},
    {"wait_for_passengers_goal", "moving, an ally heading for a seat", 4600,
     [](table& t) {
       ::vehicle* v = nullptr;
       npc* n = t.driver(&v);
       // A standing vehicle waits for passengers whether or not anyone comes, as the row above
       // shows. Only in motion does the result hinge on an ally's plan.
       v->linear_velocity = {0, 0, 5};
       t.heads_for(t.guy({10, 0, 0}), v);
       return n;
     },
     nothing},
    {"wait_for_passengers_goal", "moving, an ally heading for another vehicle", -1,
     [](table& t) {
       ::vehicle* v = nullptr;
       npc* n = t.driver(&v);
       v->linear_velocity = {0, 0, 5};
       // The ally has the same boarding steps as in the row above, but his task names the other
       // car, so this driver has nobody to wait for.
       t.heads_for(t.guy({10, 0, 0}), t.vehicle({20, 0, 0}));
       return n;
     },
     nothing},

    {"wait_for_passengers_goal", "moving, nobody coming", -1,
     [](table& t) {
       ::vehicle* v = nullptr;
       npc* n = t.driver(&v);
       v->linear_velocity = {0, 0, 5};
       return n;
     },
     nothing},
    {"man_turret_in_vehicle_goal", "a car without a turret", -1,
     [](table& t) {
       npc* n = t.guy();
       n->vehicle_handle = t.vehicle({2, 0, 0})->handle;
       return n;
     },
     nothing},
    {"man_turret_in_vehicle_goal", "a civilian", -1,
     [](table& t) {
       npc* n = t.guy({}, 2);
       n->vehicle_handle = t.vehicle({2, 0, 0})->handle;
       return n;
     },
     nothing},
    {"loiter_flyer_goal", "a flyer with an enemy but no location", 1100,
     [](table& t) {
       npc* n = t.guy();
       t.seat(n, t.vehicle({}, true), 0);
       // The fact says that an enemy exists and gives no location. The car row below adds the same
       // fact, so the kind of vehicle decides between 1100 and -1.
       ai_awareness_add_object(t.aw(n), t.guy({30, 0, 0}, 0), AI_AW_ENEMY_EXISTS, 1.0f, 0);
       return n;
     },
     nothing},
    {"loiter_flyer_goal", "in a car", -1,
     [](table& t) {
       npc* n = t.driver();
       ai_awareness_add_object(t.aw(n), t.guy({30, 0, 0}, 0), AI_AW_ENEMY_EXISTS, 1.0f, 0);
       return n;
     },
     nothing},
    {"smash_building_goal", "a piece of 3000", 20000,
     [](table& t) {
       npc* n = t.guy();
       goal_scene::scene_prop* piece = t.scene_object(goal_scene::scene_piece_class(), {20, 0, 0});
       // Both smash rows build the same scene apart from the mass: 3000 is accepted and 2000
       // refused, so the limit lies between them.
       piece->mass = 3000.0f;
       t.squad(4, {n}, piece);
       return n;
     },
     nothing},
    {"smash_building_goal", "a piece of 2000", -1,
     [](table& t) {
       npc* n = t.guy();
       goal_scene::scene_prop* piece = t.scene_object(goal_scene::scene_piece_class(), {20, 0, 0});
       piece->mass = 2000.0f;
       t.squad(4, {n}, piece);
       return n;
     },
     nothing},
    {"chase_target_goal", "a target 100 m away", 3900,
     [](table& t) {
       npc* n = t.guy();
       t.target(n, t.guy({0, 0, 100}, 0));
       return n;
     },
     target_known},
    {"chase_target_goal", "a target 30 m away", 2000,
     [](table& t) {
       npc* n = t.guy();
       t.target(n, t.guy({0, 0, 30}, 0));
       return n;
     },
     target_known},
    {"chase_target_goal", "a target 100 m away, under house arrest", -1,
     [](table& t) {
       // Without this service answer the scene equals the 100 m row above, which rates 3900.
       activity_services_get().house_arrest_lists_npc = [](const npc*) { return true; };
       npc* n = t.guy();
       t.target(n, t.guy({0, 0, 100}, 0));
       return n;
     },
     target_known},
    {"chase_target_goal", "no target", -1, [](table& t) { return t.guy(); }, target_known},
    {"accompany_chase_target_goal", "the driver chases", 2900,
     [](table& t) {
       ::vehicle* v = nullptr;
       npc* d = t.driver(&v);
       // The driver's goal is written straight into his planner, since no planning runs here. The
       // passenger is the one rated, and he takes his cue from the driver of his vehicle.
       d->ai_info->planner.current_goal = ai_goals().goals[ai_goal_row_find("chase_target_goal")];
       npc* n = t.guy({1, 0, 0});
       t.seat(n, v, 1);
       return n;
     },
     nothing},
    {"accompany_chase_target_goal", "the driver idles", -1,
     [](table& t) {
       ::vehicle* v = nullptr;
       t.driver(&v);
       npc* n = t.guy({1, 0, 0});
       t.seat(n, v, 1);
       return n;
     },
     nothing},
    {"convoy_lead_goal", "no convoy", -1, [](table& t) { return t.driver(); }, nothing},
    {"convoy_follow_goal", "no convoy", -1, [](table& t) { return t.driver(); }, nothing},
    {"convoy_escort_goal", "no convoy", -1, [](table& t) { return t.driver(); }, nothing},
};

// Deriving from the fixture lets the test body hand itself to a row's make function, and every row
// gets a freshly built scene.
class vehicle_goal_cases : public vehicle_goals_test, public ::testing::WithParamInterface<goal_case> {};

TEST_P(vehicle_goal_cases, rates_as_its_scene_asks) {
  const goal_case& c = GetParam();
  // The scene has to be complete before the rating, and the world state is made separately because
  // make returns only the character.
  npc* n = c.make(*this);
  ASSERT_NE(n, nullptr);
  EXPECT_EQ(rate(n, c.goal, c.state()), c.expected) << c.goal << ": " << c.scene;
}

// The test library accepts letters, digits and underscores in a name and wants each name once.
// Several rows share a goal, so the index keeps them apart: the first two become
// get_out_of_vehicle_goal_0 and get_out_of_vehicle_goal_1.
std::string case_name(const ::testing::TestParamInfo<goal_case>& info) {
  std::string name = std::string(info.param.goal) + "_" + std::to_string(info.index);
  // The cast matters because isalnum is undefined for negative values, which a plain char can
  // hold.
  for (char& ch : name)
    if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
  return name;
}

INSTANTIATE_TEST_SUITE_P(every_vehicle_goal, vehicle_goal_cases, ::testing::ValuesIn(VEHICLE_CASES), case_name);

}  // namespace
}  // namespace vehicle_goals_cases
