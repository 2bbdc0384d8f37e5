#pragma once
// What every goal evaluation shares. An evaluator never fails: it answers its priority, or -1 when
// the goal does not apply now (0 or less is never a candidate). before_planning recomputes what
// the evaluation found into the goal context and answers false when it no longer holds;
// on_plan_found applies the context's target to the awareness and records what the plan's actions
// read. Here: the priority bands, the names of the NPC's flag bits that goals read and write, the
// shared tests (civilian gate, VIZ side, current target, target known, engagement, truce, entering
// a seat, the "enemy location" fact, timers), and applying a goal's target.

#include <cstdint>

#include "ai/planner/planner_types.h"
#include "ai/planner/world_state.h"
#include "base/timestamp.h"

class human;
class npc;
class object;
struct ai_awareness;
struct ai_awareness_entry;
struct npc_ai_info;

// The answer of an evaluator whose goal does not apply.
constexpr int AI_GOAL_NOT_APPLYING = -1;

// Bits of ai_goal_context::flags.
constexpr uint8_t AI_CONTEXT_NO_CLEAR_DIRECTION = 0x1;  // the evade search found no clear way
constexpr uint8_t AI_CONTEXT_WITH_WEAPON = 0x4;         // advance with the weapon in `weapon`

// The NPC's flag bits by the names the goals use: human flag words 0 to 3 and NPC flag words 0
// to 2. A name with two bits holds when either is set.
enum ai_npc_flag : int {
  AI_NF_MELEE_ANYWHERE = 0,
  AI_NF_TURRET_LOCKED,  // the bit alone; ai_npc_turret_locked also asks for the turret
  AI_NF_ACTIVITY_TRACKED,
  AI_NF_SAFEHOUSE_SEEKER,
  AI_NF_BLOCKING,
  AI_NF_HIDDEN_CORPSE,
  AI_NF_ON_FIRE,
  AI_NF_FETAL,
  AI_NF_STUCK,
  AI_NF_ACTION_NODE_USER,
  AI_NF_SMASH_DONE,
  AI_NF_PASSENGER_WAIT,
  AI_NF_HONK_HEARD,
  AI_NF_ACTIVITY_AREA,
  AI_NF_RESTRICTED_AREA_EXEMPT,
  AI_NF_RAID_EXEMPT,
  AI_NF_CHASE_FLAGS,
  AI_NF_SAFEHOUSE_ALLOWED,
  AI_NF_TIED_UP,
  AI_NF_ENTERING_SAFEHOUSE,
  AI_NF_VIP,
  AI_NF_FLEE_PRONE,
  AI_NF_FLEEING,
  AI_NF_NO_CHASE,
  AI_NF_AMBIENT_DESPAWN,
  AI_NF_LEAVE_VEHICLE,
  AI_NF_MOVE_TO_LOCATION,
  AI_NF_DRIVE_TO_LOCATION,
  AI_NF_FLYER_PILOT,
  AI_NF_NODE_REFUSED,
  AI_NF_CUSTOM_CIV_ACTION,
  AI_NF_REMOVAL_STARTED,
  AI_NF_IDLE_DESPAWN_ALLOWED,
  AI_NF_DESPAWN_BLOCKED,
  AI_NF_DESPAWN_REQUESTED,
  AI_NF_DESPAWN_NOW,
  AI_NF_COUNT
};

// Where a flag name lives: a human word (0 to 3) or an NPC word (0 to 2), and its bits.
struct ai_npc_flag_row {
  const char* name;
  bool npc_word;
  int8_t word;
  uint32_t mask;
};
// The row of the name, null outside the table.
const ai_npc_flag_row* ai_npc_flag_row_at(int flag);
// Any of the name's bits is set on the character (false for null or an unknown name).
bool ai_npc_flag_get(const npc* n, int flag);
// Sets or clears all of the name's bits.
void ai_npc_flag_set(npc* n, int flag, bool on);
// The turret-locked flag together with a turret assignment.
bool ai_npc_turret_locked(const npc* n);

// The flags of the NPC's AI record the goals read: the never-falls-back and always-cowers traits of
// its personality, and the goal marks of ai_goal_memory::flags.
bool ai_npc_no_fall_back(const npc* n);
bool ai_npc_cowers_from_heavy_vehicle(const npc* n);
bool ai_npc_flee_restricted(const npc* n);
bool ai_npc_taunter(const npc* n);
bool ai_npc_beatdown_done(const npc* n);
void ai_npc_goal_flag_set(npc* n, uint16_t flag, bool on);

// ---- the shared tests ----
// 1. Civilian gate: the NPC is of the civilians' team (a null NPC counts as one: nothing fights).
bool ai_npc_is_civilian(const npc* n);
// 2. VIZ side: the team is 0 to 3 and allied with the VIZ; never in a match without teams.
bool ai_npc_is_viz_side(const npc* n);
// 3. The human the NPC targets (object type 0), or null; the living one, or null.
human* ai_npc_target(const npc* n);
human* ai_npc_living_target(const npc* n);
// 4. The target is known: ws_target_acquired holds.
bool ai_target_known(const ai_world_state& current);
// 5. The NPC may engage the human (no restriction of its engagement check).
bool ai_npc_may_engage(const npc* n, const human* target);
// 6. A truce holds between the NPC and the human.
bool ai_npc_truce_with(const npc* n, const human* target);
// 7. The NPC is getting into a passenger seat (seat kind 2, not seat type 7; action state 6 or 7).
bool ai_npc_entering_seat(const npc* n);
// 8. The NPC's "enemy location" fact about the human, or null.
ai_awareness_entry* ai_npc_enemy_location(const npc* n, const human* target);
// 9. Timers: set and not yet reached; set and reached.
bool ai_timer_running(const timestamp& t);
bool ai_timer_elapsed(const timestamp& t);
// 10. A search for the human is on and neither the NPC nor an ally within 40 m sees him: he is
// looked for, not closed on (a gunner on a turret excepted).
bool ai_npc_target_searched_unseen(npc* n, const human* target);

// The state is empty (all five words 0), or shares a bit with another.
bool ai_world_state_empty(const ai_world_state& s);
bool ai_world_state_shares(const ai_world_state& a, const ai_world_state& b);
// Milliseconds since the NPC's current plan step started; -1 when its timer is unset.
int32_t ai_npc_step_age_ms(const npc* n);

// ---- the NPC's planner ----
npc_ai_info* ai_npc_info(const npc* n);
ai_awareness* ai_npc_awareness(const npc* n);
const ai_goal* ai_npc_current_goal(const npc* n);
// The registered goal of the goal table's class (null when the table is not built).
const ai_goal* ai_goal_of_class(const char* class_name);
// The NPC's current goal is the goal of that class.
bool ai_npc_current_goal_is(const npc* n, const char* class_name);
// The action of the NPC's running plan step (null without a plan), and whether its display name
// is `display_name`.
const ai_action* ai_npc_current_step(const npc* n);
bool ai_npc_current_step_is(const npc* n, const char* display_name);
// (The planner's replan and re-evaluation requests: ai_npc_request_replan of ai/ai_npc.h.)

// ---- the goal target ----
// The NPC's awareness entry the context names: of `awareness_kind`, for `target` when one is set,
// else the first whose object type is `awareness_key`; null with kind -1 or no such entry.
ai_awareness_entry* ai_goal_context_find_entry(npc* n, const ai_goal_context& context);
// Makes the context's target the awareness's current target with the context's look state, aim
// mode and value: the entry found above in its kind, else the target's handle by itself.
void ai_apply_goal_target(npc* n, const ai_goal_context& context);
