#pragma once
// The planner's weapon handling: draw a firearm or a melee weapon, holster, drop and reload, and the
// two rules that count a loaded firearm or a melee weapon in hand as an effective weapon. The
// actions keep nothing of their own: progress lives in the human (its selected and equipped
// inventory entries, the weapon-switch animation, the weapon's reload), so each update repeats
// until the human shows the wanted result.

#include <cstdint>

#include "ai/planner/planner_types.h"

class npc;

constexpr int32_t DRAW_FIREARM_COST = 200;
constexpr int32_t DRAW_MELEE_COST = 5000;
constexpr int32_t HOLSTER_WEAPON_COST = 50;
constexpr int32_t DROP_WEAPON_COST = 100000;
constexpr int32_t RELOAD_WEAPON_COST = 4000;
constexpr float COMBAT_JOIN_RANGE = 20.0f;            // an allied player this close hears the NPC join
constexpr float RELOAD_KEEP_WALKING_COS = 0.866025f;  // within 30 degrees of the target keeps walking
constexpr int32_t RELOAD_ALERT_AHEAD_MS = 1500;
constexpr float WEAPON_SWITCH_LOOK_SECONDS = 0.5f;

class draw_firearm_action : public ai_action {
 public:
  draw_firearm_action();
  int plan_cost(ai_step_context& step, ai_world_state& needed, npc* n, const ai_goal_context& goal,
                const ai_plan_node* node) override;
  int enter(npc* n, const ai_action* previous) override;
  int update(npc* n) override;
};

class draw_melee_action : public ai_action {
 public:
  draw_melee_action();
  int plan_cost(ai_step_context& step, ai_world_state& needed, npc* n, const ai_goal_context& goal,
                const ai_plan_node* node) override;
  int enter(npc* n, const ai_action* previous) override;
  int update(npc* n) override;
};

class holster_weapon_action : public ai_action {
 public:
  holster_weapon_action();
  int base_cost(npc* n, const ai_goal_context& goal) override;
  int enter(npc* n, const ai_action* previous) override;
  int update(npc* n) override;
};

class drop_weapon_action : public ai_action {
 public:
  drop_weapon_action();
  int base_cost(npc* n, const ai_goal_context& goal) override;
  int update(npc* n) override;
};

class reload_weapon_action : public ai_action {
 public:
  reload_weapon_action();
  int base_cost(npc* n, const ai_goal_context& goal) override;
  int enter(npc* n, const ai_action* previous) override;
  int update(npc* n) override;
};

class firearm_effective_rule : public ai_production_rule {
 public:
  firearm_effective_rule();
};

class melee_effective_rule : public ai_production_rule {
 public:
  melee_effective_rule();
};

// The shared start of a weapon switch: the plan is locked, the NPC looks (not aims) at its focus
// object when `require_engaging` is false or it is engaging, and its alert timer is unset.
void weapon_switch_enter(npc* n, bool require_engaging);
// The NPC with the combat-join flag tells an allied local player within 20 m that it joins the
// fight ("com_ally_combat_join"); true when it spoke.
bool ai_announce_joining_combat(npc* n);
// Whether the plan from `node` toward the goal leaves a vehicle or releases a turret (no weapon is
// drawn before that).
bool weapon_plan_leaves_vehicle_or_turret(const ai_plan_node* node);
