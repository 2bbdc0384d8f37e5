/*
 * Starts the live script table as a copy of constant defaults, so both entries can be called at
 * once.
 */
#include "camera/script_services.h"

#include "base/hook_table.h"

namespace {

void no_event(int, object_handle) {}
int32_t no_mission() { return -1; }

constexpr camera_script_services DEFAULTS{.script_event = no_event, .current_mission = no_mission};
camera_script_services g_services = DEFAULTS;

}  // namespace

HOOK_TABLE_DEFINE(camera_script_services, g_services, DEFAULTS);

camera_script_services& camera_script_services_get() { return g_services; }
// Assigns in place, so references already handed out see the defaults again.
void camera_script_services_reset() { g_services = DEFAULTS; }
