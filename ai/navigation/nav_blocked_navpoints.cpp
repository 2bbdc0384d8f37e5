/*
 * Keeps an unordered array of navpoints without duplicates and mirrors membership in each one's
 * blocked field, so the two stay in step only when changes go through add and remove. The allow
 * switch is merely stored and leaves the list alone.
 */
#include "ai/navigation/nav_blocked_navpoints.h"

#include "world/level_objects/navpoint.h"

namespace {

constexpr int BLOCKED_MAX = 256;

navpoint* g_blocked[BLOCKED_MAX];
int g_blocked_count = 0;
bool g_blocked_allowed = false;

}  // namespace

bool nav_blocked_navpoint_add(navpoint* point) {
  if (!point || g_blocked_count >= BLOCKED_MAX) return false;
  for (int i = 0; i < g_blocked_count; ++i)
    if (g_blocked[i] == point) return true;
  g_blocked[g_blocked_count++] = point;
  point->blocked = 1;
  return true;
}

void nav_blocked_navpoint_remove(navpoint* point) {
  for (int i = 0; i < g_blocked_count; ++i) {
    if (g_blocked[i] != point) continue;
    // Fills the gap with the last entry, so removal does not keep the order.
    g_blocked[i] = g_blocked[--g_blocked_count];
    point->blocked = 0;
    return;
  }
}

int nav_blocked_navpoint_count() { return g_blocked_count; }
void nav_blocked_navpoints_allow(bool allowed) { g_blocked_allowed = allowed; }
bool nav_blocked_navpoints_allowed() { return g_blocked_allowed; }
