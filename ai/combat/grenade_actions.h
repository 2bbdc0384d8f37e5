#pragma once
// Grenades and bombs: throwing a grenade from the open or from cover, walking up to the enemy and
// placing a bomb, and the two rules that count a thrown grenade or a placed bomb as no enemy left
// when an explosion is worth it. The world paces the throws: after a grenade nobody throws for a
// while (the grenade timer), only the last thrower may claim a throw while the throw-turn timer
// runs, and every NPC waits out its own throw timer.

#include <cstdint>

#include "ai/planner/planner_types.h"
#include "base/timestamp.h"
#include "base/vector.h"
#include "world/object_handle.h"

class npc;
class human;
class object;
struct weapon_info;

constexpr int32_t GRENADE_ATTACK_COST = 50;
constexpr int32_t BOMB_PLACE_COST = 25;
constexpr int32_t BOMB_WALK_COST = 25;
constexpr int32_t EXPLOSIVE_RULE_COST = 10;
constexpr int THROW_ACTION_TAG = 987;
constexpr float GRENADE_MAX_RISE = 5.0f;  // the aim point may lie at most this far above the NPC
constexpr float BOMB_REACH_SHARE = 0.8f;  // of the knock-down radius
constexpr float BOMB_WALK_RANGE = 20.0f;
constexpr int32_t BOMB_WALK_SUSPEND_MS = 15000;
constexpr float EXPLOSIVE_RUNAWAY_SPEED = 3.0f;
constexpr int32_t EXPLOSIVE_RUNAWAY_WINDOW_MS = 1500;
constexpr float EXPLOSIVE_CROWD_RADIUS = 5.0f;
constexpr int32_t GUTTER_ANIMATION_GROUP = 15;

// The world's throw pacing, shared by every NPC.
struct throw_pacing {
  object_handle last_thrower = OBJECT_HANDLE_NONE;
  timestamp grenade_timer;
  timestamp throw_turn_timer;
};
throw_pacing& throw_pacing_get();
void throw_pacing_reset();

// Not while the NPC's own throw timer runs; then when it is the last thrower or the turn is free.
bool may_throw_now(const npc* n);
// Takes the throw turn (and with `full` the grenade timer and the NPC's own timer) when allowed.
bool claim_throw(npc* n, bool full);
// The NPC's weapon of the class (5 grenade, 14 bomb) when it may use it on the target now.
object* usable_explosive(npc* n, human* target, int32_t weapon_class);
// 2 while the throw or placement (action tag 987) plays, else 1.
int throw_animation_status(const npc* n);
bool can_throw_grenade_at(npc* n, const ai_goal_context& goal);
// 0 no throw (failed), 1 thrown, 2 try again on the next call.
int throw_grenade(npc* n, bool first_attempt, vector3* out_vector);

class attack_grenade_direct_action : public ai_action {
 public:
  attack_grenade_direct_action();
  int base_cost(npc* n, const ai_goal_context& goal) override;
  int enter(npc* n, const ai_action* previous) override;
  int update(npc* n) override;
};

class attack_grenade_cover_action : public ai_action {
 public:
  attack_grenade_cover_action();
  int base_cost(npc* n, const ai_goal_context& goal) override;
  int enter(npc* n, const ai_action* previous) override;
  int update(npc* n) override;
};

class place_bomb_action : public ai_action {
 public:
  place_bomb_action();
  int plan_cost(ai_step_context& step, ai_world_state& needed, npc* n, const ai_goal_context& goal,
                const ai_plan_node* node) override;
  void on_plan_adopted(npc* n, const ai_step_context& step) override;
  int enter(npc* n, const ai_action* previous) override;
  int update(npc* n) override;
  int exit(npc* n, const ai_action* next) override;
};

class goto_enemy_to_place_bomb_action : public ai_action {
 public:
  goto_enemy_to_place_bomb_action();
  int plan_cost(ai_step_context& step, ai_world_state& needed, npc* n, const ai_goal_context& goal,
                const ai_plan_node* node) override;
  int enter(npc* n, const ai_action* previous) override;
  int update(npc* n) override;
};

class grenade_kills_enemy_rule : public ai_production_rule {
 public:
  grenade_kills_enemy_rule();
  int base_cost(npc* n, const ai_goal_context& goal) override;
};

class bomb_kills_enemy_rule : public ai_production_rule {
 public:
  bomb_kills_enemy_rule();
  int base_cost(npc* n, const ai_goal_context& goal) override;
};
