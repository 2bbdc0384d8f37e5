/*
 * Holds the live table of mission script questions. It starts from defaults that answer false to
 * both, callers reach it by reference, and reset copies the defaults back.
 */
#include "destruction/script_services.h"

#include "base/hook_table.h"

namespace {

bool no_member(zvk_mover*) { return false; }
bool script_points_none(general_mover*, float, int, int) { return false; }

constexpr destruction_script_services DEFAULTS{no_member, script_points_none};
destruction_script_services g_services = DEFAULTS;

}  // namespace

HOOK_TABLE_DEFINE(destruction_script_services, g_services, DEFAULTS);

destruction_script_services& destruction_script_services_get() { return g_services; }
void destruction_script_services_reset() { g_services = DEFAULTS; }
