/*
 * Starts with a callback that does nothing, so the notification can be called before an installer
 * has run; reset restores it.
 */
#include "physics/activity_services.h"

#include "base/hook_table.h"

namespace {

void notify_none(object*, object*, int, int) {}

constexpr physics_activity_services DEFAULTS{notify_none};
physics_activity_services g_services = DEFAULTS;

}  // namespace

HOOK_TABLE_DEFINE(physics_activity_services, g_services, DEFAULTS);

physics_activity_services& physics_activity_services_get() { return g_services; }
void physics_activity_services_reset() { g_services = DEFAULTS; }
