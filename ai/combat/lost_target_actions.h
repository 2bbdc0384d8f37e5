#pragma once
// The lost-target search: when an NPC's target drops out of sight it still knows where the target
// was (the target's "enemy location" entry, its believed location). These actions get the target
// back: walk to the believed location and look, walk up to an ally who still sees the target, wait
// in cover facing the location, or guard the location from an elevated guard node (and the rule
// that counts guarding as having the target). The walking ones give up by forgetting the target.

#include <cstdint>

#include "ai/perception/ai_helpers.h"
#include "ai/planner/planner_types.h"
#include "base/vector.h"

class npc;
class guard_node;
class human;
class navpoint;
struct ai_awareness_entry;

constexpr int32_t BELIEVED_LOCATION_COST = 1600;
constexpr int32_t ALLY_WITH_LOS_COST = 2500;
constexpr int32_t COVER_LAST_LOCATION_COST = 500;
constexpr int32_t GUARD_LAST_LOCATION_COST = 1;
constexpr int32_t GUARD_LAST_LOCATION_RULE_COST = 4000;
constexpr uint32_t BELIEVED_LOCATION_NO_SEARCH = 0x4000;  // the entry is kept out of the ally and cover searches
constexpr float BELIEVED_RUN_BEYOND = 20.0f;
constexpr float BELIEVED_WALK_WITHIN = 7.5f;
constexpr int32_t LOST_TARGET_WAIT_MIN_MS = 3000;
constexpr int32_t LOST_TARGET_WAIT_MAX_MS = 5000;
constexpr int32_t ALLY_RETRY_MIN_MS = 2000;
constexpr int32_t ALLY_RETRY_MAX_MS = 4000;
constexpr int32_t BELIEVED_MOVE_SUSPEND_MS = 7000;
constexpr int32_t ALLY_PLACE_SUSPEND_MS = 5000;
constexpr int32_t BELIEVED_DODGE_HOLD_MS = 3000;
constexpr float ALLY_BEHIND = 1.5f;
constexpr float ALLY_ARRIVED_SQUARED = 1.0f / 9.0f;
constexpr float LOST_TARGET_AIM_RAISE = 1.9f;
constexpr float GUARD_MIN_HEIGHT = 1.0f;
constexpr float GUARD_NEAR = 10.0f;
constexpr float GUARD_FAR = 50.0f;
constexpr float GUARD_BOX_HALF_WIDTH = 12.5f;
constexpr float GUARD_BOX_BELOW = 1.0f;
constexpr float GUARD_BOX_ABOVE = 5.0f;
constexpr int GUARD_NODES_COLLECTED = 25;

class go_to_believed_location_action : public ai_action {
 public:
  go_to_believed_location_action();
  int base_cost(npc* n, const ai_goal_context& goal) override;
  int enter(npc* n, const ai_action* previous) override;
  int update(npc* n) override;
};

class go_to_ally_with_los_action : public ai_action {
 public:
  go_to_ally_with_los_action();
  int plan_cost(ai_step_context& step, ai_world_state& needed, npc* n, const ai_goal_context& goal,
                const ai_plan_node* node) override;
  void on_plan_adopted(npc* n, const ai_step_context& step) override;
  int enter(npc* n, const ai_action* previous) override;
  int update(npc* n) override;
};

class cover_last_location_action : public ai_action {
 public:
  cover_last_location_action();
  int plan_cost(ai_step_context& step, ai_world_state& needed, npc* n, const ai_goal_context& goal,
                const ai_plan_node* node) override;
  void on_plan_adopted(npc* n, const ai_step_context& step) override;
  int enter(npc* n, const ai_action* previous) override;
  int update(npc* n) override;
};

class guard_last_location_action : public ai_action {
 public:
  guard_last_location_action();
  int plan_cost(ai_step_context& step, ai_world_state& needed, npc* n, const ai_goal_context& goal,
                const ai_plan_node* node) override;
  void on_plan_adopted(npc* n, const ai_step_context& step) override;
  int enter(npc* n, const ai_action* previous) override;
  int update(npc* n) override;
};

class guard_last_location_rule : public ai_production_rule {
 public:
  guard_last_location_rule();
  int base_cost(npc* n, const ai_goal_context& goal) override;
};

// The target's believed location (its entry in the "enemy location" list), null without one.
ai_awareness_entry* lost_target_believed_entry(npc* n, const human* target);
// The target is perceived again (it has a "first contact" entry).
bool lost_target_perceived(npc* n, const human* target);
// Forgets the target: its believed location goes and its "last contact" entry is forgotten.
void lost_target_forget(npc* n, human* target);
// The gait of the walk to a point at squared distance `d2`: run beyond 20 m, walk within 7.5 m, the
// current gait in between when it is not 0, else a draw with the run chance growing linearly.
int lost_target_gait(float d2, int current_gait);
// The node is available to the NPC, stands 1 m or more above the location, its arc (the right or
// the left half by the side the location lies on) faces the location and it lies within the
// squad's leash.
bool guard_node_covers_location(npc* n, const vector3& location, guard_node* node);
// Covers the location, and the navpoint nearest the node belongs to the NPC's navpoint network.
bool guard_node_suits_location(npc* n, const vector3& location, guard_node* node, const navpoint* npc_navpoint);
