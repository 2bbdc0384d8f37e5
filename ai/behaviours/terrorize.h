#pragma once
// Terrorize: a squad of one under terrorize orders walks to the orders' place (or, while the
// player is known but not its target, to a free guard node inside the place's box) and shoots at
// everyone it does not like there, the nearest first; with the attack chance it prefers its enemies
// instead, re-rolled every 7 s. Failing to get there within 20 s turns the orders into an attack on
// the player; an enemy close by suspends the shooting for 30 s so that ordinary combat takes over.

#include <cstdint>

#include "ai/civilian/civilian_row_action.h"
#include "base/vector.h"
#include "world/object_handle.h"

class human;
class npc;
class object;

constexpr int32_t TERRORIZE_PRIORITY = 59950;
constexpr int32_t TERRORIZE_COST = 100;
constexpr int TERRORIZE_GUARD_NODES_MAX = 10;
constexpr float TERRORIZE_NODE_HEIGHT = 1.0f;
constexpr float TERRORIZE_NODE_MIN_DISTANCE = 2.0f;
constexpr float TERRORIZE_NODE_CLEARANCE = 0.5f;
constexpr float TERRORIZE_ARRIVED_SQUARED = 0.49f;        // the leader: 0.7 m
constexpr float TERRORIZE_MEMBER_ARRIVED_SQUARED = 9.0f;  // the others: 3 m
constexpr int32_t TERRORIZE_GOTO_MS = 20000;
constexpr int32_t TERRORIZE_FIGHT_SUSPEND_MS = 30000;
constexpr int32_t TERRORIZE_PATH_SUSPEND_MS = 5000;
constexpr float TERRORIZE_PATH_NEAR_SQUARED = 0.25f;
constexpr float TERRORIZE_PATH_HEIGHT = 1.0f;
constexpr int32_t TERRORIZE_REROLL_MS = 7000;
constexpr int32_t TERRORIZE_VICTIM_MIN_MS = 1500;
constexpr int32_t TERRORIZE_VICTIM_MAX_MS = 3000;
constexpr int32_t TERRORIZE_ALERT_MS = 1500;
constexpr float TERRORIZE_LOOKED_AT_BONUS = 5.0f;  // the human looked at counts this much nearer

// The chance (percent) with which terrorizers prefer enemies: written clamped to 0..100, 0 at
// start-up.
void terrorize_set_attack_chance(int32_t percent);
int32_t terrorize_attack_chance();
// The prefer-enemies roll: a random whole number modulo 100 at most the attack chance.
bool terrorize_roll_prefer_enemies(uint32_t random);

// Whether the position lies near another by the two "Sniper_prefer_enemy" tweaks (a vertical
// half-height and a horizontal radius).
bool terrorize_near(const vector3& a, const vector3& b);
// The guard node of the place the goal draws (one of at most 10 inside the place's box within 1 m
// of the attacker's height, at least 2 m from it, no friendly living character within 0.5 m);
// null when none qualifies.
object* terrorize_guard_node(npc* n, object* place);
// The human the attacker shoots at next without preferring enemies; null without one.
human* terrorize_nearest_victim(npc* n);
// The character is running the "terrorize" step (its shots kill civilians outright).
bool terrorize_running(const human* h);
// Gives the squad terrorize orders aimed at the place; false for a squad that is not one of a
// single member, a missing place or a full orders pool.
bool terrorize_order_squad(object_handle squad, object_handle place);

// Installs the goal's evaluation and its two hooks on the goal table's row.
bool terrorize_goal_install();

// Since start-up: terrorize steps begun, and approaches that turned into attack orders.
int terrorize_runs();
int terrorize_attack_orders();

class terrorize_goto_action : public civilian_row_action {
 public:
  terrorize_goto_action() : civilian_row_action("terrorize_goto_action") {}
  int base_cost(npc* n, const ai_goal_context& goal) override;
  int enter(npc* n, const ai_action* previous) override;
  int update(npc* n) override;
};

class terrorize_action : public civilian_row_action {
 public:
  terrorize_action() : civilian_row_action("terrorize_action") {}
  int base_cost(npc* n, const ai_goal_context& goal) override;
  int enter(npc* n, const ai_action* previous) override;
  int update(npc* n) override;
  int exit(npc* n, const ai_action* next) override;
};
