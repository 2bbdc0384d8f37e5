#pragma once
// The planner's fallback on foot: "idle" satisfies the idle and wait goals (bits 67 and 76) for a
// character standing on foot with nothing else to do. It stands still, relaxed, until a replan
// ends it.

#include <cstdint>

#include "ai/planner_types.h"

class npc;

constexpr int32_t IDLE_ACTION_COST = 200;
constexpr int32_t IDLE_ACTION_TIMER_MS = 10000;

class idle_action : public ai_action {
 public:
  idle_action();
  int base_cost(npc* n, const ai_goal_context& goal) override;
  int enter(npc* n, const ai_action* previous) override;
  int update(npc* n) override;
  int exit(npc* n, const ai_action* next) override;
};
