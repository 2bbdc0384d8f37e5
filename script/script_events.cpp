#include "script/script_events.h"

#include "world/script_listeners.h"

namespace {
constexpr int EVENT_IDS = 128;
int g_count = 0;
int g_counts[EVENT_IDS] = {};
int g_last = -1;
uint32_t g_handles[2] = {0xffffffffu, 0xffffffffu};
float g_value = 0.0f;
float g_values[2] = {};

void record(int event, uint32_t handle_a, uint32_t handle_b) {
  ++g_count;
  if (event >= 0 && event < EVENT_IDS) ++g_counts[event];
  g_last = event;
  g_handles[0] = handle_a;
  g_handles[1] = handle_b;
}
}  // namespace

void script_raise_event(int event, uint32_t handle_a, uint32_t handle_b) {
  record(event, handle_a, handle_b);
  script_listeners_dispatch(event, handle_a, handle_b, 0.0f);
}
int script_event_count() { return g_count; }
int script_event_count_of(int event) { return event >= 0 && event < EVENT_IDS ? g_counts[event] : 0; }
int script_last_event() { return g_last; }
uint32_t script_last_event_handle(int which) { return which == 0 || which == 1 ? g_handles[which] : 0xffffffffu; }
void script_events_clear() {
  g_count = 0;
  for (int& c : g_counts) c = 0;
  g_last = -1;
  g_handles[0] = g_handles[1] = 0xffffffffu;
  g_value = 0.0f;
  g_values[0] = g_values[1] = 0.0f;
}
void script_raise_event_value(int event, uint32_t handle, float value) {
  record(event, handle, 0xffffffffu);
  g_value = value;
  script_listeners_dispatch(event, handle, 0xffffffffu, value);
}
float script_last_event_value() { return g_value; }
void script_raise_event_values(int event, float value_a, float value_b) {
  record(event, 0xffffffffu, 0xffffffffu);
  g_values[0] = value_a;
  g_values[1] = value_b;
  g_value = value_a;
  script_listeners_dispatch(event, 0xffffffffu, 0xffffffffu, value_a);
}
float script_last_event_value_of(int which) { return which == 0 || which == 1 ? g_values[which] : 0.0f; }
