/*
 * Keeps the live table of activity callbacks in g_services: it starts as a copy of DEFAULTS, can
 * be changed through the reference the getter returns, and is overwritten with DEFAULTS on reset.
 */
#include "effects/activity_services.h"

#include "base/hook_table.h"
#include "effects/explosions.h"

namespace {

void note_activities(object*) { ++explosion_service_calls_get().activities; }
bool no_raid(const explosion_info*, const vector3&) { return false; }

constexpr effects_activity_services DEFAULTS{note_activities, no_raid};
effects_activity_services g_services = DEFAULTS;

}  // namespace

HOOK_TABLE_DEFINE(effects_activity_services, g_services, DEFAULTS);

effects_activity_services& effects_activity_services_get() { return g_services; }
void effects_activity_services_reset() { g_services = DEFAULTS; }
