#pragma once
// Melee: a non-player character closes in on its enemy (a path, circling, or a direct approach
// with a lunge), strikes, blocks, hides from a melee attacker in cover, or strikes the vehicle its
// enemy rides. The same actions beat an intruder down in a confrontation, one blow per turn of
// the confrontation group (ai/civilian/restricted_confrontation.h). The strike itself (animation
// group 990, reach, damage) is the characters' (characters/melee.h).

#include <cstdint>

#include "ai/civilian/civilian_row_action.h"
#include "base/vector.h"

class human;
class npc;
struct human_melee_combat_move_data;

constexpr float MELEE_FACING_COS = 0.8660254f;  // 30 degrees
constexpr float MELEE_LUNGE_SPEED = 1.5f;
constexpr int32_t MELEE_GIVE_UP_MIN_MS = 5000;
constexpr int32_t MELEE_GIVE_UP_MAX_MS = 8000;
constexpr uint8_t MELEE_BLOCK_FLAG = 0x8;
constexpr uint8_t MELEE_BLOCK_CLEARED_FLAG = 0x10;

// ---- helpers of the family ----
// True unless the NPC beats an intruder down in a confrontation; then whether it has the turn.
bool confront_beat_turn_allowed(npc* n);
// In a confrontation's beat-down, marks the member beaten (its group's next turn comes).
void confront_blow_done(npc* n);
// Says "ext_res_bash" once per beat-down within 3 m.
void say_bash_line(npc* n, human* target);
// The target runs away along the NPC's heading at 1.5 m/s or more.
bool target_runs_along_heading(const human* target, const npc* n);
// A team-3 NPC with a thrown grenade only approaches a human on foot.
bool vururedo_grenadier_refuses(npc* n);
// The NPC's current melee attack (null when none is chosen or the move left the table).
const human_melee_combat_move_data* ai_current_melee_attack(npc* n);
// The target is in reach of the attack: within 1.2 m vertically and the attack's reach horizontally.
bool ai_target_in_melee_reach(npc* n, object* target, const human_melee_combat_move_data* attack);
// The NPC faces the target within 30 degrees.
bool ai_npc_faces(const npc* n, const object* target);
// The direct approach's cost against the attack the plan strikes with: 0 (a free step left out of
// the plan) when the target is in reach, faced and the recovery is over; else 500; -1 without one.
int move_to_melee_range_cost(npc* n, human* target, const human_melee_combat_move_data* attack);
// The characters' block question: the human blocks in "melee block".
bool ai_npc_in_melee_block_action(const human* h);

// ---- the nine classes ----
class path_to_melee_range_action : public civilian_row_action {
 public:
  path_to_melee_range_action() : civilian_row_action("path_to_melee_range_action") {}
  int plan_cost(ai_step_context& step, ai_world_state& candidate, npc* n, const ai_goal_context& goal,
                const ai_plan_node* node) override;
  int enter(npc* n, const ai_action* previous) override;
  int update(npc* n) override;
};

class circle_melee_target_action : public civilian_row_action {
 public:
  circle_melee_target_action() : civilian_row_action("circle_melee_target_action") {}
  int base_cost(npc* n, const ai_goal_context& goal) override;
  int enter(npc* n, const ai_action* previous) override;
  int update(npc* n) override;
};

class move_to_melee_range_action : public civilian_row_action {
 public:
  move_to_melee_range_action();
  int plan_cost(ai_step_context& step, ai_world_state& candidate, npc* n, const ai_goal_context& goal,
                const ai_plan_node* node) override;
  int enter(npc* n, const ai_action* previous) override;
  int update(npc* n) override;
  int exit(npc* n, const ai_action* next) override;
};

class melee_action : public civilian_row_action {
 public:
  melee_action() : civilian_row_action("melee_action") {}
  int plan_cost(ai_step_context& step, ai_world_state& candidate, npc* n, const ai_goal_context& goal,
                const ai_plan_node* node) override;
  void on_plan_adopted(npc* n, const ai_step_context& step) override;
  int enter(npc* n, const ai_action* previous) override;
  int update(npc* n) override;
};

class melee_block_action : public civilian_row_action {
 public:
  melee_block_action() : civilian_row_action("melee_block_action") {}
  int plan_cost(ai_step_context& step, ai_world_state& candidate, npc* n, const ai_goal_context& goal,
                const ai_plan_node* node) override;
  void on_plan_adopted(npc* n, const ai_step_context& step) override;
  int enter(npc* n, const ai_action* previous) override;
  int update(npc* n) override;
  int exit(npc* n, const ai_action* next) override;
};

class melee_stay_in_cover_action : public civilian_row_action {
 public:
  melee_stay_in_cover_action() : civilian_row_action("melee_stay_in_cover_action") {}
  int plan_cost(ai_step_context& step, ai_world_state& candidate, npc* n, const ai_goal_context& goal,
                const ai_plan_node* node) override;
  int enter(npc* n, const ai_action* previous) override;
  int update(npc* n) override;
};

class melee_vehicle_action : public civilian_row_action {
 public:
  melee_vehicle_action() : civilian_row_action("melee_vehicle_action") {}
  int plan_cost(ai_step_context& step, ai_world_state& candidate, npc* n, const ai_goal_context& goal,
                const ai_plan_node* node) override;
  void on_plan_adopted(npc* n, const ai_step_context& step) override;
  int enter(npc* n, const ai_action* previous) override;
  int update(npc* n) override;
};

class path_to_melee_vehicle_action : public civilian_row_action {
 public:
  path_to_melee_vehicle_action() : civilian_row_action("path_to_melee_vehicle_action") {}
  int update(npc* n) override;
};

class circle_vehicle_target_dead_rule : public ai_production_rule {
 public:
  circle_vehicle_target_dead_rule();
  int base_cost(npc* n, const ai_goal_context& goal) override;
};
