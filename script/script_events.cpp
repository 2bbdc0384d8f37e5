/*
 * Delivers event records to their listeners on the main thread. A raise made there is counted and
 * walks a copy of the id's listener list, while a raise from another thread waits in a fixed queue
 * until script_events_deliver_queued raises it again. For event nodes the listener callback is
 * script_event_on_raise, whose answer of 1 makes the walk remove the listener.
 */
#include "script/script_events.h"

#include "base/sync.h"
#include "base/thread.h"
#include "script/script_listeners.h"
#include "script/script_nodes.h"
#include "script/script_table.h"

namespace {

// The copies of the listener lists that the raises in progress walk (a callback may raise again):
// a stack over one fixed array, each raise taking its copy above the one that called it.
constexpr int COPY_STACK_SIZE = 2 * SCRIPT_LISTENER_POOL_SIZE;
script_listener* g_copies[COPY_STACK_SIZE];
int g_copies_top = 0;

script_event_statistics g_statistics;

// Raises from other threads, delivered on the main thread.
script_event_record g_queue[SCRIPT_EVENTS_QUEUED];
int g_queued = 0;

critical_section* queue_lock() { return critical_section_of<struct script_event_queue_lock>(); }

void enqueue(const script_event_record& record) {
  critical_section_guard guard(queue_lock());
  if (g_queued == SCRIPT_EVENTS_QUEUED) {
    ++g_statistics.dropped;
    return;
  }
  g_queue[g_queued++] = record;
  ++g_statistics.queued;
}

void call_listeners(const script_event_record& record) {
  // Held through the callbacks, so a callback that raises again takes this lock a second time on
  // the same thread; it has to be re-entrant.
  critical_section_guard guard(script_listener_lock());
  const int base = g_copies_top;
  const int count = script_listeners_copy(record.id, g_copies + base, COPY_STACK_SIZE - base);
  // Moved up before any callback runs, so that a nested raise copies above this one. With base 0
  // and 3 listeners, the nested copy starts at 3.
  g_copies_top += count;
  for (int i = 0; i < count; ++i) {
    script_listener* listener = g_copies[base + i];
    // The copy may be stale by now: an earlier callback can have taken this listener off the id.
    if (!script_listener_on(listener, record.id)) continue;
    if (listener->event_id < 0 || !listener->callback) break;
    if (listener->callback(&record, listener) == 1) script_remove_listener(listener);
  }
  g_copies_top = base;
}

void note_match(const script_event_descriptor* atom) {
  ++g_statistics.matched;
  for (int i = 0; i < g_statistics.matched_atom_count; ++i)
    if (g_statistics.matched_atoms[i].atom == atom) {
      ++g_statistics.matched_atoms[i].count;
      return;
    }
  if (g_statistics.matched_atom_count < SCRIPT_MATCHED_ATOMS)
    g_statistics.matched_atoms[g_statistics.matched_atom_count++] = {atom, 1};
}

}  // namespace

void script_raise_event(const script_event_record& record) {
  if (record.id < 0 || record.id >= SCRIPT_EVENT_IDS) return;
  // The raise counters below are touched only past this point; a queued record enters them on
  // delivery.
  if (!thread_is_main()) {
    enqueue(record);
    return;
  }
  ++g_statistics.raised;
  ++g_statistics.of_id[record.id];
  call_listeners(record);
}

void script_raise_event(int event, uint32_t handle_a, uint32_t handle_b) {
  script_raise_event(script_event_of(event, handle_a, handle_b));
}

void script_raise_event_value(int event, uint32_t handle, float value) {
  script_raise_event(script_event_of(event, handle, 0xffffffffu, script_event_word_of(value)));
}

void script_raise_event_values(int event, float value_a, float value_b) {
  script_raise_event(script_event_of(event, script_event_word_of(value_a), script_event_word_of(value_b)));
}

// Call it on the main thread only: anywhere else script_raise_event would put each record back in
// the queue.
int script_events_deliver_queued() {
  script_event_record taken[SCRIPT_EVENTS_QUEUED];
  int count = 0;
  {
    // The lock covers just the copying, so other threads can queue while callbacks run; what they
    // add waits for the next call.
    critical_section_guard guard(queue_lock());
    for (; count < g_queued; ++count) taken[count] = g_queue[count];
    g_queued = 0;
  }
  for (int i = 0; i < count; ++i) script_raise_event(taken[i]);
  return count;
}

int script_event_on_raise(const script_event_record* record, script_listener* listener) {
  auto* node = static_cast<script_event*>(listener->data);
  triggered_script* script = node ? node->owner : nullptr;
  if (!node || !node->descriptor || !node->descriptor->run) return 0;
  // The answer 0 keeps the listener registered, so the node can match again once its script leaves
  // the inactive list.
  if (script && script_table_list_of(script) == SCRIPT_LIST_INACTIVE) return 0;
  const int answer = node->descriptor->run(record, node->args);
  if (answer != 1 && answer != 2) return 0;
  note_match(node->descriptor);
  ++node->fired;
  // The raise gives the listener back after a 1.
  if (answer == 1) node->listener = nullptr;
  if (script && script->condition && script_may_count_firing(script) && script->condition->value_as_flag()) {
    ++script->pending_firings;
    // With repeat_count 2, firings 1 and 2 reset the condition and a third leaves it met; a
    // negative count resets it every time.
    if (script->repeat_count < 0 || script->pending_firings <= script->repeat_count) script->condition->reset();
  }
  return answer;
}

const script_event_statistics& script_events_statistics() { return g_statistics; }
void script_events_statistics_clear() { g_statistics = {}; }
