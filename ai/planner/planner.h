#pragma once
// Each non-player character's planner: its goal candidates, its current goal, the plan (a ring of
// steps in execution order, from one pool of 512 shared by all characters) and the executor that
// runs the plan's head through its enter, update and exit phases, at most one phase call a frame.
// Replans are rationed: every frame each character says whether and how urgently it needs one
// (the replan decision), the scheduler grants at most eight a frame in priority order, and those
// refused wait in the replan queue (ai/navigation/ai_queue.h).

#include <cstdint>

#include "ai/planner/world_state.h"
#include "ai/records/planner_state.h"
#include "base/timestamp.h"
#include "world/object_handle.h"

class npc;
class object;
class ai_action;
class ai_goal;

constexpr int AI_PLAN_STEP_POOL_SIZE = 512;

// ---- the plan-step pool ----
// Links all 512 entries into one free ring (also at world load, once no plan holds an entry).
void ai_plan_step_pool_init();
int ai_plan_steps_free();
// Appends the action at the tail of the plan; false when the pool is empty.
bool ai_plan_append(ai_planner_state* p, const ai_action* action);
// Returns every entry of the plan to the pool.
void ai_plan_clear(ai_planner_state* p);
int ai_plan_length(const ai_planner_state* p);
// The action of the plan's step i (0 the head), null outside the plan.
const ai_action* ai_plan_action_at(const ai_planner_state* p, int i);
bool ai_plan_head_is_scramble(const ai_planner_state* p);

// ---- the planner state ----
// Owner set, bits 0, 1, 3 and 4 clear, re-evaluation requested and due at once, no plan, goals or
// actions, timers unset, candidates cleared; the suspended ring is left as it is.
void ai_planner_init(ai_planner_state* p, npc* owner);
// Ends the plan (not aborted), the current goal becomes the previous one, and the rest as init
// (the vehicle picked to drive at is dropped too).
void ai_planner_reset(ai_planner_state* p);
// One executor tick; false when there is no plan or the phase is unknown.
bool ai_run_plan_step(ai_planner_state* p);
// Told of every phase the executor runs, with its status (the behaviour tests trace plans with it;
// the game installs none). Null removes it.
using ai_phase_listener = void (*)(const npc* owner, const ai_action* action, int phase, int status);
void ai_phase_listener_set(ai_phase_listener listener);
// Told just before every phase the executor runs, so that a benchmark can time each phase up to
// the listener's call above (the game installs none). Null removes it.
using ai_phase_start_listener = void (*)(const npc* owner, const ai_action* action, int phase);
void ai_phase_start_listener_set(ai_phase_start_listener listener);
// Ends the current plan: the entered step gets its exit phase unless aborted; with a next action
// the step timer runs on when the new plan starts with the action that just ran.
void ai_finish_plan_step(ai_planner_state* p, bool aborted, const ai_action* next);
// Locks or unlocks the running plan (only while one exists).
void ai_planner_set_lock(ai_planner_state* p, bool locked);
// Suspends an action for this character for `ms` milliseconds (the ring of 8 keeps the most recent).
void ai_planner_suspend_action(ai_planner_state* p, const ai_action* action, int32_t ms);
// Whether the action's most recent suspension has not yet run out.
bool ai_planner_action_suspended(const ai_planner_state* p, const ai_action* action);
bool ai_plan_contains_action(const ai_planner_state* p, const ai_action* action);
bool ai_current_goal_intersects(const ai_planner_state* p, const ai_world_state& state);
// The object is a non-player character whose current goal is `goal`.
bool ai_npc_pursues_goal(object* obj, const ai_goal* goal);
// Requests a replan and a re-evaluation unless a replan is already requested.
void ai_planner_request_replan(ai_planner_state* p);

// ---- rationing ----
// Once a frame for every active character: whether and how urgently it needs a replan.
void ai_replan_decision(ai_planner_state* p);
// Queues the character in the replan queue (priorities 0 to 4).
void ai_replan_request(npc* n, int priority);
// Whether the character may replan this frame.
bool ai_grant_replan(npc* n);
// Once a frame for every active character: a granted replan, then one executor tick.
void ai_think(ai_planner_state* p);
// The replans granted this frame.
int ai_replans_granted();
