#pragma once
// Guards that use equipment or vehicles: manning a turret within reach of what the squad defends,
// guarding from inside the squad's vehicle at the squad's post, and, at roadblocks, walking up to
// the driver's door of a car stopped at the checkpoint to inspect it. A guard that cannot reach
// the door within 8 s lets the car go and leaves the inspection alone for 10 s.

#include <cstdint>

#include "ai/civilian/civilian_row_action.h"
#include "ai/planner/planner_types.h"
#include "base/vector.h"

class npc;
class object;
class turret;
class vehicle;

constexpr int32_t GUARD_TURRET_COST = 300;
constexpr int32_t GUARD_VEHICLE_COST = 100;
constexpr int32_t GUARD_EXAMINE_COST = 150;
constexpr int32_t ROADBLOCK_VEHICLE_COST = 10;
constexpr int32_t ROADBLOCK_GUARD_COST = 100000;
constexpr float GUARD_VEHICLE_POST_SQUARED = 100.0f;
constexpr float GUARD_VEHICLE_POST_RADIUS = 15.0f;
constexpr int32_t EXAMINE_REACH_MS = 8000;
constexpr int32_t EXAMINE_SUSPEND_MS = 10000;
constexpr int32_t EXAMINE_DRIVER_HOLD_MS = 15000;
constexpr int32_t EXAMINE_STOP_AHEAD_MS = 1000;
constexpr float EXAMINE_DOOR_OUTSIDE = 1.5f;
constexpr float EXAMINE_AT_DOOR_SQUARED = 0.25f;
constexpr float EXAMINE_AT_CHECKPOINT_SQUARED = 25.0f;
constexpr float EXAMINE_NEAR_SQUARED = 100.0f;
constexpr int EXAMINE_INSPECT_ANIM = 350;  // "guard inspect"
constexpr uint32_t SQUAD_VEHICLE_GUARD = 0x400;

// The turret may serve the NPC as a guard post (streamed in, armed, on the ground, in reach of
// what the squad defends, not operated or claimed by another human).
bool guard_turret_usable(turret* t, npc* n);
// The point 1.5 m outside the vehicle's box beside its driver, on the guard's side.
vector3 guard_inspection_point(object* v, const vector3& driver, const vector3& guard);
// The stopped car the guard would inspect now (null when none qualifies).
vehicle* guard_vehicle_to_examine(npc* n);

class guard_from_turret_action : public civilian_row_action {
 public:
  guard_from_turret_action() : civilian_row_action("guard_from_turret_action") {}
  int plan_cost(ai_step_context& step, ai_world_state& needed, npc* n, const ai_goal_context& goal,
                const ai_plan_node* node) override;
  void on_plan_adopted(npc* n, const ai_step_context& step) override;
  int enter(npc* n, const ai_action* previous) override;
  int update(npc* n) override;
};

class guard_from_vehicle_action : public civilian_row_action {
 public:
  guard_from_vehicle_action() : civilian_row_action("guard_from_vehicle_action") {}
  int plan_cost(ai_step_context& step, ai_world_state& needed, npc* n, const ai_goal_context& goal,
                const ai_plan_node* node) override;
  void on_plan_adopted(npc* n, const ai_step_context& step) override;
  int update(npc* n) override;
};

class guard_examine_vehicle_action : public civilian_row_action {
 public:
  guard_examine_vehicle_action() : civilian_row_action("guard_examine_vehicle_action") {}
  int plan_cost(ai_step_context& step, ai_world_state& needed, npc* n, const ai_goal_context& goal,
                const ai_plan_node* node) override;
  void on_plan_adopted(npc* n, const ai_step_context& step) override;
  int enter(npc* n, const ai_action* previous) override;
  int update(npc* n) override;
  int exit(npc* n, const ai_action* next) override;
};

class roadblock_vehicle_rule : public ai_production_rule {
 public:
  roadblock_vehicle_rule();
  int base_cost(npc* n, const ai_goal_context& goal) override;
};

class roadblock_guard_rule : public ai_production_rule {
 public:
  roadblock_guard_rule();
  int base_cost(npc* n, const ai_goal_context& goal) override;
};
