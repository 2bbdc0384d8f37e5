#include "activities/activity_events.h"

#include "activities/activity_manager.h"
#include "activities/activity_table.h"
#include "app/match_state.h"
#include "base/sync.h"
#include "script/script_listeners.h"
#include "world/script_event_ids.h"
#include "world/world.h"

namespace {

script_listener* g_human = nullptr;
script_listener* g_action_node = nullptr;

// The human of word 1 to every activity whose masks are clear.
int on_human(const script_event_record* record, script_listener*) {
  if (multi_match_active() || !record) return 0;
  object* human = object_from_handle(record->words[0]);
  for (int type = 1; type < ACTIVITY_TYPE_COUNT; ++type) {
    activity_base* a = activity_table_entry(type);
    if (a && a->unblocked()) a->on_human_event(human);
  }
  return 0;
}

// The action node of word 1, started (word 3 set) or used, to every active or current activity
// whose masks are clear.
int on_action_node(const script_event_record* record, script_listener*) {
  if (multi_match_active() || !record) return 0;
  const object_handle node = record->words[0];
  const bool started = (record->words[2] & 0xffu) != 0;
  for (int type = 1; type < ACTIVITY_TYPE_COUNT; ++type) {
    activity_base* a = activity_table_entry(type);
    if (!a || !a->unblocked() || !(a->is_active() || a->is_current())) continue;
    if (started)
      a->on_action_node_started(node);
    else
      a->on_action_node_used(node);
  }
  return 0;
}

// The record, when it is still on its list; else a new one.
script_listener* keep(script_listener* listener, int event_id, script_listener_callback call) {
  if (listener && script_listener_on(listener, event_id) && listener->callback == call) return listener;
  script_listener filled;
  filled.event_id = event_id;
  filled.callback = call;
  return script_add_listener(filled);
}

}  // namespace

void activity_listeners_register() {
  critical_section_guard guard(script_listener_lock());
  g_human = keep(g_human, SCRIPT_EVENT_JOINED_PLAYER_SQUAD, on_human);
  g_action_node = keep(g_action_node, SCRIPT_EVENT_ACTION_NODE, on_action_node);
}

int activity_listeners_on(int event_id) {
  script_listener* records[SCRIPT_LISTENER_POOL_SIZE];
  const int n = script_listeners_copy(event_id, records, SCRIPT_LISTENER_POOL_SIZE);
  int own = 0;
  for (int i = 0; i < n; ++i)
    if (records[i]->callback == on_human || records[i]->callback == on_action_node) ++own;
  return own;
}
