/*
 * Saves and restores the running state of one triggered script: its condition tree, counters,
 * action clock, group and the pending and done action lists. The stream carries no field tags, so
 * loading must read in exactly the order saving wrote. Actions and groups are stored by name and
 * looked up again on load, so both must be registered by then. Each failure returns false, and a
 * failed load leaves the script partly filled.
 */
#include "script/script_records.h"

#include "base/byte_stream.h"
#include "base/message.h"
#include "base/timestamp.h"
#include "script/script_groups.h"
#include "script/script_node_records.h"
#include "script/script_nodes.h"
#include "script/script_table.h"
#include "script/script_variables.h"

namespace {

// The smallest saved action: an empty name, the delay, the slot and an empty argument list.
constexpr size_t ACTION_RECORD_MIN = 2 + 4 + 4 + 4;

// Always false, so a caller can report and fail in one return.
bool refuse(const char* reason) {
  msg_set("saved script: %s", reason);
  return false;
}

// The count goes out first, then one record for each node met along the next links until a
// negative index. Loading trusts that count, so list.count must equal the length of the chain.
bool save_actions(const script_action_list& list, byte_writer& out) {
  out.i32(list.count);
  for (int32_t at = list.first; at >= 0;) {
    const script_action_node* action = script_action_at(at);
    if (!action) return refuse("an action is not in the pool");
    const char* name = script_action_name(action->descriptor);
    if (!name) return refuse("an action has no registered atom");
    script_string_save(name, out);
    out.i32(action->delay_ms);
    out.i32(action->variable_slot);
    if (!script_arguments_save(action->args, out)) return false;
    at = action->next;
  }
  // Single writes are not checked; the writer's ok flag answers for them all at the end.
  return out.ok;
}

bool load_action(triggered_script* script, script_action_list* list, byte_reader& in) {
  char name[SCRIPT_SAVED_STRING_MAX + 1];
  if (!script_string_load(in, name)) return false;
  const script_action_descriptor* descriptor = script_find_action(name);
  if (!descriptor) return msg_set("saved script: unknown action \"%s\"", name), false;
  // Eight bytes cover the delay and the slot, four each.
  if (!in.can_read(8)) return refuse("an action is cut short");
  const int32_t delay = in.i32();
  const int32_t slot = in.i32();
  // Slot -1 is accepted beside the real slots 0 to SCRIPT_VARIABLE_SLOTS - 1.
  if (slot < -1 || slot >= SCRIPT_VARIABLE_SLOTS) return msg_set("saved script: variable slot %d", slot), false;
  script_node** args = script_arguments_load(in, script);
  if (!args) return false;
  // The node is appended only after everything has been read, so a bad record never leaves a
  // half-filled node in the list. Until then the arguments belong to this function, which must
  // release them if the append fails.
  script_action_node* action = script_action_append_to(script, list);
  if (!action) {
    script_arguments_release(args);
    return false;
  }
  action->descriptor = descriptor;
  action->delay_ms = delay;
  action->variable_slot = slot;
  action->args = args;
  return true;
}

bool load_actions(triggered_script* script, script_action_list* list, byte_reader& in) {
  if (!in.can_read(4)) return refuse("an action count is cut short");
  const int32_t count = in.i32();
  // A record takes at least 14 bytes, so 140 bytes left allow at most 10 actions. A damaged count
  // is refused here before any action is created.
  if (count < 0 || static_cast<size_t>(count) > in.left() / ACTION_RECORD_MIN)
    return msg_set("saved script: %d actions in %zu bytes", count, in.left()), false;
  for (int32_t i = 0; i < count; ++i)
    if (!load_action(script, list, in)) return false;
  return true;
}

}  // namespace

bool script_record_save(const triggered_script* script, byte_writer& out) {
  if (!script->condition) return refuse("a script has no condition");
  if (!script_node_save(script->condition, out)) return false;
  out.i32(script->actions_run);
  // The clock is saved as elapsed milliseconds, since a raw timestamp would mean nothing in a
  // later session. An unset clock is saved as 0.
  out.i32(timestamp_valid(script->action_clock) ? timestamp_time_since(script->action_clock) : 0);
  out.i32(script->pending_firings);
  out.i32(script->repeat_count);
  const char* group = script->group_id >= 0 ? script_group_name(script->group_id) : nullptr;
  script_string_save(group ? group : "", out);
  return save_actions(script->pending, out) && save_actions(script->done, out);
}

bool script_record_load(triggered_script* script, byte_reader& in) {
  script->condition = script_node_load(in, script);
  if (!script->condition) return false;
  if (!in.can_read(16)) return refuse("the counters are cut short");
  script->actions_run = in.i32();
  const int32_t since = in.i32();
  script->pending_firings = in.i32();
  script->repeat_count = in.i32();
  if (since < 0 || since >= TIMESTAMP_HALF_RANGE) return msg_set("saved script: action clock %d ms", since), false;
  // A negative offset puts the stamp in the past: 1500 ms saved gives -1500, so the time since it
  // goes on from 1500. The range check above keeps the negation valid.
  timestamp_set(script->action_clock, -since);
  char group[SCRIPT_SAVED_STRING_MAX + 1];
  if (!script_string_load(in, group)) return false;
  // An empty name means no group and leaves -1; a name that is not found fails the load.
  script->group_id = -1;
  if (group[0]) {
    script->group_id = script_group_find(group);
    if (script->group_id < 0) return msg_set("saved script: unknown group \"%s\"", group), false;
  }
  return load_actions(script, &script->pending, in) && load_actions(script, &script->done, in);
}
