#pragma once
// A soldier deals with a civilian who stayed in its way (a "beatdown target") in one of three
// ways, the oppression kind its goal chose: beat it down; order it to its knees, step behind it
// and execute it; or demand its ID, step in front of it and check it. The civilian's side (kneeling,
// showing or refusing the ID) is ai/civilian/threatened_civilians.h's; both read the oppression
// state of ai/civilian/threat_state.h.

#include <cstdint>

#include "ai/civilian/civilian_row_action.h"
#include "base/vector.h"

class human;
class npc;
struct human_melee_combat_move_data;

constexpr int TAG_PAIRED_ANIM = 1020;
constexpr int TAG_DEATH_ANIM = 1023;
constexpr int32_t STEP_SNAP_MS = 2000;
constexpr float EXECUTION_BEHIND = 1.1958f;
constexpr float EXECUTION_LEFT = 0.0704f;
constexpr float ID_CHECK_AHEAD = 1.09f;
constexpr float EXECUTION_DAMAGE = 100000.0f;
constexpr int EXECUTION_HIT_KIND = 3;
constexpr const char* ID_CARD_ITEM = "amb_idcard";

// The unclean chance every soldier shares (percent, 50 at start, within 0..100): an unclean check
// lowers it by 30, a clean one raises it by 10.
int32_t& id_unclean_chance();
void id_unclean_chance_reset();
int32_t id_unclean_chance_after(int32_t chance, bool unclean);

// The points beside the civilian: 1.1958 m behind and 0.0704 m to its left; 1.09 m in front.
vector3 execution_point(const human* civilian);
// The civilian's death animation when shot from where the soldier stands: "crouch death head
// front" from in front of it, "ambient cower death" from behind or beside.
const char* execution_death_animation(const human* soldier, const human* civilian);
vector3 id_check_point(const human* civilian);
// The beat-down move by the civilian's posture and the weapon's animation group; null when the
// soldier holds no weapon or the move is missing.
const human_melee_combat_move_data* beat_choose_melee_attack(npc* soldier, human* civilian);
// The last metre to a point beside the civilian; placed there facing the civilian 2000 ms after
// the first call. 1 once placed, 2 while stepping.
int step_into_position(npc* soldier, human* civilian, const vector3& point);
// Both halves of a two-person animation under the paired tag, the requests written and the two
// controllers linked with the offset; false when the civilian's half cannot start.
bool play_paired_animation(npc* soldier, npc* civilian, const char* soldier_action, const char* civilian_action,
                           bool face_each_other, const vector3& partner_offset);

// ---- the seven classes ----
class beat_civilian_action : public civilian_row_action {
 public:
  beat_civilian_action() : civilian_row_action("beat_civilian_action") {}
  int plan_cost(ai_step_context& step, ai_world_state& candidate, npc* n, const ai_goal_context& goal,
                const ai_plan_node* node) override;
  void on_plan_adopted(npc* n, const ai_step_context& step) override;
  int enter(npc* n, const ai_action* previous) override;
  int update(npc* n) override;
};

class order_civilian_to_knees_action : public civilian_row_action {
 public:
  order_civilian_to_knees_action() : civilian_row_action("order_civilian_to_knees_action") {}
  int base_cost(npc* n, const ai_goal_context& goal) override;
  int enter(npc* n, const ai_action* previous) override;
  int update(npc* n) override;
  int exit(npc* n, const ai_action* next) override;
};

class move_to_execution_position_action : public civilian_row_action {
 public:
  move_to_execution_position_action() : civilian_row_action("move_to_execution_position_action") {}
  int plan_cost(ai_step_context& step, ai_world_state& candidate, npc* n, const ai_goal_context& goal,
                const ai_plan_node* node) override;
  int enter(npc* n, const ai_action* previous) override;
  int update(npc* n) override;
  int exit(npc* n, const ai_action* next) override;
};

class execute_civilian_action : public civilian_row_action {
 public:
  execute_civilian_action() : civilian_row_action("execute_civilian_action") {}
  int plan_cost(ai_step_context& step, ai_world_state& candidate, npc* n, const ai_goal_context& goal,
                const ai_plan_node* node) override;
  int enter(npc* n, const ai_action* previous) override;
  int update(npc* n) override;
  int exit(npc* n, const ai_action* next) override;
};

class demand_civilian_id_action : public civilian_row_action {
 public:
  demand_civilian_id_action() : civilian_row_action("demand_civilian_id_action") {}
  int base_cost(npc* n, const ai_goal_context& goal) override;
  int enter(npc* n, const ai_action* previous) override;
  int update(npc* n) override;
  int exit(npc* n, const ai_action* next) override;
};

class move_to_check_civilian_id_action : public civilian_row_action {
 public:
  move_to_check_civilian_id_action() : civilian_row_action("move_to_check_civilian_id_action") {}
  int plan_cost(ai_step_context& step, ai_world_state& candidate, npc* n, const ai_goal_context& goal,
                const ai_plan_node* node) override;
  int enter(npc* n, const ai_action* previous) override;
  int update(npc* n) override;
  int exit(npc* n, const ai_action* next) override;
};

class check_civilian_id_action : public civilian_row_action {
 public:
  check_civilian_id_action() : civilian_row_action("check_civilian_id_action") {}
  int plan_cost(ai_step_context& step, ai_world_state& candidate, npc* n, const ai_goal_context& goal,
                const ai_plan_node* node) override;
  int enter(npc* n, const ai_action* previous) override;
  int update(npc* n) override;
  int exit(npc* n, const ai_action* next) override;
};
