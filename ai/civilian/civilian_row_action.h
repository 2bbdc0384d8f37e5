#pragma once
// The base of the civilian and flight behaviours: an action that takes its display name, states,
// phases and constant cost from its row of the planner's action table, so the class and the row
// never disagree.

#include "ai/planner/planner_types.h"

// A row's display name (the class name for a row the table lacks) and its preconditions or
// effects (empty for such a row): what a production rule of the family is built from.
const char* civilian_row_display_name(const char* class_name);
ai_world_state civilian_row_state(const char* class_name, bool effects);

class civilian_row_action : public ai_action {
 public:
  explicit civilian_row_action(const char* class_name);
  // The row's constant cost; -1 for a row whose class computes it and does not say.
  int base_cost(npc* n, const ai_goal_context& goal) override;

 private:
  int32_t row_cost_;
};
