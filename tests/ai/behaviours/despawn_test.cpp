// Despawning on foot: the request, the planner's choice among the despawn actions by cost, the
// flight-point search away from the player, and the walk-away's re-plan timer (with no way out
// it stops and waits 2 to 3 s before it searches again, never moving to a point it did not find).
#include "ai/behaviours/despawn.h"
#include "ai/behaviours/vehicle_despawn.h"
#include "ai/combat/combat_probes.h"
#include "world/level_objects/path_road.h"

#include <gtest/gtest.h>

#include <cmath>

#include "ai/goals/goal_rules.h"
#include "ai/npc_ai_info.h"
#include "ai/planner/action_registry.h"
#include "ai/planner/goal_table.h"
#include "ai/planner/planner.h"
#include "characters/npc.h"
#include "characters/path_following.h"
#include "characters/player.h"
#include "tests/ai/behaviour_bed.h"

namespace despawn_cases {
namespace {

class despawn_test : public behaviour_bed::thinker_test {
 protected:
  npc_ai_info& info() { return *n_->ai_info; }
  // The plan's last step: the despawn action itself (a weapon may be drawn before it).
  const char* last_step() {
    const ai_action* a = ai_plan_action_at(&info().planner, ai_plan_length(&info().planner) - 1);
    return a ? a->display_name : "none";
  }
};

TEST_F(despawn_test, a_request_sets_the_flag_and_deadline_and_the_plan_walks_away_unless_threatened) {
  ASSERT_NE(local_player({0.0f, 0.0f, -30.0f}), nullptr);
  ASSERT_TRUE(ai_request_despawn(n_, 5000, OBJECT_HANDLE_NONE));
  EXPECT_TRUE(ai_npc_flag_get(n_, AI_NF_DESPAWN_REQUESTED));
  EXPECT_GT(timestamp_time_left(n_->despawn_deadline), 4900);
  EXPECT_NE(info().planner.flags & AI_PLANNER_REPLAN, 0);
  EXPECT_FALSE(ai_request_despawn(nullptr, -1, OBJECT_HANDLE_NONE));

  const ai_goal* despawn = ai_goal_of_class("despawn_goal");
  ASSERT_TRUE(plan(n_, despawn));
  EXPECT_STREQ(last_step(), "default despawn");

  // A current target human and a loaded firearm: the armed retreat (200) wins.
  npc* enemy = make_npc({0.0f, 0.0f, 10.0f}, "guard");
  ASSERT_NE(enemy, nullptr);
  ASSERT_NE(arm(n_, "rifle"), nullptr);
  n_->status.target = enemy->handle;
  ASSERT_TRUE(plan(n_, despawn));
  EXPECT_STREQ(last_step(), "retreat despawn");
  EXPECT_TRUE(despawn_threatened(n_));

  // A despawn object wins over both (100).
  ASSERT_TRUE(ai_request_despawn(n_, -1, enemy->handle));
  EXPECT_FALSE(timestamp_valid(n_->despawn_deadline));
  ASSERT_TRUE(plan(n_, despawn));
  EXPECT_STREQ(last_step(), "despawn at object");
}

TEST_F(despawn_test, the_flight_point_lies_away_from_the_player_between_4_and_20_m) {
  walkable(24.0f);
  const vector3 away{0.0f, 0.0f, 1.0f};
  vector3 point{NAN, NAN, NAN};
  int found = 2;
  for (int attempts = 0; found == 2 && attempts < 10; ++attempts)
    found = ai_flee_point_search(away, n_, DESPAWN_FLIGHT_MIN, DESPAWN_FLIGHT_MAX, attempts, &point);
  ASSERT_EQ(found, 1);
  ASSERT_TRUE(std::isfinite(point.x) && std::isfinite(point.z));
  const float d = std::sqrt(vector3_distance_squared_xz(point, n_->position));
  EXPECT_GE(d, DESPAWN_FLIGHT_MIN);
  EXPECT_LE(d, DESPAWN_FLIGHT_MAX + 0.5f);
  EXPECT_GT(point.z - n_->position.z, 0.0f) << "away from the player";
  EXPECT_EQ(ai_flee_point_search(away, n_, 4.0f, 20.0f, -1, &point), 0);
}

TEST_F(despawn_test, against_the_mesh_edge_across_his_flight_the_point_lies_along_the_edge) {
  walkable(24.0f);
  // 0.3 m inside the square's north edge with a wall beyond it, fleeing north: the walk probes
  // north end at the edge and the other candidates stand in the wall; a side probe walks along it.
  box({0.0f, 1.0f, 26.0f}, {30.0f, 2.0f, 2.1f});
  n_->set_transform(n_->position + vector3{0.0f, 0.0f, 23.7f}, n_->orientation, true);
  const vector3 away{0.0f, 0.0f, 1.0f};
  vector3 point{NAN, NAN, NAN};
  int found = 2;
  int attempts = 0;
  for (; found == 2 && attempts < 10; ++attempts)
    found = ai_flee_point_search(away, n_, DESPAWN_FLIGHT_MIN, DESPAWN_FLIGHT_MAX, attempts, &point);
  ASSERT_EQ(found, 1);
  EXPECT_GT(attempts, RETREAT_CANDIDATES) << "found by a side probe, after every candidate of the flight";
  EXPECT_GE(std::fabs(point.x - n_->position.x), DESPAWN_FLIGHT_MIN) << "along the edge";
  EXPECT_LE(point.z, n_->position.z + 0.3f) << "on the mesh";
}

TEST_F(despawn_test, without_a_way_out_the_walk_away_stops_and_searches_again_only_after_2_to_3_s) {
  ASSERT_NE(local_player({0.0f, 0.0f, -10.0f}), nullptr);  // too near to vanish, in view or not
  ASSERT_TRUE(ai_request_despawn(n_, -1, OBJECT_HANDLE_NONE));
  const ai_action* walk = action_named("default_despawn_action");
  ASSERT_TRUE(adopt(n_, {walk}));
  run(n_, 1);  // enter: the set-up
  // No mesh: every candidate of the search is refused until none is left.
  for (int i = 0; i < 12 && !info().custom.no_route; ++i) run(n_, 1, 10);
  ASSERT_TRUE(info().custom.no_route);
  const int32_t left = timestamp_time_left(info().custom.action_timer);
  EXPECT_GE(left, DESPAWN_REPLAN_MIN_MS - 20);
  EXPECT_LE(left, DESPAWN_REPLAN_MAX_MS);
  const timestamp armed = info().custom.action_timer;
  run(n_, 18, 100);  // 1.8 s
  EXPECT_EQ(info().custom.action_timer.value, armed.value) << "no new search while the timer runs";
  run(n_, 15, 100);  // past 3 s: a new search has started
  EXPECT_NE(info().custom.action_timer.value, armed.value);
  EXPECT_FALSE(human_has_path(n_)) << "never a move to a point that was not found";
}

TEST_F(despawn_test, the_walk_away_fails_without_a_player) {
  ASSERT_TRUE(ai_request_despawn(n_, -1, OBJECT_HANDLE_NONE));
  despawn_walk_away_setup(n_);
  EXPECT_EQ(despawn_walk_away(n_, DESPAWN_WALK), AI_STATUS_FAILED);
}

}  // namespace
}  // namespace despawn_cases

namespace vehicle_despawn_cases {
namespace {

TEST(vehicle_despawn, the_pilot_aims_300_m_straight_away_from_the_player) {
  const vector3 flyer{10.0f, 40.0f, 0.0f};
  const vector3 exit = despawn_flyer_exit_point(vector3{10.0f, 0.0f, -20.0f}, flyer);
  EXPECT_FLOAT_EQ(exit.x, 10.0f);
  EXPECT_FLOAT_EQ(exit.y, 40.0f);
  EXPECT_FLOAT_EQ(exit.z, 300.0f);
  // The player straight below: a fixed horizontal direction, never a point that is not finite.
  const vector3 above = despawn_flyer_exit_point(vector3{10.0f, 0.0f, 0.0f}, flyer);
  EXPECT_TRUE(std::isfinite(above.x) && std::isfinite(above.z));
  EXPECT_FLOAT_EQ(std::sqrt(vector3_distance_squared_xz(above, flyer)), DESPAWN_FLYER_EXIT);
}

TEST(vehicle_despawn, the_road_escape_hops_to_another_random_node_within_30_m) {
  object_path_road road;
  path_road_node nodes[5];
  road.nodes = nodes;
  road.node_count = 5;
  bool seen[5] = {};
  for (int i = 0; i < 200; ++i) {
    const int pick = escape_road_pick_node(&road, 2);
    ASSERT_GE(pick, 0);
    ASSERT_LT(pick, 5);
    EXPECT_NE(pick, 2) << "a new node";
    seen[pick] = true;
  }
  EXPECT_TRUE(seen[0] && seen[1] && seen[3] && seen[4]);
  road.node_count = 0;
  EXPECT_EQ(escape_road_pick_node(&road, -1), -1);
  road.nodes = nullptr;
  const vector3 node{0.0f, 0.0f, 0.0f};
  EXPECT_TRUE(escape_road_should_hop(vector3{29.9f, 5.0f, 0.0f}, node, 2));
  EXPECT_FALSE(escape_road_should_hop(vector3{30.1f, 0.0f, 0.0f}, node, 2));
  EXPECT_TRUE(escape_road_should_hop(vector3{80.0f, 0.0f, 0.0f}, node, 1)) << "arrived";
}

}  // namespace
}  // namespace vehicle_despawn_cases
