/*
 * Holds one replaceable callback in g_services, which callers reach by reference; the default
 * ignores its arguments and counts the call, and a reset assigns DEFAULTS again.
 */
#include "effects/ai_services.h"

#include "base/hook_table.h"
#include "effects/explosions.h"

namespace {

void note_ai(object*, object*, const vector3&, const explosion_info*) { ++explosion_service_calls_get().ai_reactions; }

constexpr effects_ai_services DEFAULTS{note_ai};
effects_ai_services g_services = DEFAULTS;

}  // namespace

HOOK_TABLE_DEFINE(effects_ai_services, g_services, DEFAULTS);

effects_ai_services& effects_ai_services_get() { return g_services; }
void effects_ai_services_reset() { g_services = DEFAULTS; }
