/*
 * Keeps a fixed pool of listener records on doubly linked lists whose links are array indices, so
 * a record moves between the free list and an event's list without allocation. The first add puts
 * the whole pool on the free list. Adding takes a record from there to the tail of its event's
 * list, and removing brings it back. A caller can copy a list under the pool lock and then ask,
 * record by record, whether each is still on it.
 */
#include "script/script_listeners.h"

#include "base/sync.h"
#include "script/script_events.h"

namespace {

// The records, and per record its neighbours on its list (-1 at the ends): list 0..61 for the ids
// in use, the free list for the rest. Lists keep registration order.
constexpr int FREE_LIST = SCRIPT_LISTENER_LISTS;
struct pool_list {
  int16_t first = -1;
  int16_t last = -1;
};
script_listener g_records[SCRIPT_LISTENER_POOL_SIZE];
int16_t g_next[SCRIPT_LISTENER_POOL_SIZE];
int16_t g_previous[SCRIPT_LISTENER_POOL_SIZE];
int8_t g_list_of[SCRIPT_LISTENER_POOL_SIZE];
pool_list g_lists[SCRIPT_LISTENER_LISTS + 1];
int g_used = 0;
int g_peak = 0;
// Until make_ready has run, the zeroed g_list_of entries would read as list 0, so the functions
// that look at the lists test this first.
bool g_ready = false;

// Overwrites both links of the record, so one that is already on a list must go through unlink
// first.
void append(int list, int16_t index) {
  g_list_of[index] = static_cast<int8_t>(list);
  g_next[index] = -1;
  g_previous[index] = g_lists[list].last;
  if (g_lists[list].last >= 0)
    g_next[g_lists[list].last] = index;
  else
    g_lists[list].first = index;
  g_lists[list].last = index;
}

// Leaves the record's own links and g_list_of as they were; both callers append it to another list
// straight after.
void unlink(int16_t index) {
  pool_list& list = g_lists[g_list_of[index]];
  if (g_previous[index] >= 0)
    g_next[g_previous[index]] = g_next[index];
  else
    list.first = g_next[index];
  if (g_next[index] >= 0)
    g_previous[g_next[index]] = g_previous[index];
  else
    list.last = g_previous[index];
}

void make_ready() {
  if (g_ready) return;
  for (int16_t i = 0; i < SCRIPT_LISTENER_POOL_SIZE; ++i) append(FREE_LIST, i);
  g_ready = true;
}

critical_section* pool_lock() { return critical_section_of<struct script_listener_pool_lock>(); }

// The record's index, -1 for a pointer outside the pool.
int index_of(const script_listener* listener) {
  if (listener < g_records || listener >= g_records + SCRIPT_LISTENER_POOL_SIZE) return -1;
  return static_cast<int>(listener - g_records);
}

}  // namespace

critical_section* script_listener_lock() { return critical_section_of<struct script_listener_lock_tag>(); }

script_listener* script_add_listener(const script_listener& filled) {
  if (!filled.callback || filled.event_id < 0 || filled.event_id >= SCRIPT_LISTENER_LISTS) return nullptr;
  critical_section_guard outer(script_listener_lock());
  critical_section_guard inner(pool_lock());
  make_ready();
  const int16_t index = g_lists[FREE_LIST].first;
  if (index < 0) return nullptr;
  unlink(index);
  append(filled.event_id, index);
  g_records[index] = filled;
  if (++g_used > g_peak) g_peak = g_used;
  return &g_records[index];
}

void script_remove_listener(script_listener* listener) {
  critical_section_guard inner(pool_lock());
  const int index = index_of(listener);
  // A second removal of the same record ends here, which keeps g_used from being lowered twice.
  if (index < 0 || !g_ready || g_list_of[index] == FREE_LIST) return;
  unlink(static_cast<int16_t>(index));
  // Freed records join the tail while adding takes from the head, so the record freed last is
  // reused last.
  append(FREE_LIST, static_cast<int16_t>(index));
  *listener = script_listener{};
  --g_used;
}

void script_remove_listener_locked(script_listener* listener) {
  critical_section_guard outer(script_listener_lock());
  script_remove_listener(listener);
}

int script_listeners_copy(int event_id, script_listener** out, int capacity) {
  if (event_id < 0 || event_id >= SCRIPT_LISTENER_LISTS) return 0;
  critical_section_guard inner(pool_lock());
  int count = 0;
  if (!g_ready) return 0;
  for (int16_t i = g_lists[event_id].first; i >= 0 && count < capacity; i = g_next[i]) out[count++] = &g_records[i];
  return count;
}

bool script_listener_on(const script_listener* listener, int event_id) {
  // Every change to the lists holds the listener lock, which the caller holds: no pool lock needed.
  const int index = index_of(listener);
  return index >= 0 && g_ready && g_list_of[index] == event_id;
}

// The callback is the same for each event node; the node itself travels in the data field.
script_listener* script_listener_register(int event_id, script_event* node) {
  script_listener filled;
  filled.event_id = event_id;
  filled.callback = script_event_on_raise;
  filled.data = node;
  return script_add_listener(filled);
}

void script_listener_remove(script_listener* listener) { script_remove_listener_locked(listener); }

int script_listeners_used() { return g_used; }
int script_listeners_peak() { return g_peak; }
// Restarts from the records in use now and not from 0, since they still count towards the next
// peak.
void script_listeners_peak_clear() { g_peak = script_listeners_used(); }
