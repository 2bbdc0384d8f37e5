#pragma once
// The planner's "attack" action: stand and shoot at the target in pattern bursts, changing stance
// with the distance and stepping aside now and then, the plain combat action the other combat
// behaviours fall back on. Its movement step is shared with the defensive combat actions.

#include <cstdint>

#include "ai/planner/planner_types.h"
#include "base/vector.h"

class npc;
struct combat_target_info;
struct weapon_info;

constexpr int32_t ATTACK_BASE_COST = 500;
constexpr float ATTACK_TOO_CLOSE = 3.0f;  // closer than this the attack gives way (melee)
constexpr int32_t ATTACK_TOO_CLOSE_RETRY_MS = 500;
constexpr int32_t ATTACK_MOVE_MIN_MS = 1000;  // the reposition cycle
constexpr int32_t ATTACK_MOVE_MAX_MS = 1500;
constexpr int32_t ATTACK_STANCE_MIN_MS = 3000;  // the stance cycle
constexpr int32_t ATTACK_STANCE_MAX_MS = 5000;
constexpr int32_t ATTACK_MOVE_HOLD_MS = 3000;
constexpr float ATTACK_REPOSITION_STEP = 1.95f;
constexpr float ATTACK_PLAYER_RAY_LENGTH = 100.0f;
constexpr float ATTACK_PLAYER_RAY_CLEARANCE = 5.0f;  // an allied NPC this close to the player's view ray crouches

class attack_action : public ai_action {
 public:
  attack_action();
  int base_cost(npc* n, const ai_goal_context& goal) override;
  int enter(npc* n, const ai_action* previous) override;
  int update(npc* n) override;
  int exit(npc* n, const ai_action* next) override;
};

// The movement reset of a fresh attack: next reposition in 1000..1500 ms (or the time left on the
// move hold when longer), movement stopped, the walk destination at the NPC.
void attack_reset_movement(npc* n);
// One movement step: the stance choice (with `allow_stance_change`), the reposition cycle and the
// end of a walk whose destination lies behind.
void attack_update_movement(combat_target_info& info, bool allow_stance_change);
// 0 standing or 1 crouched; between the near and far thresholds the current stance is kept.
int attack_choose_stance(const combat_target_info& info);
// The distance rule of the stance choice: standing nearer than min + 0.4 of the engagement span,
// crouched beyond min + 0.6 (both 2/3 with a riot shield), else `current`.
int attack_stance_for_distance(const weapon_info* info, float distance, bool riot_shield, int current);
// A step of 1.95 m aside (from a shooter's muzzle, or along the strafe offset); true when the walk
// started.
bool attack_try_reposition(combat_target_info& info);
// The point lies within the leash of the object the squad's orders tie the NPC to (7 m of a human,
// 10 m of another object's box); true without such orders.
bool attack_within_squad_leash(const npc* n, const vector3& point);
