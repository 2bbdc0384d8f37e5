#include "app/system_event.h"

#include <atomic>

bool quit_requested_flag = false;

namespace {
// Posted from the main thread and from service threads.
std::atomic<int> g_pending_event{0};
}  // namespace

void system_event_post(int event) {
  if (event == 0) return;
  int none = 0;
  g_pending_event.compare_exchange_strong(none, event);
}

bool system_event_pending() { return g_pending_event.load() != 0; }

int pending_system_event() { return g_pending_event.load(); }

int system_event_take() { return g_pending_event.exchange(0); }
