/*
 * Owns the pools of scripts and actions and the links between them. A script sits on one of the
 * table's lists, and its actions are chained by pool index through its pending and done lists. The
 * script lock covers taking, moving and freeing scripts, while each script's own section covers
 * its two action lists; script_table_free takes the lock first and the section second.
 */
#include "script/script_table.h"

#include "base/locked_pool.h"
#include "base/message.h"
#include "script/script_nodes.h"

namespace {

locked_pool_of<triggered_script, SCRIPT_TABLE_SIZE> g_scripts("script table");
locked_pool_of<script_action_node, SCRIPT_ACTION_POOL_SIZE> g_actions("script actions");

void release_actions(script_action_list* list) {
  for (int32_t at = list->first; at >= 0;) {
    script_action_node* action = script_action_at(at);
    // Read before the record is freed.
    at = action->next;
    script_arguments_release(action->args);
    g_actions.free(action);
  }
  *list = {};
}

}  // namespace

// The tag type gives the table a critical section of its own.
critical_section* script_lock() { return critical_section_of<struct script_table_lock>(); }

triggered_script* script_table_take(script_list list) {
  critical_section_guard guard(script_lock());
  triggered_script* script = g_scripts.take(list);
  if (!script) {
    msg_set("the script table of %d is full", SCRIPT_TABLE_SIZE);
    return nullptr;
  }
  // The record may have served another script, so each field except the section gets its starting
  // value.
  script->condition = nullptr;
  script->pending = {};
  script->done = {};
  script->actions_run = 0;
  script->action_clock = {};
  script->pending_firings = 0;
  script->repeat_count = 0;
  script->group_id = -1;
  // A section is initialised once for each table slot and then kept when the slot is reused.
  static bool sections_ready[SCRIPT_TABLE_SIZE] = {};
  int index = g_scripts.index_of(script);
  if (!sections_ready[index]) critical_section_init(&script->section);
  sections_ready[index] = true;
  return script;
}

bool script_table_move(triggered_script* script, script_list list) {
  critical_section_guard guard(script_lock());
  return g_scripts.move(script, list);
}

int script_table_count(script_list list) { return g_scripts.used_count(list); }
int script_table_list_of(const triggered_script* script) { return g_scripts.list_of(script); }
// The walk does not take the script lock itself. A caller that needs the list to hold still takes
// script_lock() around it, as script_state_save does.
triggered_script* script_table_first(script_list list) { return g_scripts.first(list); }
triggered_script* script_table_next(triggered_script* script) { return g_scripts.next(script); }

script_action_node* script_action_append(triggered_script* script) {
  return script_action_append_to(script, &script->pending);
}

script_action_node* script_action_append_to(triggered_script* script, script_action_list* list) {
  script_action_node* action = g_actions.take();
  if (!action) {
    msg_set("the action pool of %d is full", SCRIPT_ACTION_POOL_SIZE);
    return nullptr;
  }
  *action = {};
  critical_section_guard guard(&script->section);
  script_action_list_append(list, g_actions.index_of(action));
  return action;
}

// Walks to the link that names the last action and cuts it there. Unlike script_action_free, it
// does not release the action's arguments.
void script_action_drop_last(triggered_script* script) {
  critical_section_guard guard(&script->section);
  int32_t* link = &script->pending.first;
  if (*link < 0) return;
  while (script_action_at(*link)->next >= 0) link = &script_action_at(*link)->next;
  g_actions.free(script_action_at(*link));
  *link = -1;
  --script->pending.count;
}

script_action_node* script_action_at(int32_t index) {
  return static_cast<script_action_node*>(pool_item_if_used(&g_actions, index));
}

int script_action_pool_used() { return g_actions.used_count(); }

// Does not know the runtime's cursors; script_destroy moves them before it calls this.
triggered_script* script_table_free(triggered_script* script) {
  critical_section_guard guard(script_lock());
  triggered_script* next = g_scripts.next(script);
  if (script->condition) script->condition->release();
  script->condition = nullptr;
  {
    critical_section_guard actions(&script->section);
    release_actions(&script->pending);
    release_actions(&script->done);
  }
  g_scripts.free(script);
  return next;
}

// The action must already be unlinked, since no list or count is changed here.
void script_action_free(int32_t index) {
  script_action_node* action = script_action_at(index);
  if (!action) return;
  script_arguments_release(action->args);
  g_actions.free(action);
}

void script_action_list_append(script_action_list* list, int32_t index) {
  script_action_node* action = script_action_at(index);
  if (!action) return;
  // An action that comes from the pending list still names its old successor. If A is taken from
  // A, B and put on the done list with that link, the done list would run on into B.
  action->next = -1;
  if (list->first < 0) {
    list->first = index;
  } else {
    // The list keeps no tail, so an append walks all of it.
    script_action_node* last = script_action_at(list->first);
    while (last->next >= 0) last = script_action_at(last->next);
    last->next = index;
  }
  ++list->count;
}

void script_table_release_all() {
  critical_section_guard guard(script_lock());
  for (int list = SCRIPT_LIST_WAITING; list <= SCRIPT_LIST_FAILED; ++list) {
    // Takes the head each time until the list is empty, so no link is read from a freed record.
    while (triggered_script* script = g_scripts.first(list)) {
      if (script->condition) script->condition->release();
      script->condition = nullptr;
      release_actions(&script->pending);
      release_actions(&script->done);
      g_scripts.free(script);
    }
  }
}
