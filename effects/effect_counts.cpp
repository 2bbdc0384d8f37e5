/*
 * Keeps one global tally of created effects and placed decals; the counting functions return the
 * handle they were given, so a creating call can be wrapped in them.
 */
#include "effects/effect_counts.h"

namespace {
effect_counts g_counts;  // main thread only
}  // namespace

const effect_counts& effect_counts_get() { return g_counts; }

void effect_counts_reset() { g_counts = effect_counts{}; }

object_handle effect_counts_created(int origin, object_handle made) {
  if (made == OBJECT_HANDLE_NONE || origin < 0 || origin >= EFFECT_ORIGIN_COUNT) return made;
  ++g_counts.created[origin];
  g_counts.last[origin] = made;
  return made;
}

int32_t effect_counts_decal(int32_t handle) {
  if (handle != -1) ++g_counts.decals_placed;
  return handle;
}
