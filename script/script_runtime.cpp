/*
 * Drives the loaded scripts through their lists once a frame. waiting_pass moves a script with a
 * counted firing to the running list and tries its actions at once; running_pass comes back for
 * the actions whose delays had not yet passed. Two cursors hold the place in each list between
 * steps, and script_destroy moves them off a record before it is freed, because an action may
 * destroy a script, even its own. Code that frees a script during play therefore goes through
 * script_destroy and not straight to the table.
 */
#include "script/script_runtime.h"

#include "app/mission_flow.h"
#include "base/mempool.h"
#include "base/timestamp.h"
#include "script/script_action_result.h"
#include "script/script_events.h"
#include "script/script_groups.h"
#include "script/script_managed_groups.h"
#include "script/script_memory.h"
#include "script/script_nodes.h"
#include "script/script_story_characters.h"
#include "script/script_table.h"
#include "script/script_timers.h"
#include "script/script_variables.h"
#include "world/world.h"

namespace {

// The next script each pass visits. Null means the start of the list, so a pass that reaches the
// end wraps round.
triggered_script* g_waiting_cursor = nullptr;
triggered_script* g_running_cursor = nullptr;
// The running cursor kept while the waiting pass points it at a script it starts.
triggered_script* g_running_saved = nullptr;
// The script whose actions are being carried out, and whether one of them asked to destroy it.
triggered_script* g_acting = nullptr;
bool g_destroy_when_done = false;
script_runtime_statistics g_totals;

bool world_holds_scripts() { return world_main().unload_state != 0; }

bool mission_not_started() { return mission_flow.running_mission >= 0 && !mission_current_is_started(); }

triggered_script* first_or(triggered_script* cursor, script_list list) {
  return cursor ? cursor : script_table_first(list);
}

// Runs one due action and gives it back (a script that runs once) or keeps it for the next run.
void run_action(triggered_script* script, int32_t index) {
  script_action_node* action = script_action_at(index);
  // Preset, so that an action that sets no result does not store the previous action's in its
  // variable slot.
  script_action_result_set(0xffffffffu);
  if (action->descriptor && action->descriptor->run) action->descriptor->run(action->args);
  if (action->variable_slot >= 0) script_variable_set(action->variable_slot, script_action_result());
  if (script->repeat_count == 0)
    script_action_free(index);
  else
    script_action_list_append(&script->done, index);
  ++script->actions_run;
  ++g_totals.actions_run;
}

// The actions of the pending list whose delay has passed, in order; the rest stay.
void run_pending(triggered_script* script) {
  // The clock is read once for the whole walk: with 300 ms passed, delays of 0, 500 and 200 run
  // the first and third actions and keep the second.
  const int32_t elapsed = timestamp_time_since(script->action_clock);
  critical_section_guard guard(&script->section);
  int32_t* link = &script->pending.first;
  while (*link >= 0) {
    const int32_t index = *link;
    script_action_node* action = script_action_at(index);
    if (!action) break;
    if (action->delay_ms > elapsed) {
      link = &action->next;
      continue;
    }
    *link = action->next;
    // The action is off the list before it runs, because run_action frees its record or links it
    // into the done list.
    --script->pending.count;
    run_action(script, index);
  }
}

// The run is over: destroyed after its last run, else back to waiting with its actions.
void end_run(triggered_script* script) {
  // Taken before the move below, which puts the script on another list with another successor.
  triggered_script* successor = script_table_next(script);
  if (script->repeat_count == 0) {
    script_destroy(script);
    return;
  }
  // A count of 2 is seen by the runs as 2, 1 and 0, three runs in all. A negative count is never
  // lowered.
  if (script->repeat_count > 0) --script->repeat_count;
  {
    critical_section_guard guard(&script->section);
    // The done list holds the actions in the order they ran, and that is their order in the next
    // run.
    script->pending = script->done;
    script->done = {};
  }
  script_table_move(script, SCRIPT_LIST_WAITING);
  g_running_cursor = successor;
}

// Due actions of the script at the running cursor; the cursor moves on.
void run_due_actions(triggered_script* script) {
  world& w = world_main();
  if (script->group_id >= 0) w.running_managed_actions = 1;
  // While this is set, script_destroy on the same script only raises the flag, so run_pending
  // never walks a freed list.
  g_acting = script;
  g_destroy_when_done = false;
  run_pending(script);
  g_acting = nullptr;
  w.running_managed_actions = 0;
  if (g_destroy_when_done) {
    script_destroy(script);
    return;
  }
  if (script->pending.count > 0) {
    g_running_cursor = script_table_next(script);
    return;
  }
  end_run(script);
}

// Counts one firing and re-arms the condition for the next, except for a script on its last run.
// With the flag set and a repeat count of 2, the first firing resets the condition and the second,
// which fills the count, leaves it as it is.
void count_firing(triggered_script* script, bool reset_unless_at_count) {
  ++script->pending_firings;
  if (script->repeat_count != 0 && !(reset_unless_at_count && script->pending_firings == script->repeat_count))
    script->condition->reset();
}

void waiting_pass() {
  // The count is fixed at the start, so a script that finishes and returns to this list does not
  // lengthen the pass.
  const int steps = script_table_count(SCRIPT_LIST_WAITING);
  for (int i = 0; i < steps; ++i) {
    triggered_script* script = first_or(g_waiting_cursor, SCRIPT_LIST_WAITING);
    if (!script) return;
    g_waiting_cursor = script_table_next(script);
    // One run is left and its firing is already counted, so the condition is not asked again.
    const bool runs_once_and_fired = script->repeat_count == 0 && script->pending_firings > 0;
    if (!runs_once_and_fired && script->condition && script->condition->value_as_flag()) count_firing(script, false);
    if (script->pending_firings <= 0) continue;
    timestamp_set(script->action_clock, 0);
    --script->pending_firings;
    script_table_move(script, SCRIPT_LIST_RUNNING);
    ++g_totals.scripts_started;
    // The running pass's place is set aside here, where script_destroy can still correct it if an
    // action destroys that very script.
    g_running_saved = g_running_cursor;
    g_running_cursor = script;
    run_due_actions(script);
    g_running_cursor = g_running_saved;
    g_running_saved = nullptr;
  }
}

void running_pass() {
  const int steps = script_table_count(SCRIPT_LIST_RUNNING);
  for (int i = 0; i < steps; ++i) {
    triggered_script* script = first_or(g_running_cursor, SCRIPT_LIST_RUNNING);
    if (!script) return;
    // The cursor may have been null. It has to name this script so that destroying it moves the
    // cursor on to its successor.
    g_running_cursor = script;
    if (script_may_count_firing(script) && script->condition && script->condition->value_as_flag())
      count_firing(script, true);
    run_due_actions(script);
  }
}

}  // namespace

bool script_system_init() {
  script_group_registry_init();
  g_waiting_cursor = g_running_cursor = nullptr;
  script_timers_init();
  return true;
}

// Events and timers come before the passes, so that conditions are asked after this frame's
// raises. The running count is taken after the waiting pass, so a script started there with
// delayed actions can be visited again in the same frame.
void script_process() {
  if (world_holds_scripts() || mission_not_started()) return;
  script_events_deliver_queued();
  script_story_characters_refresh();
  script_timers_update();
  waiting_pass();
  running_pass();
}

// The successor is read while the record is still linked, and it replaces the script in whichever
// cursors name it.
triggered_script* script_destroy(triggered_script* script) {
  if (!script) return nullptr;
  if (script == g_acting) {
    g_destroy_when_done = true;
    return script_table_next(script);
  }
  triggered_script* next = script_table_next(script);
  if (g_waiting_cursor == script) g_waiting_cursor = next;
  if (g_running_cursor == script) g_running_cursor = next;
  if (g_running_saved == script) g_running_saved = next;
  return script_table_free(script);
}

void script_level_reset() {
  {
    critical_section_guard guard(script_lock());
    for (int list = SCRIPT_LIST_WAITING; list <= SCRIPT_LIST_FAILED; ++list)
      while (triggered_script* script = script_table_first(static_cast<script_list>(list))) script_table_free(script);
  }
  // The loop above frees records without going through script_destroy, so the cursors still name
  // freed ones until here.
  g_waiting_cursor = g_running_cursor = g_running_saved = nullptr;
  script_variables_reset();
  script_timers_reset();
  script_managed_groups_clear();
  // Last, because freeing the scripts above still releases their arguments.
  script_argument_memory().reset();
}

const script_runtime_statistics& script_runtime_totals() { return g_totals; }
void script_runtime_totals_clear() { g_totals = {}; }
