#pragma once
// Getting out of incoming fire: the animated side dodge or combat roll, the animated running dodge,
// the side step and the running side step without animation, the Vururedo's spin that deflects a
// projectile with a melee weapon, and crouching behind a riot shield. Each dodge picks its side and
// checks its landing point while the plan is built, so only a dodge that fits is planned.

#include <cstdint>

#include "ai/planner/planner_types.h"
#include "base/timestamp.h"
#include "base/vector.h"

class human;
class npc;
struct item_info;

constexpr int32_t DODGE_SIDEWAYS_ANIM_COST = 400;
constexpr int32_t DODGE_RUN_ANIM_COST = 200;
constexpr int32_t DODGE_SIDEWAYS_NOANIM_COST = 500;
constexpr int32_t DODGE_RUN_NOANIM_COST = 300;
constexpr int32_t SPIN_DEFLECT_COST = 100;
constexpr int32_t SHIELD_COVER_COST = 100;

// Animation actions of the dodges and the action slot they play in.
constexpr int DODGE_ANIM_ROLL_LEFT = 386;
constexpr int DODGE_ANIM_ROLL_RIGHT = 387;
constexpr int DODGE_ANIM_STAND_LEFT = 388;
constexpr int DODGE_ANIM_STAND_RIGHT = 389;
constexpr int DODGE_ANIM_RUN_LEFT = 390;
constexpr int DODGE_ANIM_RUN_RIGHT = 391;
constexpr int DODGE_ANIM_SPIN = 392;
constexpr int DODGE_ANIM_RUN_SPIN = 393;
constexpr int DODGE_ANIM_GROUP = 994;
constexpr uint32_t DODGE_ANIM_FLAGS = 32;

constexpr float DODGE_COS_30 = 0.8660254f;
constexpr float DODGE_COS_45 = 0.7071068f;
constexpr float DODGE_SIDE_STEP = 3.0f;
constexpr float DODGE_RUN_FORWARD = 3.4641016f;  // 4 cos 30
constexpr float DODGE_RUN_SIDE = 2.0f;           // 4 sin 30
constexpr float DODGE_RUN_NEAR_SHARE = 0.8f;
constexpr int32_t DODGE_HOLD_MIN_MS = 2000;
constexpr int32_t DODGE_HOLD_MAX_MS = 4000;
constexpr int32_t SPIN_DODGE_HOLD_MIN_MS = 4000;
constexpr int32_t SPIN_DODGE_HOLD_MAX_MS = 6000;
constexpr int32_t SPIN_GLOBAL_MIN_MS = 1000;
constexpr int32_t SPIN_GLOBAL_MAX_MS = 2000;

class dodge_sideways_anim_action : public ai_action {
 public:
  dodge_sideways_anim_action();
  dodge_sideways_anim_action(const char* display_name);
  int plan_cost(ai_step_context& step, ai_world_state& needed, npc* n, const ai_goal_context& goal,
                const ai_plan_node* node) override;
  void on_plan_adopted(npc* n, const ai_step_context& step) override;
  int enter(npc* n, const ai_action* previous) override;
  int update(npc* n) override;
};

class dodge_run_anim_action : public dodge_sideways_anim_action {
 public:
  dodge_run_anim_action();
  int plan_cost(ai_step_context& step, ai_world_state& needed, npc* n, const ai_goal_context& goal,
                const ai_plan_node* node) override;
};

class dodge_sideways_noanim_action : public ai_action {
 public:
  dodge_sideways_noanim_action();
  int plan_cost(ai_step_context& step, ai_world_state& needed, npc* n, const ai_goal_context& goal,
                const ai_plan_node* node) override;
  void on_plan_adopted(npc* n, const ai_step_context& step) override;
  int enter(npc* n, const ai_action* previous) override;
  int update(npc* n) override;
};

class dodge_run_noanim_action : public ai_action {
 public:
  dodge_run_noanim_action();
  int plan_cost(ai_step_context& step, ai_world_state& needed, npc* n, const ai_goal_context& goal,
                const ai_plan_node* node) override;
  void on_plan_adopted(npc* n, const ai_step_context& step) override;
  int enter(npc* n, const ai_action* previous) override;
  int update(npc* n) override;
};

class spin_deflect_action : public ai_action {
 public:
  spin_deflect_action();
  int plan_cost(ai_step_context& step, ai_world_state& needed, npc* n, const ai_goal_context& goal,
                const ai_plan_node* node) override;
  void on_plan_adopted(npc* n, const ai_step_context& step) override;
  int enter(npc* n, const ai_action* previous) override;
  int update(npc* n) override;
  int exit(npc* n, const ai_action* next) override;
};

class shield_cover_action : public ai_action {
 public:
  shield_cover_action();
  int plan_cost(ai_step_context& step, ai_world_state& needed, npc* n, const ai_goal_context& goal,
                const ai_plan_node* node) override;
  void on_plan_adopted(npc* n, const ai_step_context& step) override;
  int enter(npc* n, const ai_action* previous) override;
  int update(npc* n) override;
  int exit(npc* n, const ai_action* next) override;
};

// Side 0 the left animation, 1 the right: a VIZ-side NPC rolls when crouched (and now and then when
// standing), any other stand-dodges; -1 for any other side or a crouched NPC not on the VIZ side.
int dodge_choose_anim(const npc* n, int side);
// Where the animation's root ends from the NPC's position and heading.
vector3 dodge_anim_landing(const npc* n, int anim);
// The spin timer all NPCs share: no NPC spins while it runs.
timestamp& dodge_spin_time();
// The off-hand dummy of the spin ("gutter_col_dummy"), looked up once; null with a message (once)
// when the item table has no such row. `reset` forgets the lookup (tests, a new item table).
const item_info* dodge_spin_item(bool reset = false);
