/*
 * Sends building damage to the world's building tracker until other functions are put in the
 * table. The default passes on just the mover's handle, leaves the damage value out of a removal,
 * and a reset restores it.
 */
#include "destruction/world_state_services.h"

#include "base/hook_table.h"
#include "destruction/zvk_mover.h"
#include "world/building_tracker.h"

namespace {

void tracker(zvk_mover* m, float damage, bool remove) {
  if (remove) {
    building_tracker_remove(m->handle);
  } else {
    building_tracker_update(m->handle, damage);
  }
}

int32_t no_record(zvk_mover*, int32_t) { return -1; }

constexpr destruction_world_state_services DEFAULTS{tracker, no_record};
destruction_world_state_services g_services = DEFAULTS;

}  // namespace

HOOK_TABLE_DEFINE(destruction_world_state_services, g_services, DEFAULTS);

destruction_world_state_services& destruction_world_state_services_get() { return g_services; }
void destruction_world_state_services_reset() { g_services = DEFAULTS; }
