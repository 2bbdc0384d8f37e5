// The flights' branches that need a seated driver: who may flee in a car, the road or the off-road
// point by the kind of danger, the chased car's off-road window, and the car leaving a demolition
// area (the passenger only rides, the driver picks a new exit point every 2000..2500 ms).
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "ai/behaviour_hooks.h"
#include "ai/civilian/safe_buildings.h"
#include "ai/civilian/vehicle_flight.h"
#include "ai/driving/route_nodes.h"
#include "ai/goals/danger_goals.h"
#include "ai/npc_ai_info.h"
#include "ai/perception/look_state.h"
#include "base/random.h"
#include "base/timestamp.h"
#include "characters/npc.h"
#include "characters/teams.h"
#include "characters/vehicle_services.h"
#include "game/road_network_wiring.h"
#include "physics/physics_world.h"
#include "tests/ai/vehicle_actions/vehicle_scene.h"
#include "vehicles/ai_drive_record.h"
#include "vehicles/interaction/vehicle_interaction.h"
#include "world/level_objects/path_road.h"
#include "world/object_type_registry.h"

namespace vehicle_flight_edge_cases {
namespace {

using vehicle_scene::advance_ms;

// The danger entry the flights read: a vehicle seen as a threat near the NPC, or an explosion.
constexpr uint32_t VEHICLE_THREAT_FLAGS = 0x420 | AI_AW_F_NEAR;

class flight_edges : public vehicle_scene::vehicle_mesh_scene {
 protected:
  static void SetUpTestSuite() { ASSERT_NE(physics_world_init(), nullptr) << thread_scratch_text(); }
  void SetUp() override {
    vehicle_mesh_scene::SetUp();
    vehicle_scene::seats_answered_by_the_game();
    driver_ = planner_owner();
    car_ = car({0.0f, 0.0f, 0.0f});
    ASSERT_TRUE(driver_ && car_);
    driver_->team = TEAM_CIVILIAN;
    seat(car_, driver_, 0);
    npc_refuge_flag_set(driver_, AI_REFUGE_AMBIENT_PEDESTRIAN, true);
    random_seed(5);
  }
  void TearDown() override {
    vehicle_driver_panic_set(false);
    behaviour_hooks_reset();
    character_vehicle_services_reset();
    vehicle_mesh_scene::TearDown();
  }
  // Written anew (its time now) where it is known already.
  void know_vehicle(npc* n, vehicle* v) {
    if (ai_awareness_entry* e = ai_awareness_find_entry(aw(n), v->handle, AI_AW_VEHICLE)) {
      ai_awareness_update_entry(aw(n), e, v->position, 1.0f, VEHICLE_THREAT_FLAGS, AI_AW_WRITE);
      return;
    }
    ai_awareness_new_entry(aw(n), v->handle, AI_AW_VEHICLE, OBJECT_TYPE_VEHICLE, v->position, 1.0f,
                           VEHICLE_THREAT_FLAGS);
  }
  // The chaser moves to the point ahead of the car (+z) or behind it and is seen there.
  void chaser_at(vehicle* chaser, float z) {
    chaser->set_transform(origin_ + vector3{0.0f, 0.0f, z}, chaser->orientation, false);
    know_vehicle(driver_, chaser);
  }
  // A road along x through the scene, 20 m north of the car: its far end lies 600 m away.
  object_path_road* road_north() {
    road_network_wiring_install_hooks();
    path_roads_world_load();
    route_node_pool_bind();
    route_node_pool_reset();
    std::vector<road_node_spec> nodes;
    for (int i = 0; i < 13; ++i)
      nodes.push_back({origin_ + vector3{-300.0f + 50.0f * static_cast<float>(i), 0.0f, 20.0f},
                       {50.0f / 3.0f / PATH_ROAD_TANGENT_SCALE, 0.0f, 0.0f},
                       4.0f});
    return road(nodes);
  }
  npc* driver_ = nullptr;
  vehicle* car_ = nullptr;
};

TEST_F(flight_edges, only_an_ambient_pedestrian_at_the_wheel_of_its_own_car_may_flee_in_it) {
  npc* rider = planner_owner({2.0f, 0.0f, 0.0f});
  npc* walker = planner_owner({4.0f, 0.0f, 0.0f});
  ASSERT_TRUE(rider && walker);
  rider->team = walker->team = TEAM_CIVILIAN;  // a stranger beside the driver would stop it driving
  seat(car_, rider, 1);
  npc_refuge_flag_set(rider, AI_REFUGE_AMBIENT_PEDESTRIAN, true);
  npc_refuge_flag_set(walker, AI_REFUGE_AMBIENT_PEDESTRIAN, true);
  flee_in_vehicle_action flight;
  const ai_goal_context goal;
  const struct {
    const char* name;
    npc* who;
    bool ambient;
    int32_t cost;
  } cases[] = {
      {"the ambient driver", driver_, true, VEHICLE_FLIGHT_COST},
      {"a driver without the ambient flag", driver_, false, -1},
      {"an ambient passenger", rider, true, -1},
      {"an ambient pedestrian on foot", walker, true, -1},
  };
  for (const auto& c : cases) {
    npc_refuge_flag_set(c.who, AI_REFUGE_AMBIENT_PEDESTRIAN, c.ambient);
    EXPECT_EQ(flight.base_cost(c.who, goal), c.cost) << c.name;
  }
  // The chased form also needs the goal's target to be a vehicle.
  npc_refuge_flag_set(driver_, AI_REFUGE_AMBIENT_PEDESTRIAN, true);
  flee_in_vehicle_xtreme_action chased;
  EXPECT_EQ(chased.base_cost(driver_, goal), -1);
  vehicle* chaser = car({0.0f, 0.0f, -30.0f});
  ASSERT_NE(chaser, nullptr);
  ai_goal_context by_car;
  by_car.target = chaser;
  EXPECT_EQ(chased.base_cost(driver_, by_car), VEHICLE_FLIGHT_COST);
  EXPECT_EQ(chased.base_cost(rider, by_car), -1);
}

TEST_F(flight_edges, a_vehicle_danger_takes_the_off_road_point_and_an_explosion_the_road) {
  ASSERT_NE(road_north(), nullptr);
  flee_in_vehicle_action flight;
  // An explosion 10 m south: the road's point, beyond 150 m of it.
  ai_awareness_new_entry(aw(driver_), OBJECT_HANDLE_NONE, AI_AW_EXPLOSION, -1, origin_ + vector3{0.0f, 0.0f, -10.0f},
                         1.0f, 0);
  ASSERT_EQ(flight.enter(driver_, nullptr), AI_STATUS_DONE) << thread_scratch_text();
  EXPECT_EQ(driver_->ai_info->flee.step_counter, 1) << "the road point";
  EXPECT_NEAR(driver_->ai_info->flee.destination.z, origin_.z + 20.0f, 0.5f) << "on the road";
  EXPECT_TRUE(car_->ai_drive.mode == AI_DRIVE_MODE_ON) << "the driving record is switched on";
  ASSERT_EQ(flight.exit(driver_, nullptr), AI_STATUS_DONE);

  // A vehicle there instead: the off-road point, away from it over the vehicle cells.
  ai_awareness_clear_kind(aw(driver_), AI_AW_EXPLOSION);
  vehicle* chaser = car({0.0f, 0.0f, -10.0f});
  ASSERT_NE(chaser, nullptr);
  know_vehicle(driver_, chaser);
  ASSERT_EQ(flight.enter(driver_, nullptr), AI_STATUS_DONE) << thread_scratch_text();
  EXPECT_EQ(driver_->ai_info->flee.step_counter, 0) << "the off-road point";
  EXPECT_GT(vector3_distance(driver_->ai_info->flee.destination, chaser->position),
            vector3_distance(car_->position, chaser->position));
}

TEST_F(flight_edges, a_chaser_seen_ahead_keeps_the_car_off_the_roads_for_10_s) {
  vehicle* chaser = car({0.0f, 0.0f, 20.0f});  // ahead: the car faces +z
  ASSERT_NE(chaser, nullptr);
  know_vehicle(driver_, chaser);
  flee_in_vehicle_xtreme_action chased;
  npc_ai_info* info = driver_->ai_info;
  ASSERT_EQ(chased.enter(driver_, nullptr), AI_STATUS_DONE) << thread_scratch_text();
  EXPECT_EQ(info->flee.step_counter, 0) << "off the roads";
  // The chaser falls behind: the window runs from when it was last seen ahead.
  const struct {
    float chaser_z;
    int32_t advance_ms;
    int32_t roads;
  } steps[] = {{-20.0f, 5000, 0}, {-20.0f, 4900, 0}, {-20.0f, 200, 1},
               {20.0f, 100, 0},   {-20.0f, 9900, 0}, {-20.0f, 200, 1}};
  for (const auto& s : steps) {
    advance_ms(s.advance_ms);
    chaser_at(chaser, s.chaser_z);
    chased.update(driver_);
    EXPECT_EQ(info->flee.step_counter, s.roads) << "chaser at " << s.chaser_z << " after " << s.advance_ms << " ms";
  }

  // A chaser behind from the start never holds the car off the roads.
  ASSERT_EQ(chased.exit(driver_, nullptr), AI_STATUS_DONE);
  ASSERT_EQ(chased.enter(driver_, nullptr), AI_STATUS_DONE);
  // The bed's drive ends its first route at once, and the leg's arrival picks a new off-road point;
  // the next update's leg is driven by road.
  chased.update(driver_);
  chased.update(driver_);
  EXPECT_EQ(info->flee.step_counter, 1);
}

class demolition_car : public flight_edges {
 protected:
  void SetUp() override {
    flight_edges::SetUp();
    prop_block block;
    const vector3 at = origin_ + vector3{0.0f, 0.0f, -15.0f};
    const float xyz[3] = {at.x, at.y, at.z};
    prop_block_set_value(&block, pk_just_pos.hash, xyz, sizeof xyz);
    building_ = object_create(w_, object_type_id("zvk_mover"), &block, zone_, OBJECT_HANDLE_NONE);
    prop_block_free(&block);
    ASSERT_NE(building_, nullptr) << thread_scratch_text();
    ASSERT_EQ(building_->subtype, OBJECT_SUBTYPE_BUILDING_MOVER);
  }
  void aim_at_building(npc* n) {
    ai_awareness_set_target(aw(n), building_->handle, -1, AI_LOOK_OBJECT, AI_AIM_AUTOMATIC, -1);
  }
  object* building_ = nullptr;
};

TEST_F(demolition_car, the_passenger_only_rides_and_the_driver_picks_a_new_exit_every_2000_to_2500_ms) {
  npc* rider = planner_owner({2.0f, 0.0f, 0.0f});
  ASSERT_NE(rider, nullptr);
  rider->team = TEAM_CIVILIAN;
  seat(car_, rider, 1);
  leave_demolition_vehicle_action leave;
  ai_step_context step;
  ai_world_state candidate{};
  const ai_goal_context goal;
  ASSERT_EQ(leave.plan_cost(step, candidate, rider, goal, nullptr), VEHICLE_FLIGHT_COST);
  leave.on_plan_adopted(rider, step);
  aim_at_building(rider);
  ASSERT_EQ(leave.enter(rider, nullptr), AI_STATUS_DONE);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(leave.update(rider), AI_STATUS_RUNNING) << "the passenger answers 2";
    advance_ms(3000);
  }
  EXPECT_NE(car_->ai_drive.mode, AI_DRIVE_MODE_ON) << "the passenger never drives";
  EXPECT_FALSE(timestamp_valid(rider->ai_info->combat.action_time)) << "nor picks an exit";

  // The driver: its first update picks at once, then every 2000..2500 ms.
  ASSERT_EQ(leave.plan_cost(step, candidate, driver_, goal, nullptr), VEHICLE_FLIGHT_COST);
  leave.on_plan_adopted(driver_, step);
  aim_at_building(driver_);
  ASSERT_EQ(leave.enter(driver_, nullptr), AI_STATUS_DONE);
  EXPECT_EQ(car_->ai_drive.mode, AI_DRIVE_MODE_ON);
  timestamp& leg = driver_->ai_info->combat.action_time;
  int32_t shortest = 1 << 30, longest = 0;
  for (int pick = 0; pick < 40; ++pick) {
    ASSERT_EQ(leave.update(driver_), AI_STATUS_RUNNING);
    const int32_t left = timestamp_time_left(leg);
    shortest = std::min(shortest, left);
    longest = std::max(longest, left);
    advance_ms(DEMOLITION_LEG_MIN_MS - 1);
    leave.update(driver_);
    EXPECT_EQ(timestamp_time_left(leg), left - (DEMOLITION_LEG_MIN_MS - 1)) << "no new pick before 2000 ms";
    advance_ms(DEMOLITION_LEG_MAX_MS - DEMOLITION_LEG_MIN_MS + 1);
  }
  EXPECT_GE(shortest, DEMOLITION_LEG_MIN_MS);
  EXPECT_LE(longest, DEMOLITION_LEG_MAX_MS);
  EXPECT_GT(longest - shortest, 100) << "the legs are drawn, not fixed";
  // Without the building as its target the step fails, for either.
  ai_awareness_set_target(aw(driver_), OBJECT_HANDLE_NONE, -1, AI_LOOK_NOTHING, AI_AIM_LOOK, -1);
  EXPECT_EQ(leave.update(driver_), AI_STATUS_FAILED);
}

}  // namespace
}  // namespace vehicle_flight_edge_cases
