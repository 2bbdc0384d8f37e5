/*
 * Holds the live table of animation player calls. The defaults report zero bones and null
 * matrices, so the pointers can be called before others are installed and after a reset.
 */
#include "render/assets/anim_bones.h"

#include "base/hook_table.h"

namespace {

int no_bones(const anim_player*) { return 0; }
matrix43* no_bone(anim_player*, int) { return nullptr; }
void no_list(anim_player*, int, const uint8_t*, int, int) {}
void no_pass(anim_player*) {}

constexpr anim_bone_hooks DEFAULTS{
    .bone_count = no_bones, .bone_matrix = no_bone, .set_bone_list = no_list, .end_bone_pass = no_pass};
anim_bone_hooks g_hooks = DEFAULTS;

}  // namespace

HOOK_TABLE_DEFINE(anim_bone_hooks, g_hooks, DEFAULTS);

anim_bone_hooks& anim_bone_hooks_get() { return g_hooks; }
void anim_bone_hooks_reset() { g_hooks = DEFAULTS; }
