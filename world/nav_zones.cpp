/*
 * Keeps borrowed pointers to loaded zones packed at the front of a fixed array. The searches
 * dereference every slot below the count unchecked, so a zone must be removed before it is freed.
 */
#include "world/nav_zones.h"

#include "base/message.h"

namespace {

nav_zone* g_zones[NAV_ZONES_MAX] = {};
int g_count = 0;

}  // namespace

bool nav_zones_add(nav_zone* zone) {
  if (!zone) return false;
  for (int i = 0; i < g_count; ++i)
    if (g_zones[i] == zone) return true;
  if (g_count == NAV_ZONES_MAX) {
    msg_set("navigation: the table of %d loaded zones is full", NAV_ZONES_MAX);
    return false;
  }
  g_zones[g_count++] = zone;
  return true;
}

// Compacts in place: removing B from A, B, C leaves A in slot 0, moves C to slot 1 and nulls slot
// 2. An unknown zone changes nothing.
void nav_zones_remove(nav_zone* zone) {
  int out = 0;
  for (int i = 0; i < g_count; ++i)
    if (g_zones[i] != zone) g_zones[out++] = g_zones[i];
  for (int i = out; i < g_count; ++i) g_zones[i] = nullptr;
  g_count = out;
}

int nav_zones_count() { return g_count; }

nav_zone* nav_zones_at(int i) { return i >= 0 && i < g_count ? g_zones[i] : nullptr; }

nav_zone* nav_zones_find(object_handle handle) {
  if (handle == OBJECT_HANDLE_NONE) return nullptr;
  for (int i = 0; i < g_count; ++i)
    if (g_zones[i]->handle == handle) return g_zones[i];
  return nullptr;
}

nav_zone* nav_zones_find_index(uint8_t zone_index) {
  for (int i = 0; i < g_count; ++i)
    if (g_zones[i]->zone_index == zone_index) return g_zones[i];
  return nullptr;
}

void nav_zones_clear() {
  for (auto& z : g_zones) z = nullptr;
  g_count = 0;
}
