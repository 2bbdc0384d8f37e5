// The escapes from the player in a vehicle: the car an escape takes (a known one the character may
// drive, not one a hostile driver left a moment ago), the default escape's plan (only from the
// player), its aim (no point off the roads: the car brakes and waits) and when it aims again.
#include <gtest/gtest.h>

#include "ai/behaviours/vehicle_despawn.h"
#include "ai/goals/goal_rules.h"
#include "ai/npc_ai_info.h"
#include "ai/perception/awareness.h"
#include "ai/planner/planner.h"
#include "characters/npc.h"
#include "characters/player.h"
#include "characters/teams.h"
#include "characters/vehicle_services.h"
#include "physics/physics_world.h"
#include "tests/ai/vehicle_actions/vehicle_scene.h"
#include "vehicles/ai_drive_record.h"
#include "vehicles/interaction/vehicle_interaction.h"
#include "vehicles/vehicle.h"

namespace vehicle_escape_cases {
namespace {

// Cars over a flat square of vehicle cells 150 m each way, seats answered as the game answers them.
class vehicle_escape_test : public vehicle_scene::vehicle_mesh_scene {
 protected:
  static void SetUpTestSuite() { ASSERT_NE(physics_world_init(), nullptr) << thread_scratch_text(); }
  void SetUp() override {
    vehicle_mesh_scene::SetUp();
    vehicle_scene::seats_answered_by_the_game();
  }
  void TearDown() override {
    character_vehicle_services_reset();
    vehicle_mesh_scene::TearDown();
  }
  void know(npc* n, vehicle* v) {
    ai_awareness_note_object(&n->ai_info->awareness, v, AI_AW_VEHICLE, 5.0f, 0, AI_AW_WRITE);
  }
};

TEST_F(vehicle_escape_test, the_escape_takes_a_known_car_but_not_one_a_hostile_driver_just_left) {
  npc* runner = thinker();
  npc* enemy = thinker({0.0f, 0.0f, 30.0f});
  ASSERT_TRUE(runner && enemy);
  enemy->team = runner->team == TEAM_VIZ ? TEAM_KORID : TEAM_VIZ;
  ASSERT_TRUE(human_team_attitude_is_hostile(runner, enemy->team));
  vehicle* left = car({6.0f, 0.0f, 0.0f});
  vehicle* free_car = car({-6.0f, 0.0f, 0.0f});
  ASSERT_TRUE(left && free_car);
  EXPECT_EQ(escape_vehicle_choice(runner), nullptr) << "it knows of no car";
  left->driver_handle = enemy->handle;
  left->driver_team = enemy->team;
  know(runner, left);
  EXPECT_EQ(escape_vehicle_choice(runner), nullptr) << "the enemy sits in it";
  timestamp_set(left->driver_left_time, 0);
  awareness_testing::advance_ms(5000);
  EXPECT_EQ(escape_vehicle_choice(runner), nullptr) << "the enemy left it 5 s ago";
  know(runner, free_car);
  EXPECT_EQ(escape_vehicle_choice(runner), free_car);
  ai_awareness_forget_object(&runner->ai_info->awareness, free_car, AI_AW_VEHICLE);
  awareness_testing::advance_ms(ESCAPE_DRIVER_RECORD_MS - 5000 + 1000);
  EXPECT_EQ(escape_vehicle_choice(runner), left) << "31 s on, the record is stale";
}

TEST_F(vehicle_escape_test, the_default_escape_is_planned_only_from_the_player_and_boards_first) {
  player* p = local_player({0.0f, 0.0f, 20.0f});
  npc* runner = thinker();
  npc* other = thinker({0.0f, 0.0f, -20.0f});
  ASSERT_TRUE(p && runner && other);
  vehicle* v = car({6.0f, 0.0f, 0.0f});
  ASSERT_NE(v, nullptr);
  know(runner, v);
  default_escape_player_action escape;
  ai_step_context step;
  ai_world_state candidate;
  ai_goal_context goal = ai_goal_context_init(nullptr);
  EXPECT_EQ(escape.plan_cost(step, candidate, runner, goal, nullptr), -1) << "no target";
  goal.target = other;
  EXPECT_EQ(escape.plan_cost(step, candidate, runner, goal, nullptr), -1) << "not from another character";
  goal.target = p;
  ASSERT_EQ(escape.plan_cost(step, candidate, runner, goal, nullptr), ESCAPE_COST);
  EXPECT_EQ(step.objects[0], v->handle);
  EXPECT_TRUE(ai_world_state_has(candidate, WS_AT_VEHICLE) && ai_world_state_has(candidate, WS_IN_VEHICLE))
      << "it walks to the car and gets in first";
}

// The driver makes for a vehicle cell 25 to 60 m from the player, away from him; with the player
// far beyond the cells there is no such point, and the car stands braked until the next aim.
TEST_F(vehicle_escape_test, the_default_escape_drives_to_a_point_25_to_60_m_from_the_player_or_waits) {
  player* p = local_player({0.0f, 0.0f, 30.0f});
  npc* driver = planner_owner();
  ASSERT_TRUE(p && driver);
  vehicle* v = car({0.0f, 0.0f, 0.0f});
  ASSERT_NE(v, nullptr);
  seat(v, driver, 0);
  default_escape_player_action escape;
  ASSERT_EQ(escape.enter(driver, nullptr), AI_STATUS_DONE) << thread_scratch_text();
  const ai_scripted_state& c = driver->ai_info->custom;
  ASSERT_FALSE(c.no_route);
  const float d = vector3_distance(c.point, p->position);
  EXPECT_GE(d, ESCAPE_POINT_MIN);
  EXPECT_LE(d, ESCAPE_POINT_MAX);
  EXPECT_GT(d, vector3_distance(v->position, p->position)) << "farther from him than the car";
  EXPECT_TRUE(v->ai_drive.mode == AI_DRIVE_MODE_ON);
  EXPECT_TRUE(timestamp_valid(c.action_timer) && !timestamp_elapsed(c.action_timer));
  EXPECT_EQ(escape.update(driver), AI_STATUS_RUNNING);

  p->set_transform(origin_ + vector3{0.0f, 0.0f, 900.0f}, p->orientation, true);
  ASSERT_EQ(escape.enter(driver, nullptr), AI_STATUS_DONE);
  EXPECT_TRUE(c.no_route) << "no cell within 60 m of him";
  EXPECT_FLOAT_EQ(c.point.x, v->position.x);
  EXPECT_EQ(escape.update(driver), AI_STATUS_RUNNING);
  player_set_local(nullptr);
  EXPECT_EQ(escape.update(driver), AI_STATUS_FAILED) << "no player to escape from";
}

TEST(vehicle_escape, the_default_escape_aims_again_when_the_timer_ends_or_the_point_is_reached) {
  const vector3 point{0.0f, 0.0f, 0.0f};
  struct {
    bool timer_elapsed, no_route;
    int drive_result;
    vector3 at;
    bool due;
  } const cases[] = {
      {false, false, 2, {20.0f, 0.0f, 0.0f}, false},  // driving on, far from the point
      {true, false, 2, {20.0f, 0.0f, 0.0f}, true},    // the timer ran out
      {false, false, 1, {20.0f, 0.0f, 0.0f}, true},   // arrived
      {false, false, 2, {11.9f, 8.0f, 0.0f}, true},   // within 12 m horizontally
      {false, false, 2, {12.1f, 0.0f, 0.0f}, false},
      {false, true, 1, {0.0f, 0.0f, 0.0f}, false},  // no route: only the timer
      {true, true, 2, {20.0f, 0.0f, 0.0f}, true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(escape_point_due(c.timer_elapsed, c.no_route, c.drive_result, c.at, point), c.due)
        << c.timer_elapsed << c.no_route << " " << c.drive_result << " " << c.at.x;
}

}  // namespace
}  // namespace vehicle_escape_cases
