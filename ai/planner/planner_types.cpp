/*
 * Registers actions and goals as they are constructed and gives them default behaviour that
 * subclasses override. The planner reads both registries by index, and their order matters: it
 * settles ties between goals of equal priority and the order in which actions are tried.
 * Destruction takes an entry out again, so the registries hold only live objects.
 */
#include "ai/planner/planner_types.h"

#include <cstring>

#include "base/message.h"

namespace {

ai_action_registry g_actions;
ai_goal_registry g_goals;
int g_actions_refused = 0;
int g_goals_refused = 0;

// Closes the gap by shifting, not by swapping in the last entry, so the order of the others is
// kept. An entry that was refused for lack of room is not found, and nothing changes.
template <typename registry, typename entry>
void registry_remove(registry& r, entry* e, entry** items) {
  for (int i = 0; i < r.count; ++i) {
    if (items[i] != e) continue;
    for (int j = i + 1; j < r.count; ++j) items[j - 1] = items[j];
    items[--r.count] = nullptr;
    return;
  }
}

}  // namespace

ai_action::ai_action(const char* name, const ai_world_state& pre, const ai_world_state& eff)
    : preconditions(pre), effects(eff), display_name(name ? name : "") {
  // Subclass constructors run after this one, so they can set these bits again, as
  // ai_production_rule does.
  flags &= static_cast<uint8_t>(~(AI_ACTION_PRODUCTION_RULE | AI_ACTION_HAS_ENTER | AI_ACTION_HAS_EXIT));
  if (g_actions.count >= AI_ACTION_REGISTRY_CAPACITY) {
    // Otherwise invisible: an action that is not registered is never planned.
    ++g_actions_refused;
    debug_printf("*** Warning: the action registry is full (%d): \"%s\" is never planned ***\n",
                 AI_ACTION_REGISTRY_CAPACITY, display_name);
    return;
  }
  g_actions.actions[g_actions.count++] = this;
}

ai_action::~ai_action() { registry_remove(g_actions, this, g_actions.actions); }

int ai_action::plan_cost(ai_step_context&, ai_world_state&, npc* n, const ai_goal_context& goal, const ai_plan_node*) {
  return base_cost(n, goal);
}
// A negative cost makes the search skip the action, so one that overrides neither cost method is
// never planned.
int ai_action::base_cost(npc*, const ai_goal_context&) { return -1; }
void ai_action::on_plan_adopted(npc*, const ai_step_context&) {}
int ai_action::enter(npc*, const ai_action*) { return AI_STATUS_DONE; }
int ai_action::exit(npc*, const ai_action*) { return AI_STATUS_DONE; }

ai_production_rule::ai_production_rule(const char* name, const ai_world_state& pre, const ai_world_state& eff)
    : ai_action(name, pre, eff) {
  flags |= AI_ACTION_PRODUCTION_RULE;
}
// A rule costs nothing and only links states during the search; expand never marks it executable,
// so it does not enter the plan ring.
int ai_production_rule::base_cost(npc*, const ai_goal_context&) { return 0; }
int ai_production_rule::update(npc*) { return AI_STATUS_FAILED; }

ai_goal::ai_goal(const char* name, const ai_world_state& wanted) : desired(wanted), display_name(name ? name : "") {
  if (g_goals.count >= AI_GOAL_REGISTRY_CAPACITY) {
    ++g_goals_refused;
    debug_printf("*** Warning: the goal registry is full (%d): \"%s\" is never rated ***\n", AI_GOAL_REGISTRY_CAPACITY,
                 display_name);
    return;
  }
  g_goals.goals[g_goals.count++] = this;
}

// Uses the address only, as does the action destructor; the planner states are not touched, so no
// current goal or candidate may still point here.
ai_goal::~ai_goal() { registry_remove(g_goals, this, g_goals.goals); }

bool ai_goal::before_planning(ai_goal_context&, npc*) { return true; }
void ai_goal::on_plan_found(npc*, const ai_goal_context&) {}

const ai_action_registry& ai_actions() { return g_actions; }
const ai_goal_registry& ai_goals() { return g_goals; }
// Moves an action that is already registered into another's slot, which drops the other and
// shortens the list by one. With A, B, C, D, putting B at index 3 first leaves A, C, D, then
// lowers the index to 2 and gives A, C, B.
bool ai_action_registry_replace(int index, ai_action* replacement) {
  if (index < 0 || index >= g_actions.count || !replacement) return false;
  int from = -1;
  for (int i = 0; i < g_actions.count; ++i)
    if (g_actions.actions[i] == replacement) from = i;
  if (from < 0) return false;
  if (from == index) return true;
  registry_remove(g_actions, replacement, g_actions.actions);
  if (from < index) --index;
  g_actions.actions[index] = replacement;
  return true;
}

int ai_actions_refused() { return g_actions_refused; }
int ai_goals_refused() { return g_goals_refused; }

bool ai_goal_is_satisfied(const ai_goal* goal, const ai_world_state& state) {
  return goal && ai_world_state_satisfies(state, goal->desired);
}

ai_world_state ai_idle_condition() { return ai_world_state_from_bit(WS_IDLE); }

// Matches a goal whose desired state is exactly the idle bit; the first one registered wins. Null
// makes ai_replan give up when no candidate is left.
const ai_goal* ai_idle_goal() {
  const ai_world_state idle = ai_idle_condition();
  for (int i = 0; i < g_goals.count; ++i)
    if (ai_world_state_equal(g_goals.goals[i]->desired, idle)) return g_goals.goals[i];
  return nullptr;
}

bool ai_action_is_idle(const ai_action* action) { return action && ai_world_state_has(action->effects, WS_IDLE); }

bool ai_action_is_scramble_to_feet(const ai_action* action) {
  // The display name acts as the identity here, so renaming that action would stop it from being
  // recognised.
  return action && strcmp(action->display_name, "scramble to feet") == 0;
}

ai_goal_context ai_goal_context_init(const ai_goal* goal) {
  ai_goal_context context;
  context.goal = goal;
  return context;
}
