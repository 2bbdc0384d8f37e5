#pragma once
// The loaded scripts: the script table of 2048 records on four lists under the script lock, and the
// action pool of 6144 records that every script threads its own actions through.

#include <cstdint>

#include "base/sync.h"
#include "base/timestamp.h"
#include "script/script_atoms.h"

class script_node;

constexpr int SCRIPT_TABLE_SIZE = 2048;
constexpr int SCRIPT_ACTION_POOL_SIZE = 6144;

enum script_list : int {
  SCRIPT_LIST_WAITING = 0,
  SCRIPT_LIST_RUNNING = 1,
  SCRIPT_LIST_INACTIVE = 2,  // the templates of a managed group
  SCRIPT_LIST_FAILED = 3,
};

// A list of actions over the action pool: the first record's index (-1 when empty) and the count.
struct script_action_list {
  int32_t first = -1;
  int32_t count = 0;
};

struct script_action_node {
  const script_action_descriptor* descriptor = nullptr;
  int32_t delay_ms = 0;        // after the script starts running
  int32_t variable_slot = -1;  // the slot that takes the result, -1 for none
  script_node** args = nullptr;
  int32_t next = -1;  // the next action of the script's list
};

struct triggered_script {
  script_node* condition = nullptr;
  script_action_list pending;
  script_action_list done;
  critical_section section;  // guards both action lists
  int32_t actions_run = 0;
  timestamp action_clock;
  int32_t pending_firings = 0;
  int32_t repeat_count = 0;  // 0 runs once, N more runs, negative without end
  int32_t group_id = -1;
};

// Whether the script may count another firing: it repeats without end or has fewer pending firings
// than its repeat count.
inline bool script_may_count_firing(const triggered_script* script) {
  return script->repeat_count < 0 || script->pending_firings < script->repeat_count;
}

critical_section* script_lock();
// A cleared record on `list`, null (with a reason) when the table is full.
triggered_script* script_table_take(script_list list);
bool script_table_move(triggered_script* script, script_list list);
int script_table_count(script_list list);
// The list holding the record, -1 for a free record or one outside the table.
int script_table_list_of(const triggered_script* script);
triggered_script* script_table_first(script_list list);
triggered_script* script_table_next(triggered_script* script);

// A cleared action at the end of the script's pending list, null (with a reason) when the pool is
// full; `script_action_drop` takes the last one back.
script_action_node* script_action_append(triggered_script* script);
// The same at the end of one of the script's two lists.
script_action_node* script_action_append_to(triggered_script* script, script_action_list* list);
void script_action_drop_last(triggered_script* script);
script_action_node* script_action_at(int32_t index);
int script_action_pool_used();

// Gives one script back: its condition, both action lists and the record; the next record of the
// list it was on (null at the end).
triggered_script* script_table_free(triggered_script* script);
// An action given back with its arguments (not on any list any more).
void script_action_free(int32_t index);
// Links an action (taken off its list) at the end of a list.
void script_action_list_append(script_action_list* list, int32_t index);

// Releases every script with its nodes and actions (the level's end); the argument memory is left.
void script_table_release_all();
