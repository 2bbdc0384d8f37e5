#include "render/assets/cloth_sound.h"

namespace {

vector3 no_listener() { return {}; }
void no_foley(int, const vector3&) {}

cloth_sound_hooks g_hooks{no_listener, no_foley};

}  // namespace

cloth_sound_hooks& cloth_sound_hooks_get() { return g_hooks; }
void cloth_sound_hooks_reset() { g_hooks = cloth_sound_hooks{no_listener, no_foley}; }
