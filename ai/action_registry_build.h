#pragma once
// Builds the action registry's singletons from its table (ai/planner/action_registry.h) in registry
// order at start-up: the two move actions of rows 0 and 1 (ai/move_actions.h), the behaviour classes
// a source constructs, and a table-driven stand-in for every other row.

#include <cstdint>

class ai_action;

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
