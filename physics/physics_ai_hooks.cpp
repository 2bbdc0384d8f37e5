#include "physics/physics_ai_hooks.h"

namespace {

bool no_allies(const object*, const object*) { return false; }
void no_reset(object*) {}

physics_ai_hooks g_hooks{no_allies, no_reset};

}  // namespace

physics_ai_hooks& physics_ai_hooks_get() { return g_hooks; }
void physics_ai_hooks_reset() { g_hooks = physics_ai_hooks{no_allies, no_reset}; }
