// Fodder vehicles: the drive to 25 m in front of the player on his road, the catch-up that places
// a squad left 60 m behind ahead of him facing his path, parking without the fodder drive, the
// junction picked ahead of a road parameter, and the console's fodder orders.
#include "ai/vehicle_actions/fodder.h"

#include <gtest/gtest.h>

#include <vector>

#include "ai/npc_ai_info.h"
#include "ai/vehicle_actions/vehicle_catalogue.h"
#include "characters/player.h"
#include "game/road_network_wiring.h"
#include "tests/ai/squad_scene.h"
#include "tests/ai/vehicle_actions/vehicle_scene.h"
#include "world/level_objects/orders.h"

namespace fodder_cases {
namespace {

using vehicle_scene::advance_ms;
using vehicle_scene::vehicle_scene_test;

// A road along +z through the origin (nodes every 50 m from z = -200 to 200), the player on it
// facing +z, and a driver of a fodder squad seated in a car.
class fodder_test : public vehicle_scene_test {
 protected:
  void SetUp() override {
    vehicle_scene_test::SetUp();
    road_network_wiring_install_hooks();
    path_roads_world_load();
    goal_scenes::squad_scene_definitions_load();
    goal_scenes::squad_scene_members_install();
    road_ = road_along_z(0.0f, -200.0f, 9, {});
    ASSERT_NE(road_, nullptr) << thread_scratch_text();
    player_ = local_player({});
    driver_ = planner_owner({0.0f, 0.0f, 40.0f});
    v_ = car({0.0f, 0.0f, 40.0f});
    ASSERT_TRUE(player_ && driver_ && v_);
    seat(v_, driver_, 0);
    squad_ = goal_scenes::squad_scene_create(w_, zone_, origin_, ORDERS_KIND_FODDER, {driver_}, player_, &orders_);
    ASSERT_NE(squad_, nullptr);
    driver_->vehicle_flags |= NPC_VF_FODDER_DRIVE;
  }
  void TearDown() override {
    for (int32_t id : orders_) orders_free_by_id(id);
    vehicle_scene_test::TearDown();
  }
  object_path_road* road_along_z(float x, float z0, int count, const std::vector<road_junction_spec>& junctions) {
    std::vector<road_node_spec> nodes;
    for (int i = 0; i < count; ++i)
      nodes.push_back({origin_ + vector3{x, 0.0f, z0 + 50.0f * static_cast<float>(i)},
                       {0.0f, 0.0f, 50.0f / 3.0f / PATH_ROAD_TANGENT_SCALE},
                       4.0f});
    return road(nodes, junctions);
  }
  ai_action* fodder() { return const_cast<ai_action*>(ai_row_action("fodder_action")); }
  ai_vehicle_task& task() { return driver_->ai_info->vehicle_task; }

  object_path_road* road_ = nullptr;
  player* player_ = nullptr;
  npc* driver_ = nullptr;
  vehicle* v_ = nullptr;
  object_squad* squad_ = nullptr;
  std::vector<int32_t> orders_;
};

TEST_F(fodder_test, a_vehicle_ahead_on_the_players_road_drives_to_the_point_25_m_in_front_of_him) {
  const ai_goal_context goal;
  EXPECT_EQ(fodder()->base_cost(driver_, goal), FODDER_COST);
  v_->orientation.forward = {0.0f, 0.0f, -1.0f};
  ASSERT_EQ(fodder()->enter(driver_, nullptr), AI_STATUS_DONE);
  EXPECT_EQ(task().step_word_a, FODDER_PHASE_CHOOSE);
  EXPECT_EQ(fodder()->update(driver_), AI_STATUS_RUNNING);
  EXPECT_NEAR(vector3_distance(task().pursuit_point, origin_ + vector3{0.0f, 0.0f, 25.0f}), 0.0f, 0.01f);
  EXPECT_NE(v_->ai_drive.request_flags & AI_REQUEST_NO_LATERAL_OFFSET, 0) << "roads are followed without offset";
  // Leaving the step clears the speed cap it set; orders of another kind end the step.
  EXPECT_EQ(fodder()->exit(driver_, nullptr), AI_STATUS_DONE);
  orders_from_id(squad_->orders)->kind = 1;
  EXPECT_EQ(fodder()->base_cost(driver_, goal), -1);
  EXPECT_EQ(fodder()->update(driver_), AI_STATUS_DONE);
}

TEST_F(fodder_test, a_squad_60_m_behind_a_player_facing_away_is_placed_ahead_facing_his_path) {
  v_->position = origin_ + vector3{0.0f, 0.0f, -60.0f};
  ASSERT_EQ(fodder()->enter(driver_, nullptr), AI_STATUS_DONE);
  task().step_word_a = FODDER_PHASE_TO_LINK;
  task().pursuit_point = origin_ + vector3{30.0f, 0.0f, 80.0f};
  EXPECT_EQ(fodder()->update(driver_), AI_STATUS_RUNNING);
  EXPECT_NEAR(vector3_distance(squad_->position, origin_ + vector3{30.0f, 10.0f, 80.0f}), 0.0f, 0.01f);
  // Facing the point 100 m ahead of the player, horizontally.
  const vector3 want = vector3_normalized(vector3{-30.0f, 0.0f, 20.0f});
  EXPECT_NEAR(vector3_distance(squad_->orientation.forward, want), 0.0f, 0.01f);
  // 40 m behind is near enough: no catch-up.
  squad_->position = origin_;
  v_->position = origin_ + vector3{0.0f, 0.0f, -40.0f};
  EXPECT_EQ(fodder()->update(driver_), AI_STATUS_RUNNING);
  EXPECT_NEAR(vector3_length(squad_->position - origin_), 0.0f, 0.01f);
}

TEST_F(fodder_test, without_the_fodder_drive_the_vehicle_parks_where_it_stands) {
  ASSERT_EQ(fodder()->enter(driver_, nullptr), AI_STATUS_DONE);
  driver_->vehicle_flags &= ~NPC_VF_FODDER_DRIVE;
  const vector3 before = task().pursuit_point;
  EXPECT_EQ(fodder()->update(driver_), AI_STATUS_RUNNING);
  EXPECT_NEAR(vector3_distance(task().pursuit_point, before), 0.0f, 1e-4f) << "no new point is chosen";
  EXPECT_EQ(task().step_word_a, FODDER_PHASE_CHOOSE);
  EXPECT_EQ(v_->ai_drive.route_nodes, nullptr);
}

TEST_F(fodder_test, the_junction_picked_lies_ahead_in_the_travel_sign_at_the_least_distance) {
  object_path_road* side = road_along_z(300.0f, -200.0f, 3, {});
  ASSERT_NE(side, nullptr);
  object_path_road* main =
      road_along_z(600.0f, -200.0f, 9, {{side->handle, 1, 0}, {side->handle, 6, 0}, {side->handle, 3, 0}});
  ASSERT_NE(main, nullptr);
  const vector3 far{1e6f, 0.0f, 1e6f};
  EXPECT_EQ(fodder_pick_junction(main, nullptr, 2.0f, 1.0f, 1.0f, far, 0.0f), 2) << "node 3, one ahead";
  EXPECT_EQ(fodder_pick_junction(main, nullptr, 2.5f, 1.0f, 1.0f, far, 0.0f), 1) << "node 3 is only half a node on";
  EXPECT_EQ(fodder_pick_junction(main, nullptr, 4.0f, -1.0f, 1.0f, far, 0.0f), 2) << "backward";
  EXPECT_EQ(fodder_pick_junction(main, nullptr, 7.0f, 1.0f, 1.0f, far, 0.0f), -1) << "none ahead";
  // The node near the player is skipped.
  const vector3 near3 = path_road_get_node(main, 3)->position;
  EXPECT_EQ(fodder_pick_junction(main, nullptr, 2.0f, 1.0f, 1.0f, near3, FODDER_PLAYER_NEAR), 1);
}

TEST_F(fodder_test, the_console_gives_fodder_orders_and_the_drive_flag) {
  driver_->vehicle_flags &= ~NPC_VF_FODDER_DRIVE;
  orders_from_id(squad_->orders)->kind = 1;
  ASSERT_TRUE(orders_fodder(squad_, player_));
  orders_.push_back(squad_->orders);
  EXPECT_EQ(squad_orders_kind(squad_), ORDERS_KIND_FODDER);
  EXPECT_EQ(orders_from_id(squad_->orders)->target, player_->handle);
  EXPECT_NE(driver_->vehicle_flags & NPC_VF_FODDER_DRIVE, 0u);
  EXPECT_FALSE(orders_fodder(nullptr, player_));
}

}  // namespace
}  // namespace fodder_cases
