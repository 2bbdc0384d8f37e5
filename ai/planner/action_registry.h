#pragma once
// The planner's actions and production rules: one table of 309 rows in registry order (277
// actions and 32 rules), each with its class, display name, kind, phases, cost and the two static
// states, and the singletons built from it in that order at start-up. Rows 0 and 1 are the move
// actions (ai/planner/move_actions.h); every other row is a table-driven stand-in until the behaviour that
// owns its class is built: that behaviour then constructs its own class and puts it in the row's
// registry slot (ai_action_registry_replace, ai/planner/planner_types.h), so the order never changes.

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

// Where the registry takes the built behaviour classes from (none: every row gets its table's
// stand-in): a row whose class the source constructs takes that class in its slot, and the
// registry's release hands them back to the source that built them.
struct ai_behaviour_source {
  ai_action* (*construct)(const char* class_name);  // null when no behaviour owns the row
  void (*release)();
};
void ai_action_registry_set_behaviours(const ai_behaviour_source* source);

// Constructs every row's singleton in registry order (a second call builds nothing). False, with a
// message, when the registry did not take all of them (it already held other actions).
bool ai_action_registry_build();
// Destroys the singletons built by ai_action_registry_build (the registry is empty again).
void ai_action_registry_release();

// For the tests and the benchmark only (the game never installs one): a cost for every row (309
// entries) that the stand-in rows answer in place of their own, so the whole registry can be
// planned over. Null removes it.
void ai_action_cost_override(const int32_t* costs);
