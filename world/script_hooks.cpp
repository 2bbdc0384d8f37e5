/*
 * Holds the one table of script callbacks; it starts with do-nothing defaults, and
 * script_hooks_reset puts those back.
 */
#include "world/script_hooks.h"

#include "base/hook_table.h"

namespace {

void no_event(int, uint32_t, uint32_t) {}
void no_event_value(int, uint32_t, float) {}
bool no_scripts(const char*) { return true; }
bool empty_state(cfile*) { return true; }

// The values must follow the field order of script_hooks.
script_hooks defaults() { return {no_event, no_event_value, no_scripts, empty_state, empty_state}; }

const script_hooks DEFAULT_HOOKS = defaults();
script_hooks g_hooks = DEFAULT_HOOKS;

}  // namespace

HOOK_TABLE_DEFINE(script_hooks, g_hooks, DEFAULT_HOOKS);

script_hooks& script_hooks_get() { return g_hooks; }
void script_hooks_reset() { g_hooks = defaults(); }
