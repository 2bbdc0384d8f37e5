#include "weapons/weapon_counts.h"

namespace {
weapon_counts g_counts;  // main thread only
}  // namespace

weapon_counts& weapon_counts_get() { return g_counts; }

void weapon_counts_reset() { g_counts = weapon_counts{}; }
