/*
 * Holds the one service table that the human update and damage code call through, with neutral
 * defaults until the game installs its own entries.
 */
#include "characters/human_pass_services.h"

#include "app/difficulty.h"
#include "base/hook_table.h"

namespace {

// ---- the services' defaults ----

int no_effect_row(const char*) { return -1; }
object_handle no_effect(object_handle, int, int) { return OBJECT_HANDLE_NONE; }
void no_stop(object_handle) {}
void nothing_follows(human*) {}
bool no_player_squad(const human*) { return false; }
// Unlike its neighbours this default gives a real value, read from the difficulty table at each
// call, so a changed difficulty takes effect without reinstalling anything.
float difficulty_delay() { return difficulty_value(DIFFICULTY_PLAYER_REGEN_DELAY); }

constexpr human_pass_services SERVICE_DEFAULTS{.effect_find_index = no_effect_row,
                                               .effect_create_on_object = no_effect,
                                               .effect_stop = no_stop,
                                               .items_follow_owner = nothing_follows,
                                               .npc_in_player_squad = no_player_squad,
                                               .difficulty_regen_delay_factor = difficulty_delay};
// Installed entries live here; the reset overwrites the entire table.
human_pass_services g_services = SERVICE_DEFAULTS;

}  // namespace

HOOK_TABLE_DEFINE(human_pass_services, g_services, SERVICE_DEFAULTS);

human_pass_services& human_pass_services_get() { return g_services; }
void human_pass_services_reset() { g_services = SERVICE_DEFAULTS; }
