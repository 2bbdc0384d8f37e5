// The vehicle despawns' choice of vehicle: the one the character sits in, else its squad's; a
// vehicle it does not sit in is walked to and boarded first; a seated passenger does not drive
// off from its seat and rides only behind a driver. The passenger then rides until it leaves.
#include "ai/behaviours/vehicle_despawn.h"

#include <gtest/gtest.h>

#include "ai/npc_ai_info.h"
#include "ai/planner/planner.h"
#include "ai/planner/world_state.h"
#include "ai/vehicle_actions/vehicle_catalogue.h"
#include "characters/npc.h"
#include "tests/ai/squad_car_bed.h"
#include "vehicles/vehicle.h"
#include "world/level_objects/squad.h"

namespace vehicle_despawn_cases {
namespace {

// Asks the two ways of leaving, driving off and riding along, for a plan under different seatings,
// and checks the cost, the vehicle the plan names and whether boarding it comes first. A cost of
// -1 stands for no plan. The second test hands the planned step to on_plan_adopted, checks the
// vehicle task the character then has, and runs the ride until the character is out of its
// vehicle. The rows of the first test share two cars, which are emptied after each row.
class vehicle_despawn_test : public squad_car_testing::squad_car_test {
 protected:
  // Clears the car's side only; the characters keep their own vehicle_handle. That is enough here
  // because each row makes new characters.
  static void empty(vehicle* v) {
    for (vehicle_occupant& o : v->interaction.occupants) o = vehicle_occupant{};
    v->interaction.occupant_count = 0;
    v->driver_handle = OBJECT_HANDLE_NONE;
  }
};

TEST_F(vehicle_despawn_test, the_leaving_vehicle_is_the_one_sat_in_else_the_squads_boarded_first) {
  enum where { ON_FOOT, DRIVER, PASSENGER, PASSENGER_BEHIND_A_DRIVER };
  struct cases {
    const char* name;
    where seat;
    bool squad_car;
    int drive, ride;   // the plan costs
    bool drive_board;  // the drive walks to and boards the squad's car
    bool ride_board;
  };
  const cases rows[] = {
      {"driving its own car", DRIVER, false, 1000, -1, false, false},
      {"on foot, the squad has a car", ON_FOOT, true, 1000, -1, true, false},
      {"on foot, no car", ON_FOOT, false, -1, -1, false, false},
      {"a passenger, the driver's seat free", PASSENGER, false, -1, -1, false, false},
      {"a passenger behind another driver", PASSENGER_BEHIND_A_DRIVER, false, -1, 2000, false, false},
      {"a passenger in a car not its squad's, the squad has one", PASSENGER_BEHIND_A_DRIVER, true, 1000, -1, true,
       false},
  };
  drive_despawn_action drive;
  passenger_despawn_action ride;
  vehicle* own = car({4.0f, 0.0f, 0.0f});
  vehicle* squads = car({-8.0f, 0.0f, 0.0f});
  ASSERT_TRUE(own && squads);
  for (const cases& c : rows) {
    npc* leader = thinker({0.0f, 0.0f, -3.0f});
    npc* n = thinker();
    object_squad* s = squad({leader, n});
    ASSERT_NE(s, nullptr) << c.name;
    info_.default_team = n->team;
    if (c.squad_car) squad_assign_vehicle(s, squads->handle);
    if (c.seat == DRIVER) seat(own, n, 0);
    if (c.seat == PASSENGER || c.seat == PASSENGER_BEHIND_A_DRIVER) seat(own, n, 1);
    if (c.seat == PASSENGER_BEHIND_A_DRIVER) seat(own, thinker({6.0f, 0.0f, 0.0f}), 0);
    const ai_goal_context goal = ai_goal_context_init(nullptr);
    struct {
      ai_action* action;
      int cost;
      bool board;
    } const plans[] = {{&drive, c.drive, c.drive_board}, {&ride, c.ride, c.ride_board}};
    for (const auto& p : plans) {
      // Fresh for each plan, so a vehicle or a fact left by the drive cannot satisfy the checks on
      // the ride.
      ai_step_context step;
      ai_world_state candidate;
      EXPECT_EQ(p.action->plan_cost(step, candidate, n, goal, nullptr), p.cost)
          << c.name << " " << p.action->display_name;
      if (p.cost < 0) continue;
      // A plan that boards names the squad's car even while the character sits in another one: in
      // the last row it is in seat 1 of own, and the drive still names squads.
      EXPECT_EQ(step.objects[0], (p.board ? squads : own)->handle) << c.name << " " << p.action->display_name;
      EXPECT_EQ(ai_world_state_has(candidate, WS_AT_VEHICLE) && ai_world_state_has(candidate, WS_IN_VEHICLE), p.board)
          << c.name << " " << p.action->display_name;
    }
    // Without this the driver of the first row would still hold seat 0 of own when the row with a
    // free driver's seat comes up.
    empty(own);
    empty(squads);
  }
}

TEST_F(vehicle_despawn_test, a_plan_to_leave_names_the_vehicle_and_the_seat_and_the_passenger_rides_while_seated) {
  npc* driver = thinker({2.0f, 0.0f, 0.0f});
  npc* n = thinker();
  vehicle* v = car({4.0f, 0.0f, 0.0f});
  ASSERT_NE(v, nullptr);
  seat(v, driver, 0);
  seat(v, n, 1);
  drive_despawn_action drive;
  ai_step_context step;
  ai_world_state candidate;
  ASSERT_EQ(drive.plan_cost(step, candidate, driver, ai_goal_context_init(nullptr), nullptr), 1000);
  // plan_cost has to come first, since it fills in the step that is handed over here.
  drive.on_plan_adopted(driver, step);
  EXPECT_EQ(vehicle_task_vehicle(driver), v);
  EXPECT_EQ(driver->ai_info->vehicle_task.role, VEHICLE_TASK_ROLE_DRIVER);
  passenger_despawn_action ride;
  ASSERT_EQ(ride.plan_cost(step, candidate, n, ai_goal_context_init(nullptr), nullptr), 2000);
  ride.on_plan_adopted(n, step);
  EXPECT_EQ(vehicle_task_vehicle(n), v);
  EXPECT_EQ(n->ai_info->vehicle_task.role, VEHICLE_TASK_ROLE_PASSENGER);
  ASSERT_EQ(ride.enter(n, nullptr), AI_STATUS_DONE);
  EXPECT_EQ(ride.update(n), AI_STATUS_RUNNING);
  // Only the character's side is cleared, and the car still lists it in seat 1, so the ride ends
  // on the character's own vehicle_handle.
  n->vehicle_handle = OBJECT_HANDLE_NONE;
  EXPECT_EQ(ride.update(n), AI_STATUS_FAILED) << "it left the vehicle";
}

}  // namespace
}  // namespace vehicle_despawn_cases
