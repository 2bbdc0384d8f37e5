#pragma once
// Soldiers of the army keep civilians out of their way and taunt them: the threat from a turret,
// the default threat with its "move away" gesture, watching a squad mate's threat, the warning
// shot, and the taunts of the player, a civilian or a running enemy. Beside the actions, the
// selection rules the threaten, watch, oppress and taunt goals ask (ai/goals/confrontation_goals.h).

#include "ai/civilian/civilian_row_action.h"
#include "base/vector.h"

class human;
class npc;
class object_squad;

constexpr int32_t THREATEN_NPC_WAIT_MS = 3000;     // an NPC target becomes a beatdown target after it
constexpr int32_t THREATEN_PLAYER_WAIT_MS = 5000;  // the player after this
constexpr int TAG_TAUNT = 1000;                    // the taunts' animation group

// ---- selection rules ----
// May this soldier threaten this human: the army's side, the player carrying an obvious weapon
// close by, else a squad with patrol orders (and a walking direction), defend orders or a turret,
// and the candidate test.
bool confront_may_continue(npc* soldier, human* target);
// The candidate test: within 10 m, held as unfriendly and not noticed, alive, on foot and not
// ID-cleared; on a turret within 12 m; on patrol (orders kind 3) in the walking lane of the soldier
// or ahead of a living squad mate in its lane; otherwise (kind 1 inside the defended area) within 5 m.
bool threaten_candidate_ok(npc* soldier, object_squad* squad, human* target, bool on_turret, int orders_kind,
                           const vector3& direction);
// The target's heights differ by at most 1.5 m and it lies within 3 m (horizontally) of the 4 m
// segment ahead of the walker along the direction.
bool in_walk_lane(const vector3& walker, const vector3& direction, const vector3& target);
// The patrol's walking direction: from the living squad leader to the patrol's next point for the
// soldier's position (from the soldier when the leader is within 1 m of it). False when the squad
// has no patrol orders, the leader is dead or missing, or the patrol has no point.
bool patrol_walk_direction(const npc* soldier, vector3* out);
// The civilian this soldier threatens: while the threaten goal runs its current target when that
// still passes, else the first unfriendly human that passes; null when none.
human* threaten_find_target(npc* soldier);
// With patrol orders: the squad mate threatening or oppressing a civilian whose target lies nearest
// the soldier; that target in `out_civilian`. Null when none.
npc* threaten_watch_find_partner(npc* soldier, human** out_civilian);
// The civilian a patrolling or defending soldier off a turret taunts near the player.
human* taunt_civilian_find_target(npc* soldier);
// The first living enemy of the first contacts on foot and standing within 30 m of the soldier and
// 40 m of the player.
human* taunt_enemy_find_target(npc* soldier);
// The human has a team whose taunt cool-down is unset or has run out.
bool team_taunt_ready(const human* h);

// Puts the civilian into the soldier's "beatdown target" list (strength 10) unless it was ID-cleared,
// is oppressed already or stands 10 m or more away.
bool ai_mark_beatdown_target(npc* soldier, human* civilian);
// The taunted NPC holds the taunter as unfriendly and replans.
void ai_react_to_taunt(npc* taunted, npc* taunter);

// The taunt a soldier's plan chooses: "taunt c" while following a path as a pedestrian following
// the player, else "taunt b" or "taunt" by a coin of 50 in 100.
const char* taunt_choose(npc* soldier);

// ---- the seven classes ----
class threaten_civilian_from_turret_action : public civilian_row_action {
 public:
  threaten_civilian_from_turret_action() : civilian_row_action("threaten_civilian_from_turret_action") {}
  int base_cost(npc* n, const ai_goal_context& goal) override;
  int update(npc* n) override;
};

class threaten_civilian_default_action : public civilian_row_action {
 public:
  threaten_civilian_default_action() : civilian_row_action("threaten_civilian_default_action") {}
  int enter(npc* n, const ai_action* previous) override;
  int update(npc* n) override;
};

class threaten_civilian_watch_action : public civilian_row_action {
 public:
  threaten_civilian_watch_action() : civilian_row_action("threaten_civilian_watch_action") {}
  int enter(npc* n, const ai_action* previous) override;
  int update(npc* n) override;
};

class threaten_civilian_warning_shot_action : public civilian_row_action {
 public:
  threaten_civilian_warning_shot_action() : civilian_row_action("threaten_civilian_warning_shot_action") {}
  int enter(npc* n, const ai_action* previous) override;
  int update(npc* n) override;
};

class taunt_player_action : public civilian_row_action {
 public:
  taunt_player_action() : civilian_row_action("taunt_player_action") {}
  int plan_cost(ai_step_context& step, ai_world_state& candidate, npc* n, const ai_goal_context& goal,
                const ai_plan_node* node) override;
  void on_plan_adopted(npc* n, const ai_step_context& step) override;
  int enter(npc* n, const ai_action* previous) override;
  int update(npc* n) override;
  int exit(npc* n, const ai_action* next) override;
};

class taunt_civilian_action : public civilian_row_action {
 public:
  taunt_civilian_action() : civilian_row_action("taunt_civilian_action") {}
  int base_cost(npc* n, const ai_goal_context& goal) override;
  int enter(npc* n, const ai_action* previous) override;
  int update(npc* n) override;
  int exit(npc* n, const ai_action* next) override;
};

class taunt_enemy_running_action : public civilian_row_action {
 public:
  taunt_enemy_running_action() : civilian_row_action("taunt_enemy_running_action") {}
  int base_cost(npc* n, const ai_goal_context& goal) override;
  int enter(npc* n, const ai_action* previous) override;
  int update(npc* n) override;
  int exit(npc* n, const ai_action* next) override;
};
