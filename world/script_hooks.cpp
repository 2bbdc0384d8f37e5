#include "world/script_hooks.h"

namespace {

void no_event(int, uint32_t, uint32_t) {}
void no_event_value(int, uint32_t, float) {}
bool no_scripts(const char*) { return true; }
bool empty_state(cfile*) { return true; }

script_hooks defaults() { return {no_event, no_event_value, no_scripts, empty_state, empty_state}; }

script_hooks g_hooks = defaults();

}  // namespace

script_hooks& script_hooks_get() { return g_hooks; }
void script_hooks_reset() { g_hooks = defaults(); }
