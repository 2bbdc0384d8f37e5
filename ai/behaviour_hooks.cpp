/*
 * Holds one shared hook table that starts with a do-nothing default and returns to it on reset.
 */
#include "ai/behaviour_hooks.h"

#include "base/hook_table.h"

namespace {

void no_player_squad(npc*) {}

constexpr behaviour_hooks DEFAULTS{.npc_leave_player_squad = no_player_squad};
behaviour_hooks g_hooks = DEFAULTS;

}  // namespace

HOOK_TABLE_DEFINE(behaviour_hooks, g_hooks, DEFAULTS);
behaviour_hooks& behaviour_hooks_get() { return g_hooks; }
void behaviour_hooks_reset() { g_hooks = DEFAULTS; }
