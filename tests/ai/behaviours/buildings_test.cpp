// Entering and leaving buildings: the door an entrance is entered by over its usable links, the
// free leave for a character already on the foot mesh (never for the goals that leave on their
// own), and the run out of an active demolition area.
#include "ai/behaviours/buildings.h"

#include <gtest/gtest.h>

#include "ai/goals/goal_rules.h"
#include "ai/navigation/nav_blocked_navpoints.h"
#include "ai/planner/goal_table.h"
#include "characters/npc.h"
#include "services/activity_services.h"
#include "tests/ai/behaviour_bed.h"
#include "tests/world/level_objects/road_fixture.h"

namespace building_cases {
namespace {

class building_doors : public road_world {
 protected:
  void TearDown() override {
    nav_blocked_navpoints_allow(false);
    road_world::TearDown();
  }
};

TEST_F(building_doors, an_entrance_is_entered_by_its_first_usable_link_to_a_path_or_placed_transition) {
  navpoint* ladder = point({0, 0, 0}, NAVPOINT_LADDER);
  navpoint* door = point({2, 0, 0}, NAVPOINT_PATH);
  navpoint* entrance = point({1, 0, 0}, NAVPOINT_TRANSITION, {ladder->handle, door->handle});
  ASSERT_TRUE(ladder && door && entrance);
  EXPECT_EQ(building_door_of(entrance), door) << "the ladder is no door";
  EXPECT_EQ(building_door_of(nullptr), nullptr);
  // A blocked door does not count unless blocked navpoints are allowed.
  door->blocked = 1;
  EXPECT_EQ(building_door_of(entrance), nullptr);
  nav_blocked_navpoints_allow(true);
  EXPECT_EQ(building_door_of(entrance), door);
}

using leave_test = behaviour_bed::thinker_test;

TEST_F(leave_test, a_character_on_the_mesh_leaves_for_free_except_for_the_goals_that_leave_on_their_own) {
  ai_action* leave = const_cast<ai_action*>(action_named("leave_building_action"));
  ASSERT_NE(leave, nullptr);
  const ai_goal_context idle = ai_goal_context_init(ai_goal_of_class("idle_goal"));
  EXPECT_EQ(leave->base_cost(n_, idle), -1) << "off the mesh with no building in reach";
  walkable();
  EXPECT_EQ(leave->base_cost(n_, idle), 0);
  for (const char* goal : {"flee_to_safety_goal", "flee_enemies_goal", "react_goal"})
    EXPECT_EQ(leave->base_cost(n_, ai_goal_context_init(ai_goal_of_class(goal))), -1) << goal;
}

TEST(leave_speed, the_walk_out_runs_inside_an_active_demolition_area) {
  EXPECT_EQ(leave_building_speed({0, 0, 0}), BUILDING_WALK);
  activity_services_get().raid_demolition_area_contains = [](const vector3& p) { return p.x < 10.0f; };
  EXPECT_EQ(leave_building_speed({0, 0, 0}), BUILDING_RUN);
  EXPECT_EQ(leave_building_speed({20, 0, 0}), BUILDING_WALK);
  activity_services_reset();
}

}  // namespace
}  // namespace building_cases
