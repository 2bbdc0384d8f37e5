#include "physics/physics_hooks.h"

namespace {
physics_world_hooks g_hooks{};
}

void physics_world_hooks_install(const physics_world_hooks* hooks) { g_hooks = hooks ? *hooks : physics_world_hooks{}; }

const physics_world_hooks& physics_world_hooks_get() { return g_hooks; }
