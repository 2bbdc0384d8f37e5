/*
 * Turns a character's current world state into an adopted plan, trying one goal per call of
 * ai_replan. The rated candidates stay in the planner state between calls, so a goal that fails is
 * marked and the next call moves on to the one after it. The search grows nodes from the goal back
 * towards the present, each pointing at the node nearer the goal, so adopt can follow the parents
 * of the last node and read the steps in running order. The next search overwrites g_nodes; the
 * plan ring holds actions, not nodes.
 */
#include "ai/planner/plan_search.h"

#include "ai/planner/ai_run_counts.h"
#include "ai/records/npc_ai_fields.h"
#include "base/random.h"
#include "characters/npc.h"

namespace {

constexpr int32_t REEVALUATE_MIN_MS = 1500;
constexpr int32_t REEVALUATE_MAX_MS = 3000;
constexpr int32_t SLOW_REEVALUATE_MIN_MS = 4000;
constexpr int32_t SLOW_REEVALUATE_MAX_MS = 6000;

ai_plan_node g_nodes[AI_PLAN_NODE_POOL_SIZE];
int g_node_count = 0;
int g_last_cost = -1;

// Keeps the list sorted by moving lower entries down a slot; the last one drops off. With
// priorities 50, 30 and 10, a new 30 passes the equal entry and lands at index 2, pushing 10 to
// index 3.
void insert_candidate(ai_planner_state* p, const ai_goal* goal, int32_t priority) {
  for (int i = 0; i < AI_GOAL_CANDIDATES; ++i) {
    if (p->candidates[i].goal && p->candidates[i].priority >= priority) continue;
    for (int j = AI_GOAL_CANDIDATES - 1; j > i; --j) p->candidates[j] = p->candidates[j - 1];
    p->candidates[i] = ai_goal_candidate{priority, goal, AI_CANDIDATE_UNTRIED};
    return;
  }
}

int heuristic(const ai_world_state& remaining) {
  return AI_PLAN_HEURISTIC_PER_BIT * ai_world_state_bit_count(remaining);
}

// Equal f goes to the node created first. Null means every node is closed, which ends the search
// without a plan.
ai_plan_node* best_open_node() {
  ai_plan_node* best = nullptr;
  for (int i = 0; i < g_node_count; ++i) {
    ai_plan_node& n = g_nodes[i];
    if (!(n.flags & AI_NODE_CLOSED) && (!best || n.f < best->f)) best = &n;
  }
  return best;
}

ai_plan_node* find_node(const ai_world_state& remaining) {
  for (int i = 0; i < g_node_count; ++i)
    if (ai_world_state_equal(g_nodes[i].remaining, remaining)) return &g_nodes[i];
  return nullptr;
}

// The caller must set n.remaining first, because h is computed from it. The closed bit is kept and
// the executable bit is rewritten, so the same code serves new nodes and cheaper routes to open
// ones.
void fill_node(ai_plan_node& n, const ai_plan_node& from, const ai_action* a, int32_t g, const ai_step_context& step,
               bool executable) {
  n.accumulated = ai_world_state_union(from.accumulated, a->effects);
  n.action = a;
  n.parent = &from;
  n.g = g;
  n.h = heuristic(n.remaining);
  n.f = n.g + n.h;
  n.depth = from.depth + 1;
  n.step = step;
  n.flags = static_cast<uint8_t>((n.flags & ~AI_NODE_EXECUTABLE) | (executable ? AI_NODE_EXECUTABLE : 0));
}

// Tries every registered action as the step before `node`; false when the pool ran full.
void expand(ai_planner_state* p, ai_plan_node& node, const ai_world_state& current, const ai_goal_context& context) {
  const ai_world_state not_current = ai_world_state_complement(current);
  const ai_action_registry& registry = ai_actions();
  for (int i = 0; i < registry.count; ++i) {
    ai_action* a = registry.actions[i];
    if (!ai_world_state_intersects(a->effects, node.remaining)) continue;
    if (ai_planner_action_suspended(p, a)) continue;
    // A later step already brings about one of these preconditions, so this action would need it
    // before the plan has produced it.
    if (ai_world_state_intersects(a->preconditions, node.accumulated)) continue;
    // Drops what the action achieves and adds those of its preconditions that do not hold now.
    // With A and B remaining, an action that gives A and needs C and D, where D already holds,
    // leaves B and C.
    ai_world_state candidate =
        ai_world_state_union(ai_world_state_and(node.remaining, ai_world_state_complement(a->effects)),
                             ai_world_state_and(a->preconditions, not_current));
    ai_step_context step;
    // The candidate is passed by reference and an override may change it, so the progress and
    // duplicate checks below must come after this call.
    const int cost = a->plan_cost(step, candidate, p->owner, context, &node);
    if (cost < 0) continue;
    // Every bit that was remaining is still there, so the step gained nothing.
    if (ai_world_state_equal(ai_world_state_and(node.remaining, candidate), node.remaining)) continue;
    const bool executable = cost != 0 && !a->is_production_rule();
    const int32_t g = node.g + cost;
    if (ai_plan_node* same = find_node(candidate)) {
      // Closed nodes are never reopened. An open node has no children yet, and the ancestors of
      // `node` are all closed, so giving it a new parent can neither leave stale costs behind nor
      // make a loop.
      if ((same->flags & AI_NODE_CLOSED) || same->g <= g) continue;
      fill_node(*same, node, a, g, step, executable);
      continue;
    }
    if (g_node_count >= AI_PLAN_NODE_POOL_SIZE) return;
    ai_plan_node& created = g_nodes[g_node_count++];
    created = ai_plan_node{};
    created.remaining = candidate;
    fill_node(created, node, a, g, step, executable);
  }
}

int executable_steps(const ai_plan_node* found) {
  int count = 0;
  for (const ai_plan_node* n = found; n && n->action; n = n->parent)
    if (n->flags & AI_NODE_EXECUTABLE) ++count;
  return count;
}

void reset_plan_parameters(npc* owner) {
  if (owner && owner->ai_info) npc_ai_info_reset_plan_parameters(owner->ai_info);
}

bool adopt(ai_planner_state* p, const ai_plan_node* found, const ai_goal* goal, const ai_goal_context& context) {
  // Every executable step must fit the shared pool: a plan with steps left out would run
  // incomplete. The pool returns the old plan's entries when it ends, so they count as free.
  if (executable_steps(found) > ai_plan_steps_free() + ai_plan_length(p)) return false;
  // The found node is the earliest step. Steps that are not executable are passed over, so the old
  // plan's exit is told of the action that will really run next.
  const ai_plan_node* first = found;
  while (first->action && !(first->flags & AI_NODE_EXECUTABLE) && first->parent) first = first->parent;
  const ai_action* first_action = (first->flags & AI_NODE_EXECUTABLE) ? first->action : nullptr;
  // Must come before the appends below, since it empties the plan ring. The parameter reset also
  // precedes both hooks, so it cannot wipe what they set.
  ai_finish_plan_step(p, false, first_action);
  reset_plan_parameters(p->owner);
  const_cast<ai_goal*>(goal)->on_plan_found(p->owner, context);
  for (const ai_plan_node* n = found; n && n->action; n = n->parent) {
    if (!(n->flags & AI_NODE_EXECUTABLE)) continue;
    const_cast<ai_action*>(n->action)->on_plan_adopted(p->owner, n->step);
    ai_plan_append(p, n->action);
  }
  p->phase = AI_PHASE_ENTER;
  // The timer is unset if there was no old plan or no executable first step; otherwise
  // ai_finish_plan_step has already restarted it or let it run on.
  if (!timestamp_valid(p->step_timer)) {
    timestamp_set(p->step_timer, 0);
    p->step_ticks = 0;
  }
  return true;
}

ai_goal_candidate* choose_candidate(ai_planner_state* p, const ai_world_state& current) {
  for (ai_goal_candidate& c : p->candidates) {
    if (!c.goal || c.status != AI_CANDIDATE_UNTRIED) continue;
    if (!ai_goal_is_satisfied(c.goal, current)) return &c;
    c.status = AI_CANDIDATE_SATISFIED;
  }
  return nullptr;
}

}  // namespace

void ai_rate_goals(ai_planner_state* p, const ai_world_state& current) {
  if (!p) return;
  for (ai_goal_candidate& c : p->candidates) c = ai_goal_candidate{};
  const ai_world_state idle = ai_idle_condition();
  const ai_goal_registry& goals = ai_goals();
  for (int i = 0; i < goals.count; ++i) {
    ai_goal* goal = goals.goals[i];
    // The idle goal is never rated because ai_replan falls back on it when no candidate is left.
    if (ai_world_state_equal(goal->desired, idle) || ai_goal_is_satisfied(goal, current)) continue;
    const int32_t priority = goal->evaluate(p->owner, current);
    if (priority > 0) insert_candidate(p, goal, priority);
  }
}

bool ai_plan_for_goal(ai_planner_state* p, const ai_world_state& current, const ai_goal* goal,
                      ai_goal_context& context) {
  if (!p || !goal) return false;
  ai_plan_node& root = g_nodes[0];
  root = ai_plan_node{};
  root.remaining = ai_world_state_and(goal->desired, ai_world_state_complement(current));
  root.h = heuristic(root.remaining);
  root.f = root.h;
  g_node_count = 1;
  g_last_cost = -1;
  while (ai_plan_node* node = best_open_node()) {
    node->flags |= AI_NODE_CLOSED;
    // Tested when the node is taken, not when it is created, so an open node with a lower f still
    // goes first.
    if (!ai_world_state_any(node->remaining)) {
      g_last_cost = node->g;
      return adopt(p, node, goal, context);
    }
    expand(p, *node, current, context);
  }
  return false;
}

bool ai_replan(ai_planner_state* p) {
  if (!p) return false;
  const ai_world_state current = ai_compute_world_state(p->owner);
  if (p->flags & AI_PLANNER_REEVALUATE) {
    p->previous_goal = p->current_goal;
    p->flags &= ~AI_PLANNER_REEVALUATE;
    ai_rate_goals(p, current);
  }
  ai_goal_candidate* chosen = choose_candidate(p, current);
  const ai_goal* goal = chosen ? chosen->goal : ai_idle_goal();
  if (!goal) return false;
  ai_goal_context context = ai_goal_context_init(goal);
  if (!const_cast<ai_goal*>(goal)->before_planning(context, p->owner)) {
    if (chosen) chosen->status = AI_CANDIDATE_REFUSED;
    return false;
  }
  if (!ai_plan_for_goal(p, current, goal, context)) {
    // The replan flag stays set and the candidates are not rated again, so the next granted replan
    // tries the next untried goal.
    if (chosen) chosen->status = AI_CANDIDATE_NO_PLAN;
    return false;
  }
  if (goal != p->current_goal) {
    p->current_goal = goal;
    timestamp_set(p->goal_start, 0);
  }
  ai_run_count_plan(goal->display_name);
  p->flags &= ~AI_PLANNER_REPLAN;
  const npc_ai_info* info = p->owner ? p->owner->ai_info : nullptr;
  const bool slow = info && (info->flags & AI_INFO_SLOW_AWARENESS);
  timestamp_set_random(p->reevaluate_timer, slow ? SLOW_REEVALUATE_MIN_MS : REEVALUATE_MIN_MS,
                       slow ? SLOW_REEVALUATE_MAX_MS : REEVALUATE_MAX_MS);
  // Makes the next replan rate the goals afresh, even if this plan ends before the timer runs out.
  p->flags |= AI_PLANNER_REEVALUATE;
  return true;
}

bool ai_plan_requires_any(const ai_world_state& state, const ai_plan_node* node) {
  for (const ai_plan_node* n = node; n && n->action; n = n->parent)
    if (ai_world_state_intersects(n->action->preconditions, state)) return true;
  return false;
}

bool ai_plan_produces_any(const ai_world_state& state, const ai_plan_node* node) {
  for (const ai_plan_node* n = node; n && n->action; n = n->parent)
    if (ai_world_state_intersects(n->action->effects, state)) return true;
  return false;
}

int ai_plan_nodes_used() { return g_node_count; }
int ai_plan_last_cost() { return g_last_cost; }
