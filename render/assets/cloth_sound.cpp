/*
 * Keeps the single table of audio hooks the cloth calls through, starting with defaults that give
 * a default vector and ignore foley.
 */
#include "render/assets/cloth_sound.h"

#include "base/hook_table.h"

namespace {

vector3 no_listener() { return {}; }
void no_foley(int, const vector3&) {}

const cloth_sound_hooks DEFAULT_HOOKS{no_listener, no_foley};
cloth_sound_hooks g_hooks = DEFAULT_HOOKS;

}  // namespace

HOOK_TABLE_DEFINE(cloth_sound_hooks, g_hooks, DEFAULT_HOOKS);

cloth_sound_hooks& cloth_sound_hooks_get() { return g_hooks; }
void cloth_sound_hooks_reset() { g_hooks = cloth_sound_hooks{no_listener, no_foley}; }
