#pragma once
// A test's view of the script events the game raises: a listener on every id of the scripts' one
// listener pool counts each raise and keeps the last record. It starts listening on its first use
// (or script_event_watch_start, which a forked game run calls before the game starts).

#include "script/script_listeners.h"

namespace script_event_watch_detail {
struct state {
  bool listening = false;
  int count = 0;
  int counts[SCRIPT_EVENT_IDS] = {};
  script_event_record last;
};
inline state& get() {
  static state s;
  return s;
}
inline int heard(const script_event_record* record, script_listener*) {
  state& s = get();
  ++s.count;
  ++s.counts[record->id];
  s.last = *record;
  return 0;
}
}  // namespace script_event_watch_detail

inline void script_event_watch_start() {
  script_event_watch_detail::state& s = script_event_watch_detail::get();
  if (s.listening) return;
  script_listener filled;
  filled.callback = script_event_watch_detail::heard;
  for (int id = 0; id < SCRIPT_EVENT_IDS; ++id) {
    filled.event_id = id;
    script_add_listener(filled);
  }
  s.listening = true;
}

inline void script_events_clear() {
  script_event_watch_start();
  script_event_watch_detail::state& s = script_event_watch_detail::get();
  s.count = 0;
  for (int& c : s.counts) c = 0;
  s.last = script_event_record{};
}
inline int script_event_count() {
  script_event_watch_start();
  return script_event_watch_detail::get().count;
}
inline int script_event_count_of(int event) {
  script_event_watch_start();
  return event >= 0 && event < SCRIPT_EVENT_IDS ? script_event_watch_detail::get().counts[event] : 0;
}
inline int script_last_event() { return script_event_watch_detail::get().last.id; }
// The last record's first or second word (its handles).
inline uint32_t script_last_event_handle(int which) {
  return which == 0 || which == 1 ? script_event_watch_detail::get().last.words[which] : 0xffffffffu;
}
// The value of a record with one handle and a value (its third word).
inline float script_last_event_value() { return script_event_float(script_event_watch_detail::get().last, 2); }
// The values of a record with two values (its first two words).
inline float script_last_event_value_of(int which) {
  return which == 0 || which == 1 ? script_event_float(script_event_watch_detail::get().last, which) : 0.0f;
}
