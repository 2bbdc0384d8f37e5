/*
 * Holds the live table of AI callbacks, which starts as defaults that need no AI and returns to
 * them on reset.
 */
#include "ai/navigation/nav_ai_services.h"

#include "base/hook_table.h"

namespace {

int no_agents(nav_handle, int32_t) { return 0; }
bool agent_exempt(object*, int) { return true; }
bool agent_still(object*, bool) { return false; }
// Returns false without writing the output record, so a caller must test the result before reading
// it.
bool no_footprint(object*, int, nav_footprint_source*) { return false; }
void no_rows() {}

constexpr nav_ai_services DEFAULTS{
    .agents_in_cell = no_agents,
    .agent_obstacle_exempt = agent_exempt,
    .agent_obstacle_moving = agent_still,
    .vehicle_footprint = no_footprint,
    .vehicle_footprint_rows_find = no_rows,
};
nav_ai_services g_services = DEFAULTS;

}  // namespace

HOOK_TABLE_DEFINE(nav_ai_services, g_services, DEFAULTS);

nav_ai_services& nav_ai_services_get() { return g_services; }
void nav_ai_services_reset() { g_services = DEFAULTS; }
