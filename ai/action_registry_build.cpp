#include "ai/action_registry_build.h"

#include <optional>

#include "ai/move_actions.h"
#include "ai/planner/action_registry.h"
#include "base/message.h"

namespace {

const int32_t* g_cost_override = nullptr;

// The action of a row whose behaviour is not built: it is registered with its states and phases but
// never planned (cost -1) and fails if it ever runs.
class row_action : public ai_action {
 public:
  row_action(int index, const ai_action_row& row)
      : ai_action(row.display_name, ai_action_row_preconditions(row), ai_action_row_effects(row)), index_(index) {
    flags |= row.phases;
  }
  int base_cost(npc*, const ai_goal_context&) override { return g_cost_override ? g_cost_override[index_] : -1; }
  int update(npc*) override { return AI_STATUS_FAILED; }

 private:
  int index_;
};

// The production rule of a row whose class is not built: a constant cost is kept (a rule never
// runs, so planning over it is safe); a cost the class computes answers -1.
class row_rule : public ai_production_rule {
 public:
  row_rule(int index, const ai_action_row& row)
      : ai_production_rule(row.display_name, ai_action_row_preconditions(row), ai_action_row_effects(row)),
        index_(index) {
    flags |= row.phases;
  }
  int base_cost(npc*, const ai_goal_context&) override {
    if (g_cost_override) return g_cost_override[index_];
    const int32_t cost = ai_action_row_at(index_)->cost;
    return cost == AI_COST_BY_CLASS ? -1 : cost;
  }

 private:
  int index_;
};

struct built_rows {
  std::optional<move_to_location_action> move;
  std::optional<drive_to_location_action> drive;
  std::optional<row_action> actions[AI_ACTION_ROWS];
  std::optional<row_rule> rules[AI_ACTION_ROWS];
  const ai_behaviour_source* behaviours = nullptr;  // the source the built behaviour classes came from
  bool built = false;
};

built_rows& rows() {
  static built_rows r;
  return r;
}

}  // namespace

namespace {
const ai_behaviour_source* g_behaviours = nullptr;
}  // namespace

void ai_action_registry_set_behaviours(const ai_behaviour_source* source) { g_behaviours = source; }

bool ai_action_registry_build() {
  built_rows& r = rows();
  if (r.built) return true;
  r.built = true;
  r.behaviours = g_behaviours;
  const int before = ai_actions().count;
  r.move.emplace();
  r.drive.emplace();
  for (int i = 2; i < AI_ACTION_ROWS; ++i) {
    if (r.behaviours && r.behaviours->construct(ai_action_row_at(i)->class_name)) continue;
    if (ai_action_row_at(i)->kind == AI_ROW_RULE)
      r.rules[i].emplace(i, *ai_action_row_at(i));
    else
      r.actions[i].emplace(i, *ai_action_row_at(i));
  }
  if (before != 0 || ai_actions().count != AI_ACTION_ROWS) {
    msg_set("the action registry holds %d actions, not the %d of its table", ai_actions().count, AI_ACTION_ROWS);
    return false;
  }
  return true;
}

void ai_action_registry_release() {
  built_rows& r = rows();
  if (r.behaviours) r.behaviours->release();
  r.behaviours = nullptr;
  for (int i = AI_ACTION_ROWS - 1; i >= 2; --i) {
    r.actions[i].reset();
    r.rules[i].reset();
  }
  r.drive.reset();
  r.move.reset();
  r.built = false;
}

void ai_action_cost_override(const int32_t* costs) { g_cost_override = costs; }
