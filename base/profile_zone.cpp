/*
 * Records labelled timestamps in a fixed ring per thread, so no locking is needed. A zone marks
 * once when built and once when destroyed, and draining must happen on the thread that recorded.
 */
#include "base/profile_zone.h"

#include "base/clock.h"

namespace {

struct profile_ring {
  profile_entry entries[PROFILE_RING_SIZE];
  size_t head = 0;  // oldest entry
  size_t count = 0;
  size_t dropped = 0;
};

profile_ring& ring() {
  thread_local profile_ring r;
  return r;
}

}  // namespace

profile_zone::profile_zone(const char* label) { profile_mark(label); }

profile_zone::~profile_zone() { profile_mark("Et"); }

bool profile_mark(const char* label) {
  profile_ring& r = ring();
  // Keeps the oldest entries and counts the new one as lost, so a zone's opening can be stored
  // without its closing.
  if (r.count == PROFILE_RING_SIZE) {
    ++r.dropped;
    return false;
  }
  r.entries[(r.head + r.count) % PROFILE_RING_SIZE] = {label, timer_get_time(1000000)};
  ++r.count;
  return true;
}

size_t profile_drain(profile_entry* out, size_t capacity) {
  profile_ring& r = ring();
  size_t n = 0;
  for (; n < capacity && r.count > 0; ++n) {
    out[n] = r.entries[r.head];
    r.head = (r.head + 1) % PROFILE_RING_SIZE;
    --r.count;
  }
  r.dropped = 0;
  return n;
}

size_t profile_dropped() { return ring().dropped; }
