/*
 * Holds the physics layer's one table of AI callbacks, which starts with and resets to functions
 * that do nothing, not to null entries.
 */
#include "physics/physics_ai_hooks.h"

#include "base/hook_table.h"

namespace {

bool no_allies(const object*, const object*) { return false; }
void no_reset(object*) {}

const physics_ai_hooks DEFAULT_HOOKS{no_allies, no_reset};
physics_ai_hooks g_hooks = DEFAULT_HOOKS;

}  // namespace

HOOK_TABLE_DEFINE(physics_ai_hooks, g_hooks, DEFAULT_HOOKS);

physics_ai_hooks& physics_ai_hooks_get() { return g_hooks; }
void physics_ai_hooks_reset() { g_hooks = physics_ai_hooks{no_allies, no_reset}; }
