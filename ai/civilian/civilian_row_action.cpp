/*
 * Builds an action from the table row that carries its class name, with fallbacks for a name the
 * table lacks.
 */
#include "ai/civilian/civilian_row_action.h"

#include "ai/planner/action_registry.h"

namespace {

const ai_action_row& row_of(const char* class_name) {
  // Static, so the returned reference stays valid after the call.
  static const ai_action_row none{};
  const ai_action_row* row = ai_action_row_at(ai_action_row_find(class_name));
  return row ? *row : none;
}

const char* name_of(const char* class_name) {
  const char* name = row_of(class_name).display_name;
  return name ? name : class_name;
}

}  // namespace

const char* civilian_row_display_name(const char* class_name) { return name_of(class_name); }

ai_world_state civilian_row_state(const char* class_name, bool effects) {
  const ai_action_row& row = row_of(class_name);
  return effects ? ai_action_row_effects(row) : ai_action_row_preconditions(row);
}

// The base class is constructed first, so its arguments come from free functions, not from
// members.
civilian_row_action::civilian_row_action(const char* class_name)
    : ai_action(name_of(class_name), ai_action_row_preconditions(row_of(class_name)),
                ai_action_row_effects(row_of(class_name))),
      row_cost_(row_of(class_name).cost) {
  flags |= row_of(class_name).phases;
}

int civilian_row_action::base_cost(npc*, const ai_goal_context&) {
  // AI_COST_BY_CLASS is a marker, not a price, and must not reach the caller as a cost.
  return row_cost_ == AI_COST_BY_CLASS ? -1 : row_cost_;
}
