#include "world/level_objects/level_object_hooks.h"

#include "base/hook_table.h"

namespace {

bool no_hit(const vector3&, const vector3&, vector3*) { return false; }
// Until the game installs destruction's answer every mover reads as intact.
float intact(object*) { return 0.0f; }

constexpr level_object_hooks DEFAULT_HOOKS = {no_hit, intact};
level_object_hooks g_hooks = DEFAULT_HOOKS;

}  // namespace

HOOK_TABLE_DEFINE(level_object_hooks, g_hooks, DEFAULT_HOOKS);

level_object_hooks& level_object_hooks_get() { return g_hooks; }
void level_object_hooks_reset() { g_hooks = DEFAULT_HOOKS; }
