#pragma once
// Goal rating and plan search. A replan computes the character's state, rates the goals into five
// candidates when a re-evaluation is due, takes the first candidate that is neither satisfied nor
// tried, and runs a regressive A* from the goal's desired state back to the current state over the
// action registry. A plan found is adopted in execution order into the character's plan list.
//
// The search keeps its nodes in one pool of 256 shared by every search (searches never overlap:
// all run on the main thread); scans for the best open node and for duplicates are linear.

#include <cstdint>

#include "ai/planner/planner.h"
#include "ai/planner/planner_types.h"

constexpr int AI_PLAN_NODE_POOL_SIZE = 256;
constexpr int AI_PLAN_HEURISTIC_PER_BIT = 100;

// Bits of ai_plan_node::flags.
constexpr uint8_t AI_NODE_CLOSED = 0x1;
constexpr uint8_t AI_NODE_EXECUTABLE = 0x2;  // the step becomes part of the executed plan
constexpr uint8_t AI_NODE_NO_EXPANSION = 0x4;

struct ai_plan_node {
  ai_world_state remaining;    // still to be made true before this point of the plan
  ai_world_state accumulated;  // effects of every step between this node and the goal
  const ai_action* action = nullptr;
  const ai_plan_node* parent = nullptr;  // the node nearer the goal
  int32_t g = 0;
  int32_t h = 0;
  int32_t f = 0;
  int32_t depth = 0;
  ai_step_context step;
  uint8_t flags = 0;
};

// Refills the candidates: every goal that is not the idle condition, not satisfied and rates
// above 0, the five best kept in descending priority (equal priorities keep registration order).
void ai_rate_goals(ai_planner_state* p, const ai_world_state& current);
// The search; on success it ends the old plan, installs the new one and answers true. A plan whose
// executable steps do not all fit the plan-step pool is not adopted (false, the old plan stays).
bool ai_plan_for_goal(ai_planner_state* p, const ai_world_state& current, const ai_goal* goal,
                      ai_goal_context& context);
// The whole replan; true when a plan was adopted.
bool ai_replan(ai_planner_state* p);
// For plan_cost: whether a step that runs after `node` (walking its parents) needs (or produces) a
// bit of the state.
bool ai_plan_requires_any(const ai_world_state& state, const ai_plan_node* node);
bool ai_plan_produces_any(const ai_world_state& state, const ai_plan_node* node);

// The nodes the last search created, and the cost of the plan it found (-1: none), for inspection,
// tests and benchmarks.
int ai_plan_nodes_used();
int ai_plan_last_cost();
