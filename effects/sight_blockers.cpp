/*
 * Keeps a fixed pool of sight blockers, each with a place, radius, opacity, optional lifetime and
 * optional owner. Adding takes the first free slot, and the update pass frees slots whose time has
 * run out or whose owner is gone. Adding, updating, clearing and counting hold one shared lock.
 */
#include "effects/sight_blockers.h"

#include "base/sync.h"
#include "world/object.h"
#include "world/world.h"

namespace {

struct blockers_state {
  sight_blocker records[SIGHT_BLOCKERS_MAX];
  critical_section lock;
  blockers_state() { critical_section_init(&lock); }
};

// Built on the first call, so the lock is initialised before anyone can take it.
blockers_state& state() {
  static blockers_state s;
  return s;
}

// A blocker without an owner never counts as orphaned; only its lifespan or a clear ends it.
bool owner_gone(object_handle owner) {
  if (owner == OBJECT_HANDLE_NONE) return false;
  const object* obj = object_from_handle(owner);
  return !obj || obj->has_flag_b(OBJECT_B_NOT_VALID);
}

}  // namespace

// Returns null when every slot is taken. The pointer names a slot, which a later add may refill
// once it has been freed.
const sight_blocker* sight_blocker_add(int32_t lifespan_ms, const vector3& position, float radius, float opacity,
                                       object_handle owner) {
  blockers_state& s = state();
  critical_section_guard hold(&s.lock);
  for (sight_blocker& b : s.records) {
    if (b.used) continue;
    b = sight_blocker{};
    b.used = true;
    b.position = position;
    b.radius = radius;
    b.opacity = opacity;
    if (lifespan_ms > 0) timestamp_set(b.expires, lifespan_ms);
    b.owner = owner;
    const object* obj = owner == OBJECT_HANDLE_NONE ? nullptr : object_from_handle(owner);
    // Decided once, at creation: a blocker 0.5 from its owner gives 0.25 and sets the flag.
    if (obj && vector3_distance_squared(position, obj->position) > 0.0f) b.flags |= SIGHT_BLOCKER_AWAY_FROM_OWNER;
    return &b;
  }
  return nullptr;
}

void sight_blockers_update() {
  blockers_state& s = state();
  critical_section_guard hold(&s.lock);
  for (sight_blocker& b : s.records) {
    if (!b.used) continue;
    if (timestamp_valid(b.expires) && timestamp_elapsed(b.expires))
      b = sight_blocker{};
    else if (owner_gone(b.owner))
      b = sight_blocker{};
  }
}

void sight_blockers_clear() {
  blockers_state& s = state();
  critical_section_guard hold(&s.lock);
  for (sight_blocker& b : s.records) b = sight_blocker{};
}

int sight_blockers_used() {
  blockers_state& s = state();
  critical_section_guard hold(&s.lock);
  int count = 0;
  for (const sight_blocker& b : s.records) count += b.used;
  return count;
}

// The index is a slot number, and free slots can lie between used ones, so a walk must skip nulls
// and not stop at them.
const sight_blocker* sight_blocker_at(int index) {
  if (index < 0 || index >= SIGHT_BLOCKERS_MAX) return nullptr;
  const sight_blocker& b = state().records[index];
  return b.used ? &b : nullptr;
}
