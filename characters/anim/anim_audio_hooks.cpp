/*
 * Holds the audio lookups behind a replaceable table whose defaults always answer -1, so animation
 * tables can be read while no audio library is installed.
 */
#include "characters/anim/anim_audio_hooks.h"

#include "base/hook_table.h"

namespace {

int no_foley(const char*, int*) { return -1; }
int no_voice_line(const char*) { return -1; }

constexpr anim_audio_hooks DEFAULT_HOOKS = {.foley_get_id = no_foley, .voice_line_find = no_voice_line};
anim_audio_hooks g_hooks = DEFAULT_HOOKS;

}  // namespace

HOOK_TABLE_DEFINE(anim_audio_hooks, g_hooks, DEFAULT_HOOKS);

anim_audio_hooks& anim_audio_hooks_get() { return g_hooks; }
void anim_audio_hooks_reset() { g_hooks = DEFAULT_HOOKS; }
