#pragma once
// How a non-player character reacts in the first seconds of a danger: it dives or sidesteps out of
// the path of a projectile, a thrown weapon or a vehicle, stays down while something passes
// overhead, ducks into the building next to it, runs about to shake off a charge stuck to it,
// rolls or runs about while it burns, cowers, surrenders, or curls up after a beating. The actions
// keep no state: what they remember lives in the NPC's AI record (npc_ai_info::flee and the
// shared action timer) and on the human (its cowering flags).

#include <cstdint>

#include "ai/civilian/civilian_row_action.h"
#include "base/vector.h"

class human;
class npc;
class object;

// The reaction costs.
constexpr int32_t DIVE_COST_NEAR_HIT = 2000;
constexpr int32_t DIVE_COST = 10000;
constexpr int32_t EVADE_COST_WILL_HIT = 2500;
constexpr int32_t EVADE_COST = 8000;
constexpr int32_t STAY_DOWN_COST = 1300;
constexpr int32_t DUCK_INTO_BUILDING_COST_EARLY = 1200;
constexpr int32_t DUCK_INTO_BUILDING_COST = 5000;
constexpr int32_t COWER_INCOMING_COST = 99000;
constexpr float DIVE_LATE_ARRIVAL_S = 1.0f;  // a later arrival is no reason for a civilian to dive
constexpr float DIVE_MIN_CLEARANCE = 0.5f;   // the NPC must stand this far along its escape already
constexpr float STAY_DOWN_HEIGHT = 1.5f;
constexpr float STAY_DOWN_REACH_SQUARED = 2.25f;
constexpr float DIVE_FACING_COS = 0.9659258f;  // 15 degrees
constexpr int32_t FETAL_HOLD_MS = 10000;
constexpr int32_t REACTION_CHECK_MIN_MS = 200;
constexpr int32_t REACTION_CHECK_MAX_MS = 300;
constexpr int32_t COMBAT_ACTIVE_HOLD_MS = 1500;
constexpr int TRANSITION_SLOT_TURN_LEFT = 1002;
constexpr int TRANSITION_SLOT_TURN_RIGHT = 1003;
constexpr int TRANSITION_SLOT_COWER_INCOMING = 1004;
constexpr int TRANSITION_SLOT_GET_UP = 1013;

// ---- shared helpers ----
// The projectile's weapon is a thrown charge, mine or grenade or a singularity bomb.
bool projectile_is_thrown_explosive(object* projectile);
// Starts the sideways escape from the NPC's current hazard: out of the danger's path (or straight
// away from a flying flyer); false when the current entry is not a hazard, its object is gone (the
// entry is then forgotten) or the danger's motion cannot be judged.
bool ai_evade_hazard_sideways(npc* n);
// The sideways escape direction of a danger moving along `velocity` from `danger` towards an NPC
// at `npc_position` (flyer: straight away); false when either horizontal part is zero.
bool evade_sideways_direction(const vector3& velocity, const vector3& danger, const vector3& npc_position,
                              bool flying_flyer, vector3* out);
// Whether the cowering NPC stays down when the step ends: its keep-cowering flag, or a next action
// that goes on with the flight (effects 107, 119 to 123).
bool npc_end_cowering_skipped(const npc* n, const ai_action* next);
// The shared exit of the cowering actions: the NPC plays "cower to stand" unless the flight goes
// on (above).
void npc_end_cowering(npc* n, const ai_action* next);
// The exit steps together: npc_end_cowering when the human cowers, then its cowering flags cleared.
void npc_release_cowering(npc* n, const ai_action* next);

// The postures of the first seconds: braced (no look, alert, the look target cleared) and calm (no
// look, relaxed, the look target cleared). The watchful one is the flights' (flee_on_foot.h).
void ai_braced_posture(npc* n);
void ai_calm_posture(npc* n);
// A prone or crouched NPC gets up with "back getup"; its animation override is restored (none).
void ai_get_up_and_restore(npc* n);

// ---- the cost rules, from the danger's approach ----
struct danger_approach {
  bool will_hit = false;
  float time = -1.0f;  // seconds to the closest approach
  bool civilian = false;
  bool heavy_vehicle = false;      // a walker or a heavy vehicle
  bool cowers_from_heavy = false;  // the NPC's personality
};
// Without the applicability tests of the planning data: 2000 when the danger will hit soon, 10000
// otherwise; -1 for a heavy vehicle and an NPC that always cowers from one.
int dive_cost_rule(const danger_approach& a);
int evade_cost_rule(const danger_approach& a);
// 1300 for a danger passing at least 1.5 above the NPC within 1.5 horizontally, when it will hit
// and is not a thrown explosive; else -1.
int stay_down_cost_rule(bool will_hit, bool thrown_explosive, const vector3& reference, const vector3& npc_position);
// The burning reactions: a prone NPC rolls for 100; otherwise the personality picks run or roll.
int on_fire_roll_cost(bool prone, bool panics);
int on_fire_panic_cost(bool panics);

// ---- the actions ----
class dive_action : public civilian_row_action {
 public:
  dive_action();
  int base_cost(npc* n, const ai_goal_context& goal) override;
  int enter(npc* n, const ai_action* previous) override;
  int update(npc* n) override;
  int exit(npc* n, const ai_action* next) override;
};

class evade_action : public civilian_row_action {
 public:
  evade_action();
  int base_cost(npc* n, const ai_goal_context& goal) override;
  int enter(npc* n, const ai_action* previous) override;
  int update(npc* n) override;
  int exit(npc* n, const ai_action* next) override;
};

class stay_down_action : public civilian_row_action {
 public:
  stay_down_action();
  int base_cost(npc* n, const ai_goal_context& goal) override;
  int enter(npc* n, const ai_action* previous) override;
  int update(npc* n) override;
};

class duck_into_building_action : public civilian_row_action {
 public:
  duck_into_building_action();
  int plan_cost(ai_step_context& step, ai_world_state& candidate, npc* n, const ai_goal_context& goal,
                const ai_plan_node* node) override;
  void on_plan_adopted(npc* n, const ai_step_context& step) override;
  int enter(npc* n, const ai_action* previous) override;
  int update(npc* n) override;
};

class run_around_panicked_action : public civilian_row_action {
 public:
  run_around_panicked_action();
  int enter(npc* n, const ai_action* previous) override;
  int update(npc* n) override;
  int exit(npc* n, const ai_action* next) override;
};

class on_fire_roll_action : public civilian_row_action {
 public:
  on_fire_roll_action();
  int base_cost(npc* n, const ai_goal_context& goal) override;
  int enter(npc* n, const ai_action* previous) override;
  int update(npc* n) override;
  int exit(npc* n, const ai_action* next) override;
};

class on_fire_panic_action : public civilian_row_action {
 public:
  on_fire_panic_action();
  int base_cost(npc* n, const ai_goal_context& goal) override;
  int enter(npc* n, const ai_action* previous) override;
  int update(npc* n) override;
  int exit(npc* n, const ai_action* next) override;
};

class cower_action : public civilian_row_action {
 public:
  cower_action();
  int enter(npc* n, const ai_action* previous) override;
  int update(npc* n) override;
  int exit(npc* n, const ai_action* next) override;
};

class cower_incoming_action : public civilian_row_action {
 public:
  cower_incoming_action();
  int base_cost(npc* n, const ai_goal_context& goal) override;
  int enter(npc* n, const ai_action* previous) override;
  int update(npc* n) override;
  int exit(npc* n, const ai_action* next) override;
};

class surrender_action : public civilian_row_action {
 public:
  surrender_action();
  int enter(npc* n, const ai_action* previous) override;
  int update(npc* n) override;
};

class fetal_position_action : public civilian_row_action {
 public:
  fetal_position_action();
  int update(npc* n) override;
};

// The running-around step that the charge and fire panics share: a new heading every 2000 to
// 3000 ms (sooner after a sharp turn when the NPC is slow or off its heading), sprinted directly.
// True when a new heading was taken.
bool ai_run_around_step(npc* n);
