#include "vehicles/walker/walker_hooks.h"

#include "base/hook_table.h"

namespace {

// MINIMAL: the multiplayer networking subsystem is not built: a walker is never registered.
void no_registration(object*, int) {}
// MINIMAL: the multiplayer networking subsystem is not built: single player exchanges nothing.
void no_exchange(walker*) {}
// MINIMAL: the multiplayer networking subsystem is not built: the attack counts go nowhere.
void no_attack_counts(walker*) {}

constexpr walker_hooks DEFAULTS{no_registration, no_exchange, no_attack_counts};
walker_hooks g_hooks = DEFAULTS;

}  // namespace

HOOK_TABLE_DEFINE(walker_hooks, g_hooks, DEFAULTS);

walker_hooks& walker_hooks_get() { return g_hooks; }
void walker_hooks_reset() { g_hooks = DEFAULTS; }
