/*
 * Holds the one navigation hook table, filled from the start with do-nothing functions so that
 * callers can invoke an entry before navigation installs its own.
 */
#include "world/nav_hooks.h"

#include "base/hook_table.h"

namespace {

void no_detours(object*) {}
nav_mesh* no_mesh(const uint8_t*, size_t, uint32_t, uint32_t, int, const char*) { return nullptr; }
bool no_zone_attach(nav_zone*, nav_mesh*, nav_mesh*) { return true; }
void no_zone_detach(nav_zone*) {}
void no_ladder_points(const vector3&) {}
void* no_blocker(const vector3&, const vector3&, const matrix33&, const vector3&, bool) { return nullptr; }
void no_refresh(void*, const vector3&, const vector3&, bool) {}
void no_free(void*) {}

// Lists only the first eight members, in declaration order; those after blocker_free take their
// in-class lambdas.
nav_hooks defaults() {
  return {no_detours, no_mesh, no_zone_attach, no_zone_detach, no_ladder_points, no_blocker, no_refresh, no_free};
}

const nav_hooks DEFAULT_HOOKS = defaults();
nav_hooks g_hooks = DEFAULT_HOOKS;

}  // namespace

HOOK_TABLE_DEFINE(nav_hooks, g_hooks, DEFAULT_HOOKS);

nav_hooks& nav_hooks_get() { return g_hooks; }
void nav_hooks_reset() { g_hooks = defaults(); }
