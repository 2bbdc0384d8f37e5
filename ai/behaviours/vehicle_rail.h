#pragma once
// The vehicle rail: the player rides shotgun while a non-player driver patrols the rail's route.
// Three rules and one action reach the "drive on rail" goal: a driver not yet in the rail vehicle
// gets in (walking over from another vehicle first), waits in it holding it still until the rail's
// stage 1, then patrols in it. Two rules let turret and passenger duty on the rail count as chasing
// the target during planning (rules only rewrite conditions and never run).

#include <cstdint>

#include "ai/civilian/civilian_row_action.h"
#include "ai/planner/planner_types.h"

class npc;
class object;

constexpr int32_t VRAIL_ENTER_COST = 5000;
constexpr int32_t VRAIL_WAIT_COST = 5000;
constexpr int32_t VRAIL_DRIVE_COST = 500;
constexpr int32_t PASSENGER_RAIL_COST = 100000;
constexpr float VRAIL_NEAR_GOAL_SQUARED = 100.0f;
constexpr int VRAIL_DRIVE_STAGE = 1;

// The rail's vehicle, or null when no rail runs.
object* vrail_vehicle();

class drive_on_rail_enter_rule : public ai_production_rule {
 public:
  drive_on_rail_enter_rule();
  int plan_cost(ai_step_context& step, ai_world_state& needed, npc* n, const ai_goal_context& goal,
                const ai_plan_node* node) override;
};

class drive_on_rail_wait_action : public civilian_row_action {
 public:
  drive_on_rail_wait_action() : civilian_row_action("drive_on_rail_wait_action") {}
  int plan_cost(ai_step_context& step, ai_world_state& needed, npc* n, const ai_goal_context& goal,
                const ai_plan_node* node) override;
  void on_plan_adopted(npc* n, const ai_step_context& step) override;
  int enter(npc* n, const ai_action* previous) override;
  int update(npc* n) override;
  int exit(npc* n, const ai_action* next) override;
};

class drive_on_rail_rule : public ai_production_rule {
 public:
  drive_on_rail_rule();
  int plan_cost(ai_step_context& step, ai_world_state& needed, npc* n, const ai_goal_context& goal,
                const ai_plan_node* node) override;
};

class shoot_rail_rule : public ai_production_rule {
 public:
  shoot_rail_rule();
  int base_cost(npc* n, const ai_goal_context& goal) override;
};

class passenger_rail_rule : public ai_production_rule {
 public:
  passenger_rail_rule();
  int base_cost(npc* n, const ai_goal_context& goal) override;
};
