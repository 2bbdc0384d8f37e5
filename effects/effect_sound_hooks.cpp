/*
 * Keeps one table of audio functions that effects call through a reference. It starts out filled
 * with stubs that find no sound and start nothing, so callers can call an entry without testing it
 * for null.
 */
#include "effects/effect_sound_hooks.h"

#include "base/hook_table.h"

namespace {

int no_sound(const char*) { return -1; }
bool not_looping(int) { return false; }
int no_instance_at_object(int, object_handle, const vector3&, float) { return -1; }
int no_instance(int, const vector3&, float) { return -1; }
void no_move(int, const vector3&) {}
void no_stop(int, int) {}
bool not_playing(int) { return false; }

constexpr effect_sound_hooks DEFAULTS{no_sound, no_sound, not_looping, no_instance_at_object, no_instance, no_move,
                                      no_stop,  no_stop,  not_playing};
effect_sound_hooks g_hooks = DEFAULTS;

template <typename T>
void fill(T& entry, T fallback) {
  if (!entry) entry = fallback;
}

}  // namespace

HOOK_TABLE_DEFINE(effect_sound_hooks, g_hooks, DEFAULTS);

effect_sound_hooks& effect_sound_hooks_get() { return g_hooks; }

// Works on a copy and assigns it last, so g_hooks is replaced in one step after its gaps are
// filled. An entry left null gets the stub, not the function from an earlier install.
void effect_sound_hooks_install(const effect_sound_hooks& hooks) {
  effect_sound_hooks h = hooks;
  fill(h.foley_id, DEFAULTS.foley_id);
  fill(h.alr_id, DEFAULTS.alr_id);
  fill(h.foley_looping, DEFAULTS.foley_looping);
  fill(h.play_at_object, DEFAULTS.play_at_object);
  fill(h.alr_play, DEFAULTS.alr_play);
  fill(h.set_position, DEFAULTS.set_position);
  fill(h.stop, DEFAULTS.stop);
  fill(h.alr_release, DEFAULTS.alr_release);
  fill(h.is_playing, DEFAULTS.is_playing);
  g_hooks = h;
}

void effect_sound_hooks_reset() { g_hooks = DEFAULTS; }
