#include "ai/squads/squad_helpers.h"

#include "characters/human.h"

int trail_ring_append(const trail_sample& sample, trail_ring& ring) {
  if (ring.count <= 0) {
    ring.head = 0;
    ring.count = 1;
  } else {
    ring.head = (ring.head + 1) % FOLLOW_TRAIL_SAMPLES;
    if (ring.count < FOLLOW_TRAIL_SAMPLES) ++ring.count;
  }
  ring.samples[ring.head] = sample;
  return ring.head;
}

const trail_sample& trail_ring_at(const trail_ring& ring, int back) {
  return ring.samples[(ring.head - back + FOLLOW_TRAIL_SAMPLES * 2) % FOLLOW_TRAIL_SAMPLES];
}

follow_slot follow_slot_reset() { return follow_slot{}; }

// missing: the human's own aiming timer; the weapon-use timer (it runs after each round fired)
// stands in.
bool human_aiming_timer_running(const human* h) {
  if (!h) return false;
  const timestamp& t = h->status.timers[HUMAN_STATUS_WEAPON_USE_TIMER];
  return timestamp_valid(t) && !timestamp_elapsed(t);
}
