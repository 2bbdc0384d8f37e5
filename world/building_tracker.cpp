/*
 * Counts each kind of report in one shared record; all three overwrite the last handle but only an
 * update sets the damage, so after a removal the two may belong to different buildings.
 */
#include "world/building_tracker.h"

namespace {
building_tracker_record g_seen;
}

void building_tracker_update(object_handle building, float damage) {
  ++g_seen.updates;
  g_seen.last = building;
  g_seen.last_damage = damage;
}

void building_tracker_remove(object_handle building) {
  ++g_seen.removals;
  g_seen.last = building;
}

void hud_propaganda_destroyed(object_handle building) {
  ++g_seen.propaganda;
  g_seen.last = building;
}

const building_tracker_record& building_tracker_seen() { return g_seen; }
void building_tracker_clear() { g_seen = building_tracker_record{}; }
