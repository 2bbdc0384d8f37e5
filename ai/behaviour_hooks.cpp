#include "ai/behaviour_hooks.h"

#include "base/hook_table.h"

namespace {

bool no_team_mode() { return false; }
object* no_demolition_target() { return nullptr; }
float no_demolition_radius() { return 0.0f; }
object* no_demolition_centre() { return nullptr; }
bool no_demolition_exit(vector3*, const vector3&) { return false; }
void no_player_squad(npc*) {}
void no_radio_line(const char*, object_handle, int) {}
bool no_activity(int) { return false; }
bool no_defender(const npc*) { return false; }
bool no_raid_object(vector3*) { return false; }
bool none_active() { return true; }
int no_line(int) { return -1; }
bool no_announcement() { return false; }
void no_subtitle(uint32_t) {}

constexpr behaviour_hooks DEFAULTS{
    .multi_mode_is_team_mode = no_team_mode,
    .demolition_activity_target = no_demolition_target,
    .demolition_area_radius = no_demolition_radius,
    .demolition_area_centre = no_demolition_centre,
    .demolition_area_exit_point = no_demolition_exit,
    .npc_leave_player_squad = no_player_squad,
    .radio_line_from_character = no_radio_line,
    .activity_is_current = no_activity,
    .raid_npc_is_defender = no_defender,
    .raid_get_object_position = no_raid_object,
    .activity_none_active = none_active,
    .voice_line_group_choose = no_line,
    .public_address_speaking = no_announcement,
    .hud_message_end = no_subtitle,
};
behaviour_hooks g_hooks = DEFAULTS;

}  // namespace

HOOK_TABLE_DEFINE(behaviour_hooks, g_hooks, DEFAULTS);
behaviour_hooks& behaviour_hooks_get() { return g_hooks; }
void behaviour_hooks_reset() { g_hooks = DEFAULTS; }
