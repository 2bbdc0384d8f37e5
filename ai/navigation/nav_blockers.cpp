/*
 * Hands out blockers from a fixed table, so a blocker's address stays the same until it is freed,
 * after which create may give the slot to another caller. The count follows create and free.
 */
#include "ai/navigation/nav_blockers.h"

namespace {
nav_blocker g_blockers[NAV_BLOCKERS_MAX];
int g_count = 0;
}  // namespace

nav_blocker* nav_blocker_create(const vector3& box_min, const vector3& box_max, const matrix33& orientation,
                                const vector3& position, bool wide) {
  for (nav_blocker& b : g_blockers) {
    if (b.in_use) continue;
    b = nav_blocker{box_min, box_max, orientation, position, wide, true};
    ++g_count;
    return &b;
  }
  return nullptr;
}

void nav_blocker_refresh(nav_blocker* blocker, const vector3& box_min, const vector3& box_max, bool wide) {
  if (!blocker || !blocker->in_use) return;
  blocker->box_min = box_min;
  blocker->box_max = box_max;
  blocker->wide = wide;
}

void nav_blocker_free(nav_blocker* blocker) {
  // Freeing an empty slot stops here, so the count drops once.
  if (!blocker || !blocker->in_use) return;
  *blocker = nav_blocker{};
  --g_count;
}

int nav_blocker_count() { return g_count; }
