#pragma once
// The two basic move actions, the first rows of the action registry: walking on foot to the object
// of the character's move-to order, and driving there in its vehicle. Both make ws_at_move_target
// true, the condition of the goals "move to location" and "drive to location".

#include "ai/planner/planner_types.h"

class npc;
class object;
class vehicle;

constexpr float AI_MOVE_ARRIVAL_RADIUS = 0.5f;  // for any target but a navpoint
constexpr float AI_DRIVE_ARRIVAL_SQUARED = 1.0f;
constexpr float AI_DRIVE_TOWARD_ARRIVAL = 3.0f;

class move_to_location_action : public ai_action {
 public:
  move_to_location_action();
  int base_cost(npc* n, const ai_goal_context& goal) override;
  int enter(npc* n, const ai_action* previous) override;
  int update(npc* n) override;
  int exit(npc* n, const ai_action* next) override;
};

class drive_to_location_action : public ai_action {
 public:
  drive_to_location_action();
  // 5 for the driver (seat 0), -1 for anyone else.
  int base_cost(npc* n, const ai_goal_context& goal) override;
  // The base cost; a character on foot whose goal names a vehicle it may drive plans to board it
  // first (bits 48 and 49) at the same cost.
  int plan_cost(ai_step_context& step, ai_world_state& candidate, npc* n, const ai_goal_context& goal,
                const ai_plan_node* node) override;
  void on_plan_adopted(npc* n, const ai_step_context& step) override;
  int enter(npc* n, const ai_action* previous) override;
  int update(npc* n) override;
  int exit(npc* n, const ai_action* next) override;
};

// The arrival radius of a move-to target: a navpoint's own radius, else 0.5 m.
float ai_move_arrival_radius(object* target);
// The cost of walking or driving a move order, and the order's target object (null: none).
constexpr int AI_MOVE_ORDER_COST = 5;
object* ai_move_order_target(const npc* n);
// The vehicle the character rides, null when none.
vehicle* ai_npc_vehicle(const npc* n);
// Whether the character sits in its vehicle's seat 0 (the driver's).
bool ai_npc_is_driver(const npc* n);
