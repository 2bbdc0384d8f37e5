/*
 * Keeps the one live table of vehicle callbacks, which starts out with defaults that count a hit
 * and report no local player aboard.
 */
#include "effects/vehicle_services.h"

#include "base/hook_table.h"
#include "effects/explosions.h"

namespace {

void note_vehicle(object*, object*, const vector3&, float, int32_t, const vector3&, const vector3&, int32_t,
                  const explosion_info*, object*) {
  ++explosion_service_calls_get().vehicle_hits;
}
bool no_local_player(object*) { return false; }

constexpr effects_vehicle_services DEFAULTS{note_vehicle, no_local_player};
effects_vehicle_services g_services = DEFAULTS;

}  // namespace

HOOK_TABLE_DEFINE(effects_vehicle_services, g_services, DEFAULTS);

effects_vehicle_services& effects_vehicle_services_get() { return g_services; }
// Overwrites the table in place, so a reference taken earlier stays valid and reaches the
// defaults.
void effects_vehicle_services_reset() { g_services = DEFAULTS; }
