/*
 * Holds the live table of level-object callbacks; it starts as, and can be reset to, a default
 * that adds each debris hit to the explosion service counters.
 */
#include "effects/level_object_services.h"

#include "base/hook_table.h"
#include "effects/explosions.h"

namespace {

void note_debris(object*, const vector3&, const vector3&, bool) { ++explosion_service_calls_get().debris_hits; }

constexpr effects_level_object_services DEFAULTS{note_debris};
effects_level_object_services g_services = DEFAULTS;

}  // namespace

HOOK_TABLE_DEFINE(effects_level_object_services, g_services, DEFAULTS);

effects_level_object_services& effects_level_object_services_get() { return g_services; }
void effects_level_object_services_reset() { g_services = DEFAULTS; }
