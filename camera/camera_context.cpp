/*
 * Holds the hooks the camera controller asks for a watching state, a target and a turret view. The
 * default target is the local player, whatever the flag.
 */
#include "camera/camera_context.h"

#include "base/hook_table.h"
#include "world/object.h"

namespace {

bool not_watching() { return false; }
object_handle local_player_target(bool) { return local_player_handle(); }
bool no_turret(camera_turret_view*) { return false; }

camera_context_hooks defaults() { return {not_watching, local_player_target, no_turret}; }

// Defined ahead of g_hooks, which copies it during initialisation.
const camera_context_hooks DEFAULT_HOOKS = defaults();
camera_context_hooks g_hooks = DEFAULT_HOOKS;

}  // namespace

HOOK_TABLE_DEFINE(camera_context_hooks, g_hooks, DEFAULT_HOOKS);

camera_context_hooks& camera_context_hooks_get() { return g_hooks; }
void camera_context_hooks_reset() { g_hooks = defaults(); }
