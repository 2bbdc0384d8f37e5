/*
 * Keeps explosion requests in a fixed array filled from the front; a lock guards taking a slot and
 * emptying the queue.
 */
#include "effects/explosion_requests.h"

#include "base/sync.h"

namespace {

explosion_request g_requests[EXPLOSION_REQUEST_CAPACITY];
int g_count = 0;

critical_section* queue_lock() {
  static critical_section section;
  static bool made = [] {
    critical_section_init(&section);
    return true;
  }();
  (void)made;
  return &section;
}

}  // namespace

explosion_request* explosion_request_take() {
  critical_section_guard guard(queue_lock());
  if (g_count >= EXPLOSION_REQUEST_CAPACITY) return nullptr;
  // The slot is reset when taken, because clearing the queue only zeroes the count and leaves the
  // old requests in the array.
  explosion_request* r = &g_requests[g_count++];
  *r = explosion_request{};
  return r;
}

int explosion_request_count() { return g_count; }

const explosion_request* explosion_request_at(int index) {
  return index >= 0 && index < g_count ? &g_requests[index] : nullptr;
}

void explosion_requests_clear() {
  critical_section_guard guard(queue_lock());
  g_count = 0;
}
