/*
 * Holds the single hook table by value, so an installer writes through the returned reference and
 * a reset copies the constant defaults back over it.
 */
#include "destruction/vehicle_services.h"

#include "base/hook_table.h"

namespace {

bool no_attacker(object_handle) { return false; }

constexpr destruction_vehicle_services DEFAULTS{no_attacker, nullptr, nullptr};
destruction_vehicle_services g_services = DEFAULTS;

}  // namespace

HOOK_TABLE_DEFINE(destruction_vehicle_services, g_services, DEFAULTS);

destruction_vehicle_services& destruction_vehicle_services_get() { return g_services; }
void destruction_vehicle_services_reset() { g_services = DEFAULTS; }
