/*
 * Keeps the table through which the camera suspends and resumes activities; both entries start as
 * one shared no-op, and a reset copies it back.
 */
#include "camera/activity_services.h"

#include "base/hook_table.h"

namespace {

void no_change(int) {}

constexpr camera_activity_services DEFAULTS{.activities_suspend = no_change, .activities_resume = no_change};
camera_activity_services g_services = DEFAULTS;

}  // namespace

HOOK_TABLE_DEFINE(camera_activity_services, g_services, DEFAULTS);

camera_activity_services& camera_activity_services_get() { return g_services; }
void camera_activity_services_reset() { g_services = DEFAULTS; }
