#pragma once
// The planner's actions and production rules: one table of 309 rows in registry order (277
// actions and 32 rules), each with its class, display name, kind, phases, cost and the two static
// states, and the queries over it. The singletons are built from it in that order at start-up
// (ai/action_registry_build.h): rows 0 and 1 are the move actions (ai/move_actions.h); every other
// row is a table-driven stand-in until the behaviour that owns its class is built: that behaviour
// then constructs its own class and puts it in the row's registry slot (ai_action_registry_replace,
// ai/planner/planner_types.h), so the order never changes.

#include <cstdint>

#include "ai/planner/planner_types.h"

constexpr int AI_ACTION_ROWS = 309;
constexpr int AI_ACTION_ROW_ACTIONS = 277;
constexpr int AI_ACTION_ROW_RULES = 32;
constexpr int32_t AI_COST_BY_CLASS = INT32_MIN;  // the class computes its cost
constexpr int AI_ACTION_ROW_MAX_PRECONDITIONS = 10;
constexpr int AI_ACTION_ROW_MAX_EFFECTS = 6;

enum ai_action_row_kind : uint8_t { AI_ROW_ACTION = 0, AI_ROW_RULE = 1 };

struct ai_action_row {
  const char* class_name;
  const char* display_name;
  uint8_t kind;
  uint8_t phases;  // AI_ACTION_HAS_ENTER | AI_ACTION_HAS_EXIT
  int32_t cost;    // the constant base cost, or AI_COST_BY_CLASS
  uint8_t precondition_count;
  uint8_t preconditions[AI_ACTION_ROW_MAX_PRECONDITIONS];
  uint8_t effect_count;
  uint8_t effects[AI_ACTION_ROW_MAX_EFFECTS];
};

// The row at `index`, null outside 0..308.
const ai_action_row* ai_action_row_at(int index);
ai_world_state ai_action_row_preconditions(const ai_action_row& row);
ai_world_state ai_action_row_effects(const ai_action_row& row);
// The registry index of the row whose class is `class_name`, -1 when none is.
int ai_action_row_find(const char* class_name);
// The action that holds the row's registry slot (its behaviour class or its stand-in), null when
// the row is unknown or the registry is not built.
const ai_action* ai_row_action(const char* class_name);
