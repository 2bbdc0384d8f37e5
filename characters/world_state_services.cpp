/*
 * Keeps the live table of world-state questions and the defaults that answer them when no world
 * state is installed. Callers go through the getter at each use, and a reset restores the defaults
 * in one assignment.
 */
#include "characters/world_state_services.h"

#include "base/hook_table.h"

namespace {

float no_control(int) { return 0.0f; }
// Deliberately differs from the district view's 0.0: a human's own district counts as fully
// controlled.
float full_control(const human*) { return 1.0f; }
int no_alert() { return 0; }
bool not_yellow() { return false; }
// Returns before touching either state, so both outputs are meaningful only after a true result.
bool no_ambient_prop(const human*, int*, int*) { return false; }
bool no_prop(npc*) { return false; }
bool no_variation(human*, int) { return false; }
void nothing_to_drop(human*, bool) {}
void no_loadout(npc*, int32_t) {}

// Keep the alert entries consistent: level 0 goes with a yellow answer of false.
constexpr character_world_state_services DEFAULTS{.district_viz_control_ratio = no_control,
                                                  .district_control_ratio = full_control,
                                                  .alert_level_get = no_alert,
                                                  .alert_is_yellow = not_yellow,
                                                  .ambient_prop_states = no_ambient_prop,
                                                  .ambient_prop_attach = no_prop,
                                                  .ambient_prop_drop = nothing_to_drop,
                                                  .ambient_behavior_choose = no_variation,
                                                  .loadout_equip = no_loadout};
character_world_state_services g_services = DEFAULTS;

}  // namespace

HOOK_TABLE_DEFINE(character_world_state_services, g_services, DEFAULTS);

character_world_state_services& character_world_state_services_get() { return g_services; }
void character_world_state_services_reset() { g_services = DEFAULTS; }
