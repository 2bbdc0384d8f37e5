/*
 * Keeps one mutable table of activity callbacks, prefilled with functions that report nothing
 * active and ignore damage.
 */
#include "weapons/activity_services.h"

#include "base/hook_table.h"

namespace {

bool none() { return false; }
int no_activity() { return -1; }
void no_damage(object*, object_handle, float) {}

// Entries are positional, so their order must follow the struct's fields.
constexpr weapons_activity_services DEFAULTS{none, none, no_activity, no_damage, none, none};
weapons_activity_services g_services = DEFAULTS;

}  // namespace

HOOK_TABLE_DEFINE(weapons_activity_services, g_services, DEFAULTS);

weapons_activity_services& weapons_activity_services_get() { return g_services; }
// Assigns in place, so references already handed out see the defaults again.
void weapons_activity_services_reset() { g_services = DEFAULTS; }
