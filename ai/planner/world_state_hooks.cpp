/*
 * Keeps one changeable table of callbacks that starts as a copy of DEFAULTS, so each pointer can
 * be called before anything is installed; owners write through the reference from
 * world_state_hooks_get, and a reset drops their answers again.
 */
#include "ai/planner/world_state_hooks.h"

#include "base/hook_table.h"

namespace {

bool nothing_known(const npc_ai_info*) { return false; }
// An age of 0 would read as a contact made just now.
int32_t no_contact(const npc_ai_info*) { return -1; }
bool no_prop(const npc*) { return false; }
bool no_disturbance(npc_ai_info*) { return false; }

constexpr world_state_hooks DEFAULTS{
    .first_contact_with_target = nothing_known,
    .knows_enemy_location = nothing_known,
    .ally_near = nothing_known,
    .last_contact_age = no_contact,
    .at_guard_post = nothing_known,
    .in_convoy = nothing_known,
    .holds_ambient_prop = no_prop,
    .disturbance_to_look_at = no_disturbance,
};
world_state_hooks g_hooks = DEFAULTS;

}  // namespace

HOOK_TABLE_DEFINE(world_state_hooks, g_hooks, DEFAULTS);
world_state_hooks& world_state_hooks_get() { return g_hooks; }
void world_state_hooks_reset() { g_hooks = DEFAULTS; }
