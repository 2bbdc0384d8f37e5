/*
 * Holds the table through which weapon code asks for a lock-on target and a vehicle-bomb pick-up,
 * with defaults that answer no target and not consumed.
 */
#include "weapons/level_object_services.h"

#include "base/hook_table.h"

namespace {

object_handle no_lock_on(int32_t) { return OBJECT_HANDLE_NONE; }
bool not_taken(object*, item*) { return false; }

constexpr weapons_level_object_services DEFAULTS{no_lock_on, not_taken};
weapons_level_object_services g_services = DEFAULTS;

}  // namespace

HOOK_TABLE_DEFINE(weapons_level_object_services, g_services, DEFAULTS);

weapons_level_object_services& weapons_level_object_services_get() { return g_services; }
void weapons_level_object_services_reset() { g_services = DEFAULTS; }
