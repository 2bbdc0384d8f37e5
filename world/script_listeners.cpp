/*
 * Keeps a fixed table of the listeners it has registered in the script services' pool and hands
 * out table positions as handles. Each pool record calls world_listener_call, which filters by
 * object and passes the event on to the function kept in the record's data. A raise goes through
 * the services and comes back by that path, counted in g_called.
 */
#include "world/script_listeners.h"

#include "services/script_services.h"
#include "world/script_event_ids.h"

namespace {

// The pool's records this layer registered, by the handles it gave out.
script_listener* g_listeners[SCRIPT_LISTENERS_MAX] = {};
int g_called = 0;

script_listener_fn function_of(const script_listener* listener) {
  return reinterpret_cast<script_listener_fn>(listener->data);
}

// A value travels in a record's third word as a float; the action node's byte (0 used, 1 started)
// travels as itself and reads as 0 or 1.
float value_of(const script_event_record* record) {
  // Tested first, because these bits read as a float are a NaN.
  if (record->words[2] == 0xffffffffu) return 0.0f;
  if (record->id == SCRIPT_EVENT_ACTION_NODE) return (record->words[2] & 0xffu) != 0 ? 1.0f : 0.0f;
  return script_event_float(*record, 2);
}
// Inverse of value_of: for the action node 0.5 becomes 1 and reads back as 1.0.
uint32_t word_of(int event, float value) {
  if (event == SCRIPT_EVENT_ACTION_NODE) return value != 0.0f ? 1u : 0u;
  return script_event_word_of(value);
}

// The pool's call: the object filter, then the layer's function with the record's words.
int world_listener_call(const script_event_record* record, script_listener* listener) {
  const uint32_t handle = record->words[0];
  if (listener->object != SCRIPT_LISTENER_ANY_OBJECT && listener->object != handle) return 0;
  ++g_called;
  const float value = value_of(record);
  const int answer = function_of(listener)(record->id, handle, record->words[1], value, listener->word);
  if (answer == SCRIPT_LISTENER_REMOVE) {
    // The answer 1 has the pool drop the record, so its slot must be forgotten here and becomes
    // free for the next add.
    for (script_listener*& held : g_listeners)
      if (held == listener) held = nullptr;
  }
  return answer == SCRIPT_LISTENER_REMOVE ? 1 : 0;
}

}  // namespace

int script_listener_add(int event, uint32_t handle, script_listener_fn fn, uint32_t data) {
  if (!fn) return -1;
  for (int i = 0; i < SCRIPT_LISTENERS_MAX; ++i) {
    if (g_listeners[i]) continue;
    script_listener filled;
    filled.event_id = event;
    filled.callback = world_listener_call;
    filled.data = reinterpret_cast<void*>(fn);
    filled.object = handle;
    filled.word = data;
    // A refusal stores null, which leaves the slot free.
    g_listeners[i] = script_services_get().listener_add(&filled);
    return g_listeners[i] ? i : -1;
  }
  return -1;
}

void script_listener_remove(int listener) {
  if (listener < 0 || listener >= SCRIPT_LISTENERS_MAX || !g_listeners[listener]) return;
  script_services_get().listener_remove(g_listeners[listener]);
  g_listeners[listener] = nullptr;
}

bool script_listener_valid(int listener) {
  return listener >= 0 && listener < SCRIPT_LISTENERS_MAX && g_listeners[listener];
}

int script_listeners_dispatch(int event, uint32_t handle, uint32_t other, float value) {
  script_event_record record = script_event_of(event, handle, other, word_of(event, value));
  // g_called is never reset, so the difference counts this raise, including any raises its
  // listeners make in turn.
  const int before = g_called;
  script_services_get().raise_record(&record);
  return g_called - before;
}

void script_listeners_clear() {
  for (int i = 0; i < SCRIPT_LISTENERS_MAX; ++i) script_listener_remove(i);
}

int script_listeners_count() {
  int count = 0;
  for (const script_listener* l : g_listeners) count += l != nullptr;
  return count;
}
