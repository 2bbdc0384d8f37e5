/*
 * Keeps the one table of callbacks through which the characters ask about missions. It starts as a
 * copy of the defaults, is handed out by reference so that single entries can be replaced in
 * place, and goes back to the defaults as a whole on reset.
 */
#include "characters/script_services.h"

#include "base/hook_table.h"

namespace {

// These fill the table so that a caller can call an entry without a null check, even before an
// answer is installed.
void no_event(int, uint32_t, uint32_t) {}
void no_restock_event(const inventory_entry*) {}
void no_joined_event(object_handle) {}
bool no() { return false; }
int32_t no_mission_flags() { return 0; }
bool combat_damage_on() { return true; }
void no_mission_start(object*) {}
bool no_district_mission(const char*) { return false; }

constexpr character_script_services DEFAULTS{.script_raise_event = no_event,
                                             .script_event_5 = no_restock_event,
                                             .script_event_joined = no_joined_event,
                                             .mission_running = no,
                                             .mission_or_activity_running = no,
                                             .missions_blocked = no,
                                             .current_mission_flags = no_mission_flags,
                                             .npc_combat_damage_enabled = combat_damage_on,
                                             .mission_start = no_mission_start,
                                             .district_mission_available = no_district_mission};
character_script_services g_services = DEFAULTS;

}  // namespace

HOOK_TABLE_DEFINE(character_script_services, g_services, DEFAULTS);

character_script_services& character_script_services_get() { return g_services; }
void character_script_services_reset() { g_services = DEFAULTS; }
