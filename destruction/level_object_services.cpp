/*
 * Keeps one table of function pointers that starts as a copy of the defaults, hands it out by
 * reference so that callers can replace entries, and restores the defaults on reset.
 */
#include "destruction/level_object_services.h"

#include "base/hook_table.h"

namespace {

void attachments_default(zvk_mover*, object*, const uint16_t*, int) {}
// Writes kind unconditionally, so callers must pass a real pointer.
object_handle no_link(object*, int* kind) {
  *kind = -1;
  return OBJECT_HANDLE_NONE;
}
bool no_pivot(object*, vector3*) { return false; }
bool no_motor(object*) { return false; }
void no_motor_off(object*) {}

constexpr destruction_level_object_services DEFAULTS{attachments_default, no_link, no_pivot, no_motor, no_motor_off};
destruction_level_object_services g_services = DEFAULTS;

}  // namespace

HOOK_TABLE_DEFINE(destruction_level_object_services, g_services, DEFAULTS);

destruction_level_object_services& destruction_level_object_services_get() { return g_services; }
void destruction_level_object_services_reset() { g_services = DEFAULTS; }
