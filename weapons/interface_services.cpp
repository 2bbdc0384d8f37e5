/*
 * Holds the one table through which weapon code reaches the interface, filled from the start with
 * entries that do nothing, so callers need no check for a missing interface.
 */
#include "weapons/interface_services.h"

#include "base/hook_table.h"

namespace {

void no_indicator(float) {}
void no_icon(object_handle, int) {}
void no_icon_remove(object_handle) {}
bool off() { return false; }

constexpr weapons_interface_services DEFAULTS{no_indicator, no_icon, no_icon_remove, off};
weapons_interface_services g_services = DEFAULTS;

}  // namespace

HOOK_TABLE_DEFINE(weapons_interface_services, g_services, DEFAULTS);

weapons_interface_services& weapons_interface_services_get() { return g_services; }
void weapons_interface_services_reset() { g_services = DEFAULTS; }
