// Driving and flying to a destination: the travel point's road-or-mesh choice, the direct approach
// near the destination, the flyer's speed caps and low cruise height, the suspension of a drive
// that ended its plan and the vehicle's mark while it drives reinforcements.
#include "ai/vehicle_actions/travel.h"

#include <gtest/gtest.h>

#include <string>

#include "ai/driving/flyer_slots.h"
#include "ai/goals/goal_rules.h"
#include "ai/vehicle_actions/vehicle_catalogue.h"
#include "ai/vehicle_actions/vehicle_console.h"
#include "base/console.h"
#include "base/message.h"
#include "tests/ai/nav_fixture.h"
#include "tests/ai/vehicle_actions/vehicle_scene.h"

namespace travel_cases {
namespace {

using vehicle_scene::vehicle_scene_test;

TEST(travel_point, a_road_point_59_m_off_serves_a_far_vehicle_and_the_mesh_point_a_near_one) {
  const float road = 59.0f * 59.0f;
  struct row {
    bool road_near;
    float vehicle_distance;
    bool mesh;
  } rows[] = {
      {true, 200.0f, false},                         // far away: the road point
      {true, 118.5f, false},                         // just beyond twice the offset
      {true, 117.5f, true},                          // nearer than twice the offset: the mesh point
      {true, 14.0f, true},   {false, 500.0f, true},  // no road near the destination
  };
  for (const row& r : rows)
    EXPECT_EQ(travel_takes_mesh_point(r.road_near, r.vehicle_distance * r.vehicle_distance, road), r.mesh)
        << r.vehicle_distance;
}

TEST(travel_roads, roads_are_followed_only_15_m_or_more_away_unless_the_destination_lies_on_a_road) {
  struct row {
    bool wanted, on_road, flyer;
    float distance;
    bool follows;
  } rows[] = {
      {true, false, false, 14.0f, false},  // 14 m off the road: straight there though roads were chosen
      {true, false, false, 15.0f, true},  {true, true, false, 14.0f, true},
      {true, true, true, 100.0f, false},  {false, true, false, 100.0f, false},
  };
  for (const row& r : rows)
    EXPECT_EQ(travel_follows_roads(r.wanted, r.on_road, r.flyer, r.distance * r.distance), r.follows) << r.distance;
}

TEST(flyer_travel, the_speed_cap_and_the_low_cruise_height) {
  EXPECT_FLOAT_EQ(flyer_speed_cap(45.0f, FLYER_SPEED_LIMIT, FLYER_NO_SLOT_SPEED), 30.0f);
  EXPECT_FLOAT_EQ(flyer_speed_cap(12.0f, FLYER_SPEED_LIMIT, FLYER_NO_SLOT_SPEED), 12.0f);
  EXPECT_FLOAT_EQ(flyer_speed_cap(-1.0f, FLYER_SPEED_LIMIT, FLYER_NO_SLOT_SPEED), 30.0f);
  EXPECT_FLOAT_EQ(flyer_speed_cap(0.001f, FLYER_LOW_SPEED_LIMIT, FLYER_NO_SLOT_SPEED), 20.0f);
  EXPECT_FLOAT_EQ(flyer_speed_cap(45.0f, FLYER_SPEED_LIMIT, 25.0f), 25.0f);  // the slot's bound
  // The player at 100 over terrain at 40: 30 above the player.
  EXPECT_FLOAT_EQ(flyer_low_cruise_height(100.0f, true, 40.0f, true, 40.0f), 130.0f);
  EXPECT_FLOAT_EQ(flyer_low_cruise_height(100.0f, true, 40.0f, true, 150.0f), 160.0f);  // 10 above the peak
  EXPECT_FLOAT_EQ(flyer_low_cruise_height(100.0f, true, 90.0f, false, 0.0f), 130.0f);
  EXPECT_FLOAT_EQ(flyer_low_cruise_height(100.0f, true, 120.0f, false, 0.0f), 150.0f);
  EXPECT_FLOAT_EQ(flyer_low_cruise_height(100.0f, false, 0.0f, false, 0.0f), 130.0f);
}

TEST_F(vehicle_scene_test, the_travel_point_is_the_destination_on_the_mesh_and_nothing_without_mesh_or_road) {
  npc* n = thinker();
  vehicle* v = car({0.0f, 0.0f, 30.0f});
  ASSERT_TRUE(n && v);
  const vector3 p = origin_ + vector3{20.0f, 0.0f, 40.0f};
  vector3 out;
  bool road = true;
  EXPECT_FALSE(travel_point_choose(p, n, v, &out, &road));
  const nav_test_zone mesh(
      nav_grid{origin_.x - 100.0f, origin_.z - 100.0f, origin_.x + 100.0f, origin_.z + 100.0f, 10.0f, origin_.y});
  ASSERT_TRUE(travel_point_choose(p, n, v, &out, &road));
  EXPECT_LT(vector3_distance(out, p), 0.01f);
  EXPECT_FALSE(road);
}

TEST_F(vehicle_scene_test, a_drive_that_ends_its_plan_suspends_the_travel_for_15_s) {
  npc* n = planner_owner();
  vehicle* v = car({0.0f, 0.0f, 3.0f});
  ASSERT_TRUE(n && v);
  seat(v, n, 0);
  ai_action* drive = const_cast<ai_action*>(ai_row_action("goto_with_vehicle_action"));
  ASSERT_TRUE(ai_plan_append(&n->ai_info->planner, drive));
  vehicle_task_handle(n->ai_info) = v->handle;
  n->ai_info->vehicle_task.role = VEHICLE_TASK_ROLE_DRIVER;
  n->ai_info->vehicle_task.destination = v->position;  // arrived at once
  ASSERT_EQ(drive->enter(n, nullptr), AI_STATUS_DONE) << thread_scratch_text();
  EXPECT_EQ(v->ai_drive.mode, AI_DRIVE_MODE_ON);  // it took over the driving
  EXPECT_EQ(drive->update(n), AI_STATUS_DONE);
  EXPECT_TRUE(ai_planner_action_suspended(&n->ai_info->planner, drive));
  vehicle_scene::advance_ms(15100);
  EXPECT_FALSE(ai_planner_action_suspended(&n->ai_info->planner, drive));
  // Moving with a human, an ended drive is not suspended.
  const ai_goal* with_human = ai_goal_of_class("move_with_human_goal");
  ASSERT_NE(with_human, nullptr);
  n->ai_info->planner.current_goal = with_human;
  EXPECT_EQ(drive->update(n), AI_STATUS_DONE);
  EXPECT_FALSE(ai_planner_action_suspended(&n->ai_info->planner, drive)) << "under move with human";
  n->ai_info->planner.current_goal = nullptr;
  // With a step after it, the drive is not suspended.
  ASSERT_TRUE(ai_plan_append(&n->ai_info->planner, ai_row_action("get_out_of_vehicle_action")));
  EXPECT_EQ(drive->update(n), AI_STATUS_DONE);
  EXPECT_FALSE(ai_planner_action_suspended(&n->ai_info->planner, drive));
  // The drive marks its vehicle as driving reinforcements exactly while that is the goal.
  n->ai_info->planner.current_goal = ai_goal_of_class("reinforcement_goal");
  ASSERT_NE(n->ai_info->planner.current_goal, nullptr);
  drive->update(n);
  EXPECT_TRUE(v->ai_drive.request_flags & AI_REQUEST_REINFORCEMENT) << "under the reinforcement goal";
  n->ai_info->planner.current_goal = with_human;
  drive->update(n);
  EXPECT_FALSE(v->ai_drive.request_flags & AI_REQUEST_REINFORCEMENT) << "under another goal";
  n->ai_info->planner.current_goal = nullptr;
  // Its vehicle destroyed, the step fails at once.
  v->veh_flags |= VEH_F_DESTROYED;
  EXPECT_EQ(drive->update(n), AI_STATUS_FAILED);
}

}  // namespace
}  // namespace travel_cases

// A point that is not three finite numbers is refused with the usage, before any character is sought.
TEST(npc_drive_to_command, a_point_of_other_than_three_finite_numbers_is_refused) {
  ASSERT_TRUE(vehicle_actions_console_register());
  for (const char* line : {"npc_drive_to nobody 1 nan 2", "npc_drive_to nobody 1 inf 2", "npc_drive_to nobody 1 x 2"}) {
    console_execute(line);
    EXPECT_NE(std::string(thread_scratch_text()).find("Usage: npc_drive_to"), std::string::npos) << line;
  }
  console_execute("npc_drive_to nobody 1 2 3");
  EXPECT_EQ(std::string(thread_scratch_text()).find("Usage"), std::string::npos)
      << "a good point looks for the character";
}
