/*
 * Keeps one replaceable callback table whose default does nothing, so map_icon_remove can be
 * called before a map installs its own.
 */
#include "ai/planner_services.h"

#include "base/hook_table.h"

namespace {

void no_icon(object_handle) {}

constexpr ai_planner_services DEFAULTS{.map_icon_remove = no_icon};
ai_planner_services g_services = DEFAULTS;

}  // namespace

HOOK_TABLE_DEFINE(ai_planner_services, g_services, DEFAULTS);

ai_planner_services& ai_planner_services_get() { return g_services; }
void ai_planner_services_reset() { g_services = DEFAULTS; }
