#include "ai/behaviour_hooks.h"

#include "base/hook_table.h"

namespace {

bool no_team_mode() { return false; }
bool no_activity(int) { return false; }
bool no_defender(const npc*) { return false; }
bool no_raid_object(vector3*) { return false; }

constexpr behaviour_hooks DEFAULTS{
    .multi_mode_is_team_mode = no_team_mode,
    .activity_is_current = no_activity,
    .raid_npc_is_defender = no_defender,
    .raid_get_object_position = no_raid_object,
};
behaviour_hooks g_hooks = DEFAULTS;

}  // namespace

HOOK_TABLE_DEFINE(behaviour_hooks, g_hooks, DEFAULTS);
behaviour_hooks& behaviour_hooks_get() { return g_hooks; }
void behaviour_hooks_reset() { g_hooks = DEFAULTS; }
