/*
 * Ages the decals of an instance's effect ring and drops those whose lifetime has run out. The
 * walk asks the fade function about one decal at a time; an expired one leaves its owner's ring,
 * then its group, and is released last because both removals still work on it. Group calls go
 * through the replaceable hook table.
 */
#include "render/resources/material_effect.h"

#include "base/hook_table.h"
#include "render/resources/renderable_instance.h"

namespace {

const rl_decal_hooks DEFAULT_HOOKS{};
rl_decal_hooks g_hooks = DEFAULT_HOOKS;
int32_t g_next_group_id = 0;

}  // namespace

HOOK_TABLE_DEFINE(rl_decal_hooks, g_hooks, DEFAULT_HOOKS);

bool rl_decal_update_fade(rl_decal* decal, uint32_t now_ms) {
  if (decal->lifetime_ms == -1) return true;
  int64_t age = int64_t(now_ms) - int64_t(decal->birth_ms);
  int64_t total = decal->lifetime_ms;
  if (age >= total) return false;
  // With a lifetime of 1000 ms and a fade of 200 ms the fade starts at 800, so an age of 900 gives
  // alpha 0.5.
  int64_t fade_start = total - decal->fade_ms;
  if (age > fade_start && decal->fade_ms > 0) {
    decal->alpha = static_cast<float>(1.0 - double(age - fade_start) / double(decal->fade_ms));
  } else {
    decal->alpha = 1.0f;
  }
  return true;
}

rl_decal_hooks& rl_decal_hooks_get() { return g_hooks; }

int32_t rl_decal_group_add(int32_t group_id, rl_decal* decal) {
  if (g_hooks.group_add != nullptr) return g_hooks.group_add(group_id, decal);
  // Without a registry hook a fresh id stands for the group.
  if (group_id == -1) group_id = g_next_group_id++ & 0x7FFFFFFF;
  if (decal != nullptr) decal->group_id = group_id;
  return group_id;
}

void rl_decal_group_remove(rl_decal* decal) {
  if (g_hooks.group_remove != nullptr) g_hooks.group_remove(decal);
}

void rl_decal_update_fades(rl_decal* ring, uint32_t now_ms) {
  if (ring == nullptr) return;
  rl_decal* effect = ring;
  rl_decal* last = ring->effect_previous;
  for (;;) {
    // Taken before the decal can be unlinked and released, since its own links must not be read
    // after that.
    rl_decal* next = effect->effect_next;
    const bool was_last = effect == last || next == nullptr;
    if (!rl_decal_update_fade(effect, now_ms)) {
      if (effect->owner != nullptr) effect->owner->remove_material_effect(effect);
      rl_decal_group_remove(effect);
      effect->release();
    }
    if (was_last) return;
    effect = next;
  }
}
