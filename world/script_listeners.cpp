#include "world/script_listeners.h"

namespace {

struct listener {
  script_listener_fn fn;
  int event;
  uint32_t handle;
  uint32_t data;
};

listener g_listeners[SCRIPT_LISTENERS_MAX] = {};

}  // namespace

int script_listener_add(int event, uint32_t handle, script_listener_fn fn, uint32_t data) {
  if (!fn) return -1;
  for (int i = 0; i < SCRIPT_LISTENERS_MAX; ++i)
    if (!g_listeners[i].fn) {
      g_listeners[i] = {fn, event, handle, data};
      return i;
    }
  return -1;
}

void script_listener_remove(int listener) {
  if (listener >= 0 && listener < SCRIPT_LISTENERS_MAX) g_listeners[listener].fn = nullptr;
}

bool script_listener_valid(int listener) {
  return listener >= 0 && listener < SCRIPT_LISTENERS_MAX && g_listeners[listener].fn;
}

int script_listeners_dispatch(int event, uint32_t handle, uint32_t other, float value) {
  int called = 0;
  for (listener& l : g_listeners) {
    if (!l.fn || l.event != event || (l.handle != SCRIPT_LISTENER_ANY_OBJECT && l.handle != handle)) continue;
    ++called;
    script_listener_fn fn = l.fn;
    if (fn(event, handle, other, value, l.data) == SCRIPT_LISTENER_REMOVE && l.fn == fn) l.fn = nullptr;
  }
  return called;
}

void script_listeners_clear() {
  for (listener& l : g_listeners) l.fn = nullptr;
}

int script_listeners_count() {
  int count = 0;
  for (const listener& l : g_listeners) count += l.fn != nullptr;
  return count;
}
