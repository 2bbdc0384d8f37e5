#include "world/script_listeners.h"

#include "services/script_services.h"

namespace {

// The pool's records this layer registered, by the handles it gave out.
script_listener* g_listeners[SCRIPT_LISTENERS_MAX] = {};
int g_called = 0;

script_listener_fn function_of(const script_listener* listener) {
  return reinterpret_cast<script_listener_fn>(listener->data);
}

// The pool's call: the object filter, then the layer's function with the record's words (a value
// travels in the third word).
int world_listener_call(const script_event_record* record, script_listener* listener) {
  const uint32_t handle = record->words[0];
  if (listener->object != SCRIPT_LISTENER_ANY_OBJECT && listener->object != handle) return 0;
  ++g_called;
  const float value = record->words[2] == 0xffffffffu ? 0.0f : script_event_float(*record, 2);
  const int answer = function_of(listener)(record->id, handle, record->words[1], value, listener->word);
  if (answer == SCRIPT_LISTENER_REMOVE) {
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
  script_event_record record = script_event_of(event, handle, other, script_event_word_of(value));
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
