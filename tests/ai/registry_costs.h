#pragma once
// The test cost table of the action registry: rows of a stated constant cost keep it, the rows
// whose class computes its cost get REGISTRY_STATED_COST, so the tests and the benchmark can plan
// over the whole registry (ai_action_cost_override; the game never installs it).

#include <cstdint>

#include "ai/action_registry_build.h"
#include "ai/planner/action_registry.h"

constexpr int32_t REGISTRY_STATED_COST = 100;

inline const int32_t* registry_test_costs() {
  static int32_t costs[AI_ACTION_ROWS];
  for (int i = 0; i < AI_ACTION_ROWS; ++i) {
    const int32_t cost = ai_action_row_at(i)->cost;
    costs[i] = cost == AI_COST_BY_CLASS ? REGISTRY_STATED_COST : cost;
  }
  return costs;
}
