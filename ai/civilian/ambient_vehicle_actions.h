#pragma once
// The ambient vehicle actions. Traffic: a scene's rider that sits in a car cruises the road network
// route by route (drive), rides along (ride), stops at a checkpoint, or keeps cruising when its
// goal is to despawn or to get to safety. Scenes: the "ambient action" goal makes an NPC with a
// task of the ambient vehicle director pursue it, and six task actions finish the roles (take a
// car, park, pick up, drop off) behind the vehicle steps the planner chains before them.

#include <cstdint>

#include "ai/civilian/civilian_row_action.h"
#include "base/vector.h"
#include "world/object_handle.h"

class npc;
class object_path_road;
class vehicle;
struct npc_ai_info;

constexpr int32_t AMBIENT_GOAL_PRIORITY = 115;
constexpr int32_t AMBIENT_SUSPEND_MS = 1000;
constexpr float AMBIENT_CRUISE_SPEED = 9.0f;
constexpr float AMBIENT_CHECKPOINT_SPEED = 5.0f;
constexpr float AMBIENT_ADVANCE_SQUARED = 400.0f;         // 20 m
constexpr float AMBIENT_PARK_NEAR_SQUARED = 9.0f;         // 3 m
constexpr float AMBIENT_CHECKPOINT_NEAR_SQUARED = 25.0f;  // 5 m
constexpr int32_t AMBIENT_CHECKPOINT_WAIT_MS = 5000;
constexpr int32_t AMBIENT_CHECKPOINT_AGAIN_MS = 10000;
constexpr int32_t AMBIENT_CHECKPOINT_FIRST_MS = 1000;
constexpr float AMBIENT_ROAD_NEAR = 100.0f;

struct road_route_point {
  object_path_road* road = nullptr;
  int node = -1;
  vector3 point{0.0f, 0.0f, 0.0f};
};

// Installs the goal's evaluation in its slot.
bool ambient_action_goal_install();
int ambient_action_goal_evaluate(npc* n);
bool ambient_action_goal_before_planning(npc* n, vector3* destination);
void ambient_action_goal_plan_found(npc* n);

bool route_point_set_drive_target(npc_ai_info* info, const road_route_point& point);
// The head of the NPC's current route as a point to drive to; false when it has none or its way on
// is closed.
bool ai_road_route_current_point(const npc_ai_info* info, road_route_point* out);
bool ai_road_route_usable(const npc_ai_info* info);
// Plans the NPC's current route from its driven route (ambient_road_route_plan).
bool ambient_npc_route_plan(npc* n, vehicle* v);

class ambient_veh_ride_action : public civilian_row_action {
 public:
  ambient_veh_ride_action();
  int base_cost(npc* n, const ai_goal_context& goal) override;
  int update(npc* n) override;
};

// The cruise and its two variants share enter, update and exit, differing in what fails.
class ambient_veh_cruise_action : public civilian_row_action {
 public:
  enum kind { DRIVE, DESPAWN, FLEE };
  ambient_veh_cruise_action(const char* class_name, kind k);
  int base_cost(npc* n, const ai_goal_context& goal) override;
  int enter(npc* n, const ai_action* previous) override;
  int update(npc* n) override;
  int exit(npc* n, const ai_action* next) override;

 private:
  kind kind_;
};

class ambient_veh_drive_action : public ambient_veh_cruise_action {
 public:
  ambient_veh_drive_action();
};
class ambient_veh_despawn_action : public ambient_veh_cruise_action {
 public:
  ambient_veh_despawn_action();
};
class ambient_veh_flee_action : public ambient_veh_cruise_action {
 public:
  ambient_veh_flee_action();
};

class ambient_veh_stop_at_checkpoint_action : public civilian_row_action {
 public:
  ambient_veh_stop_at_checkpoint_action();
  int base_cost(npc* n, const ai_goal_context& goal) override;
  int enter(npc* n, const ai_action* previous) override;
  int update(npc* n) override;
  int exit(npc* n, const ai_action* next) override;
};

class ambient_take_vehicle_action : public civilian_row_action {
 public:
  ambient_take_vehicle_action();
  int plan_cost(ai_step_context& step, ai_world_state& needed, npc* n, const ai_goal_context& goal,
                const ai_plan_node* node) override;
  int update(npc* n) override;
};

class ambient_park_vehicle_action : public civilian_row_action {
 public:
  ambient_park_vehicle_action();
  int plan_cost(ai_step_context& step, ai_world_state& needed, npc* n, const ai_goal_context& goal,
                const ai_plan_node* node) override;
  int update(npc* n) override;
};

class ambient_driver_pick_up_action : public civilian_row_action {
 public:
  ambient_driver_pick_up_action();
  int plan_cost(ai_step_context& step, ai_world_state& needed, npc* n, const ai_goal_context& goal,
                const ai_plan_node* node) override;
  int update(npc* n) override;
};

class ambient_passenger_pick_up_action : public civilian_row_action {
 public:
  ambient_passenger_pick_up_action();
  int plan_cost(ai_step_context& step, ai_world_state& needed, npc* n, const ai_goal_context& goal,
                const ai_plan_node* node) override;
  int update(npc* n) override;
};

class ambient_driver_drop_off_action : public civilian_row_action {
 public:
  ambient_driver_drop_off_action();
  int plan_cost(ai_step_context& step, ai_world_state& needed, npc* n, const ai_goal_context& goal,
                const ai_plan_node* node) override;
  int update(npc* n) override;
};

class ambient_passenger_drop_off_action : public civilian_row_action {
 public:
  ambient_passenger_drop_off_action();
  int plan_cost(ai_step_context& step, ai_world_state& needed, npc* n, const ai_goal_context& goal,
                const ai_plan_node* node) override;
  int update(npc* n) override;
};
