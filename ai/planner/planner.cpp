/*
 * Stores each character's plan as a ring of pooled steps and runs its head one phase at a time.
 * ai_replan_decision queues a request when a plan is missing or due for replacement; ai_think then
 * claims a grant, replans and runs the executor. The thought flag ties the two together, allowing
 * one request per think. The lock flag holds off replacement of a running plan, and entered_action
 * records which action has begun, so that ending a plan early gives an exit phase only to a step
 * that started.
 */
#include "ai/planner/planner.h"

#include "ai/navigation/ai_queue.h"
#include "ai/planner/ai_questions.h"
#include "ai/planner/ai_run_counts.h"
#include "ai/planner/plan_search.h"
#include "ai/planner/planner_types.h"
#include "ai/records/npc_ai_fields.h"
#include "characters/human.h"
#include "characters/npc.h"

namespace {

ai_plan_entry g_steps[AI_PLAN_STEP_POOL_SIZE];
ai_plan_entry* g_free_steps = nullptr;
int g_free_count = 0;
bool g_steps_ready = false;

// Builds the free list on first use, so the pool works even before an explicit init.
void steps_ready() {
  if (!g_steps_ready) ai_plan_step_pool_init();
}

ai_plan_entry* step_take() {
  steps_ready();
  ai_plan_entry* e = g_free_steps;
  if (!e) return nullptr;
  g_free_steps = e->next;
  --g_free_count;
  *e = ai_plan_entry{};
  return e;
}

// The entry must already be unlinked from its plan, because its next pointer now becomes the
// free-list link.
void step_give_back(ai_plan_entry* e) {
  e->action = nullptr;
  e->previous = nullptr;
  e->next = g_free_steps;
  g_free_steps = e;
  ++g_free_count;
}

// Takes the plan's head out of the ring; the next step becomes the head.
void remove_head(ai_planner_state* p) {
  ai_plan_entry* head = p->plan;
  if (!head) return;
  // A lone entry points at itself, so the plan becomes empty.
  if (head->next == head) {
    p->plan = nullptr;
  } else {
    head->previous->next = head->next;
    head->next->previous = head->previous;
    p->plan = head->next;
  }
  step_give_back(head);
}

// With a single step, next leads back to the head; that counts as no next action.
const ai_action* next_action(const ai_planner_state* p) {
  return p->plan && p->plan->next != p->plan ? p->plan->next->action : nullptr;
}

// The unset timer matters to adopt, which starts a fresh one only when it finds the timer invalid.
void clear_step_times(ai_planner_state* p) {
  p->previous_action = nullptr;
  p->last_step_ms = -1;
  p->step_timer = timestamp{};
  p->step_ticks = -1;
}

// The base state shared by init and reset.
void planner_clear(ai_planner_state* p) {
  p->flags = static_cast<uint8_t>(
      (p->flags & ~(AI_PLANNER_LOCKED | AI_PLANNER_REPLAN | AI_PLANNER_STEP_RAN | AI_PLANNER_THOUGHT)) |
      AI_PLANNER_REEVALUATE);
  clear_step_times(p);
  p->entered_action = nullptr;
  p->phase = AI_PHASE_NONE;
  // A zero delay makes the re-evaluation due at once.
  timestamp_set(p->reevaluate_timer, 0);
  for (ai_goal_candidate& c : p->candidates) c = ai_goal_candidate{};
}

// A step whose phase completed: move on from enter to update, from update to exit, or past the
// step after its exit.
void phase_complete(ai_planner_state* p, const ai_action* a, const ai_action* n) {
  if (p->phase == AI_PHASE_ENTER) {
    p->phase = AI_PHASE_UPDATE;
    return;
  }
  if (p->phase == AI_PHASE_UPDATE) {
    // The lock ends with the update phase, so a pending replan may replace the plan before the
    // exit phase gets its own tick.
    p->flags &= ~AI_PLANNER_LOCKED;
    p->phase = AI_PHASE_EXIT;
    return;
  }
  // With another step to follow, the finished action and its duration are kept for that step's
  // enter. After the last step there is nothing to hand on.
  if (n) {
    p->previous_action = a;
    p->last_step_ms = timestamp_time_since(p->step_timer);
    timestamp_set(p->step_timer, 0);
    p->step_ticks = 0;
  } else {
    clear_step_times(p);
  }
  p->flags &= ~AI_PLANNER_LOCKED;
  remove_head(p);
  p->phase = p->plan ? AI_PHASE_ENTER : AI_PHASE_NONE;
}

npc_ai_info* info_of(const ai_planner_state* p) { return p && p->owner ? p->owner->ai_info : nullptr; }

}  // namespace

// ---- the plan-step pool ----

void ai_plan_step_pool_init() {
  g_free_steps = nullptr;
  g_free_count = 0;
  // Filled from the back, so entry 0 is handed out first. step_give_back does not call
  // steps_ready, so this cannot recurse.
  for (int i = AI_PLAN_STEP_POOL_SIZE - 1; i >= 0; --i) step_give_back(&g_steps[i]);
  g_steps_ready = true;
}

int ai_plan_steps_free() {
  steps_ready();
  return g_free_count;
}

bool ai_plan_append(ai_planner_state* p, const ai_action* action) {
  if (!p) return false;
  ai_plan_entry* e = step_take();
  if (!e) return false;
  e->action = action;
  if (!p->plan) {
    e->next = e->previous = e;
    p->plan = e;
    return true;
  }
  // The head's previous link is the tail, so appending needs no walk.
  ai_plan_entry* tail = p->plan->previous;
  e->previous = tail;
  e->next = p->plan;
  tail->next = e;
  p->plan->previous = e;
  return true;
}

void ai_plan_clear(ai_planner_state* p) {
  while (p && p->plan) remove_head(p);
}

int ai_plan_length(const ai_planner_state* p) {
  if (!p || !p->plan) return 0;
  int n = 1;
  for (const ai_plan_entry* e = p->plan->next; e != p->plan; e = e->next) ++n;
  return n;
}

const ai_action* ai_plan_action_at(const ai_planner_state* p, int i) {
  if (!p || !p->plan || i < 0) return nullptr;
  const ai_plan_entry* e = p->plan;
  for (int k = 0; k < i; ++k) {
    e = e->next;
    // Back at the head means i is past the end: in a plan of three steps, i = 3 returns null.
    if (e == p->plan) return nullptr;
  }
  return e->action;
}

bool ai_plan_head_is_scramble(const ai_planner_state* p) {
  return p && p->plan && ai_action_is_scramble_to_feet(p->plan->action);
}

// ---- the planner state ----

void ai_planner_init(ai_planner_state* p, npc* owner) {
  if (!p) return;
  p->owner = owner;
  // Drops the pointer without returning entries to the pool, so the state must not hold a plan
  // here; ai_planner_reset is the call for one that does.
  p->plan = nullptr;
  p->current_goal = nullptr;
  p->previous_goal = nullptr;
  p->goal_start = timestamp{};
  p->drive_at = ai_drive_at{};
  planner_clear(p);
}

void ai_planner_reset(ai_planner_state* p) {
  if (!p) return;
  // Comes first because the exit phase depends on entered_action, which planner_clear wipes.
  ai_finish_plan_step(p, false, nullptr);
  // Without a current goal the previous one is kept, so a second reset does not erase it.
  if (p->current_goal) {
    p->previous_goal = p->current_goal;
    p->current_goal = nullptr;
    p->goal_start = timestamp{};
  }
  p->drive_at = ai_drive_at{};
  planner_clear(p);
}

namespace {
ai_phase_listener g_phase_listener = nullptr;
ai_phase_start_listener g_phase_start_listener = nullptr;
}  // namespace

void ai_phase_listener_set(ai_phase_listener listener) { g_phase_listener = listener; }
void ai_phase_start_listener_set(ai_phase_start_listener listener) { g_phase_start_listener = listener; }

bool ai_run_plan_step(ai_planner_state* p) {
  if (!p || !p->plan) return false;
  const ai_action* a = p->plan->action;
  const ai_action* n = next_action(p);
  // An action with no exit phase is retired here and the next step starts in the same tick, so no
  // frame is lost on an empty phase.
  if (p->phase == AI_PHASE_EXIT && !a->has_exit()) {
    remove_head(p);
    p->flags &= ~AI_PLANNER_LOCKED;
    if (!p->plan) {
      clear_step_times(p);
      p->phase = AI_PHASE_NONE;
      return true;
    }
    p->previous_action = a;
    p->last_step_ms = timestamp_time_since(p->step_timer);
    a = p->plan->action;
    n = next_action(p);
    timestamp_set(p->step_timer, 0);
    p->step_ticks = 0;
    p->phase = AI_PHASE_ENTER;
  }
  if (p->phase == AI_PHASE_ENTER && !a->has_enter()) p->phase = AI_PHASE_UPDATE;
  // Set before the phase runs, so that if it fails ai_finish_plan_step sees a started step and
  // calls its exit.
  p->entered_action = a;
  ai_action* run = const_cast<ai_action*>(a);
  if (g_phase_start_listener && p->phase >= AI_PHASE_ENTER && p->phase <= AI_PHASE_EXIT)
    g_phase_start_listener(p->owner, a, p->phase);
  int status;
  switch (p->phase) {
    // On the first tick enter receives the action that ran before. On later ticks, or when a new
    // plan carries on with the same action, it receives its own action and can tell that it is
    // continuing.
    case AI_PHASE_ENTER: status = run->enter(p->owner, p->step_ticks == 0 ? p->previous_action : a); break;
    case AI_PHASE_UPDATE: status = run->update(p->owner); break;
    case AI_PHASE_EXIT:
      status = run->exit(p->owner, n);
      // An exit phase cannot span frames, so a status of still running counts as failure.
      if (status == AI_STATUS_RUNNING) status = AI_STATUS_FAILED;
      break;
    default: return false;
  }
  if (g_phase_listener) g_phase_listener(p->owner, a, p->phase, status);
  p->flags |= AI_PLANNER_STEP_RAN;
  ++p->step_ticks;
  if (status == AI_STATUS_RUNNING) return true;
  if (status == AI_STATUS_FAILED) {
    p->flags &= ~AI_PLANNER_LOCKED;
    // A failed enter or update gets its exit phase right here. A failed exit is passed as aborted,
    // so that it does not run twice. Either way the whole plan is dropped.
    ai_finish_plan_step(p, p->phase == AI_PHASE_EXIT, nullptr);
    return true;
  }
  phase_complete(p, a, n);
  return true;
}

void ai_finish_plan_step(ai_planner_state* p, bool aborted, const ai_action* next) {
  if (!p || !p->plan) return;
  const ai_action* a = p->plan->action;
  if (a->has_exit() && !aborted && a == p->entered_action) {
    p->phase = AI_PHASE_EXIT;
    if (g_phase_start_listener) g_phase_start_listener(p->owner, a, AI_PHASE_EXIT);
    const int status = const_cast<ai_action*>(a)->exit(p->owner, next);
    if (g_phase_listener) g_phase_listener(p->owner, a, AI_PHASE_EXIT, status);
    // Tells ai_think that a phase has already run, so the new plan waits for the next frame.
    p->flags |= AI_PLANNER_STEP_RAN;
  }
  p->flags &= ~AI_PLANNER_LOCKED;
  if (next) {
    if (a == p->entered_action) {
      p->previous_action = a;
      p->last_step_ms = timestamp_time_since(p->step_timer);
    }
    // If the new plan opens with the action that just ran, its timer and tick count carry on; any
    // other action starts from zero.
    if (next != p->previous_action) {
      timestamp_set(p->step_timer, 0);
      p->step_ticks = 0;
    }
  } else {
    clear_step_times(p);
  }
  ai_plan_clear(p);
  p->phase = AI_PHASE_NONE;
}

void ai_planner_set_lock(ai_planner_state* p, bool locked) {
  if (!p || !p->plan) return;
  if (locked)
    p->flags |= AI_PLANNER_LOCKED;
  else
    p->flags &= ~AI_PLANNER_LOCKED;
}

void ai_planner_suspend_action(ai_planner_state* p, const ai_action* action, int32_t ms) {
  if (!p || !action) return;
  // Already in the ring: the newer entries move back one place and it becomes the most recent.
  for (int k = 0; k < p->suspended_count; ++k) {
    // Counts back k places from the newest entry. Adding the ring size keeps the index from going
    // negative: with 8 slots, newest 1 and k = 3, it gives 6.
    const int i = (p->suspended_latest - k + AI_SUSPENDED_ACTIONS_MAX) % AI_SUSPENDED_ACTIONS_MAX;
    if (p->suspended[i].action != action) continue;
    // With A, B and C from oldest to newest, suspending A again moves B and C back one place and
    // puts A last. An action thus holds one slot at most, which lets the lookup stop at its first
    // match.
    for (int j = k; j > 0; --j) {
      const int to = (p->suspended_latest - j + AI_SUSPENDED_ACTIONS_MAX) % AI_SUSPENDED_ACTIONS_MAX;
      const int from = (to + 1) % AI_SUSPENDED_ACTIONS_MAX;
      p->suspended[to] = p->suspended[from];
    }
    p->suspended[p->suspended_latest].action = action;
    timestamp_set(p->suspended[p->suspended_latest].until, ms);
    return;
  }
  // The first entry uses the current slot without advancing. Once the ring is full, advancing
  // lands on the oldest entry, which is overwritten.
  if (p->suspended_count > 0) p->suspended_latest = (p->suspended_latest + 1) % AI_SUSPENDED_ACTIONS_MAX;
  if (p->suspended_count < AI_SUSPENDED_ACTIONS_MAX) ++p->suspended_count;
  p->suspended[p->suspended_latest].action = action;
  timestamp_set(p->suspended[p->suspended_latest].until, ms);
}

bool ai_planner_action_suspended(const ai_planner_state* p, const ai_action* action) {
  if (!p || !action) return false;
  for (int k = 0; k < p->suspended_count; ++k) {
    const int i = (p->suspended_latest - k + AI_SUSPENDED_ACTIONS_MAX) % AI_SUSPENDED_ACTIONS_MAX;
    if (p->suspended[i].action == action) return !timestamp_elapsed(p->suspended[i].until);
  }
  return false;
}

bool ai_plan_contains_action(const ai_planner_state* p, const ai_action* action) {
  if (!p || !p->plan) return false;
  const ai_plan_entry* e = p->plan;
  do {
    if (e->action == action) return true;
    e = e->next;
  } while (e != p->plan);
  return false;
}

bool ai_current_goal_intersects(const ai_planner_state* p, const ai_world_state& state) {
  return p && p->current_goal && ai_world_state_intersects(p->current_goal->desired, state);
}

// A null goal matches a character that has no current goal.
bool ai_npc_pursues_goal(object* obj, const ai_goal* goal) {
  npc* n = ai_npc_of(obj);
  return n && n->ai_info && n->ai_info->planner.current_goal == goal;
}

void ai_planner_request_replan(ai_planner_state* p) {
  // While a replan is pending the goals are not marked for rating again; otherwise repeated
  // requests would clear the marks of failed candidates and the same goal would be tried over and
  // over.
  if (p && !(p->flags & AI_PLANNER_REPLAN)) p->flags |= AI_PLANNER_REPLAN | AI_PLANNER_REEVALUATE;
}

// ---- rationing ----

void ai_replan_decision(ai_planner_state* p) {
  if (!p) return;
  if (timestamp_elapsed(p->reevaluate_timer)) {
    ai_planner_request_replan(p);
    // One expiry makes one request; ai_replan arms the timer again once it adopts a plan.
    p->reevaluate_timer = timestamp{};
  }
  const npc_ai_info* info = info_of(p);
  if ((info && (info->flags & AI_INFO_REACTION)) || ai_npc_under_script_control(p->owner)) return;
  int priority;
  if (!p->plan) {
    // Without a plan, 1 means the goals are due for rating and 2 that an earlier attempt failed
    // and the next candidate is waiting.
    priority = (p->flags & AI_PLANNER_REEVALUATE) ? 1 : 2;
  } else {
    if (!(p->flags & AI_PLANNER_REPLAN) || (p->flags & AI_PLANNER_LOCKED)) return;
    priority = 1;
  }
  const bool slow = info && (info->flags & AI_INFO_SLOW_AWARENESS);
  // A running weapon-use timer shifts the priority from 1 or 2 to 3 or 4, except for characters
  // with slow awareness.
  if (!slow && p->owner && timestamp_valid(p->owner->status.timers[HUMAN_STATUS_WEAPON_USE_TIMER]) &&
      !timestamp_elapsed(p->owner->status.timers[HUMAN_STATUS_WEAPON_USE_TIMER]))
    priority += 2;
  if (p->flags & AI_PLANNER_THOUGHT) {
    ai_replan_request(p->owner, priority);
    p->flags &= ~AI_PLANNER_THOUGHT;
  }
}

void ai_replan_request(npc* n, int priority) {
  ai_queue_request(ai_replan_queue(), n ? n->handle : OBJECT_HANDLE_NONE, priority);
}

bool ai_grant_replan(npc* n) {
  if (!ai_queue_grant(ai_replan_queue(), n ? n->handle : OBJECT_HANDLE_NONE)) return false;
  ai_run_count_replan(ai_replan_queue()->granted);
  return true;
}

void ai_think(ai_planner_state* p) {
  if (!p) return;
  // Cleared before the replan, so that the test below sees only an exit phase run by this call.
  p->flags = static_cast<uint8_t>((p->flags & ~AI_PLANNER_STEP_RAN) | AI_PLANNER_THOUGHT);
  const bool wants = !p->plan || ((p->flags & AI_PLANNER_REPLAN) && !(p->flags & AI_PLANNER_LOCKED));
  // The grant is asked for only when a replan is wanted. If the replan fails, any old plan is
  // still there and runs on below.
  if (wants && ai_grant_replan(p->owner)) ai_replan(p);
  if (p->flags & AI_PLANNER_STEP_RAN) {
    // The replan ended the old plan through its exit phase: the new plan starts next frame.
    if (!p->plan) p->phase = AI_PHASE_NONE;
    return;
  }
  if (p->plan)
    ai_run_plan_step(p);
  else
    p->phase = AI_PHASE_NONE;
}

int ai_replans_granted() { return ai_replan_queue()->granted; }
