/*
 * Keeps one mutable table of match callbacks, started from and reset to defaults whose backpack
 * answer is 1 for every owner, null included.
 */
#include "effects/multiplayer_services.h"

#include "base/hook_table.h"

namespace {

float no_backpack(object*) { return 1.0f; }

constexpr effects_multiplayer_services DEFAULTS{no_backpack};
effects_multiplayer_services g_services = DEFAULTS;

}  // namespace

HOOK_TABLE_DEFINE(effects_multiplayer_services, g_services, DEFAULTS);

effects_multiplayer_services& effects_multiplayer_services_get() { return g_services; }
void effects_multiplayer_services_reset() { g_services = DEFAULTS; }
