/*
 * Keeps one replaceable function table that starts as a copy of constant defaults, so its entry
 * can be called before anything is installed.
 */
#include "weapons/world_state_services.h"

#include "base/hook_table.h"

namespace {

bool not_raised(float) { return false; }

constexpr weapons_world_state_services DEFAULTS{not_raised};
weapons_world_state_services g_services = DEFAULTS;

}  // namespace

HOOK_TABLE_DEFINE(weapons_world_state_services, g_services, DEFAULTS);

weapons_world_state_services& weapons_world_state_services_get() { return g_services; }
void weapons_world_state_services_reset() { g_services = DEFAULTS; }
