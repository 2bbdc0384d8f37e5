/*
 * Holds the single table of foley and script-event callbacks and starts it on functions that do
 * nothing, so both can be called before anything is installed and again after a reset.
 */
#include "vehicles/interaction/interaction_hooks.h"

#include "base/hook_table.h"

namespace {

void no_foley(int, const vector3&) {}
void no_script_event(int, object_handle) {}

constexpr vehicle_interaction_hooks INTERACTION_HOOK_DEFAULTS{no_foley, no_script_event};
vehicle_interaction_hooks g_interaction_hooks = INTERACTION_HOOK_DEFAULTS;

}  // namespace

HOOK_TABLE_DEFINE(vehicle_interaction_hooks, g_interaction_hooks, INTERACTION_HOOK_DEFAULTS);

vehicle_interaction_hooks& vehicle_interaction_hooks_get() { return g_interaction_hooks; }
void vehicle_interaction_hooks_reset() { g_interaction_hooks = INTERACTION_HOOK_DEFAULTS; }
