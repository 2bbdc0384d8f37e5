#include "ai/behaviour_hooks.h"

#include "base/hook_table.h"

namespace {

bool no_team_mode() { return false; }

constexpr behaviour_hooks DEFAULTS{
    .multi_mode_is_team_mode = no_team_mode,
};
behaviour_hooks g_hooks = DEFAULTS;

}  // namespace

HOOK_TABLE_DEFINE(behaviour_hooks, g_hooks, DEFAULTS);
behaviour_hooks& behaviour_hooks_get() { return g_hooks; }
void behaviour_hooks_reset() { g_hooks = DEFAULTS; }
