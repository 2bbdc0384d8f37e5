/*
 * Keeps one table of effect and explosion callbacks. An install replaces the whole table: an entry
 * left null gets its default, not the callback installed before it, so callers can use the listed
 * entries without a null check afterwards.
 */
#include "world/effect_hooks.h"

#include "base/hook_table.h"

namespace {

const explosion_info* no_explosion_named(const char*) { return nullptr; }
const explosion_info* no_explosion_with_id(uint8_t) { return nullptr; }
void no_effect_object_stop(object*, int) {}
uint32_t no_effect_on_object(int, uint32_t, int, bool) { return 0xffffffffu; }
void no_effect_stop(uint32_t, int) {}
int32_t no_host_tag(object*) { return -1; }

constexpr world_effect_hooks DEFAULTS{no_explosion_named,  no_explosion_with_id, no_effect_object_stop,
                                      no_effect_on_object, no_effect_stop,       no_host_tag};
world_effect_hooks g_hooks = DEFAULTS;

template <typename T>
void fill(T& entry, T fallback) {
  if (!entry) entry = fallback;
}

}  // namespace

HOOK_TABLE_DEFINE(world_effect_hooks, g_hooks, DEFAULTS);

world_effect_hooks& world_effect_hooks_get() { return g_hooks; }

void world_effect_hooks_install(const world_effect_hooks& hooks) {
  world_effect_hooks h = hooks;
  // Each entry needs its own fill line; one without it would be installed as null if the caller
  // left it out. The work is done on a copy, so g_hooks changes in a single assignment at the end.
  fill(h.explosion_from_name, DEFAULTS.explosion_from_name);
  fill(h.explosion_from_id, DEFAULTS.explosion_from_id);
  fill(h.object_effect_stop, DEFAULTS.object_effect_stop);
  fill(h.effect_create_on_object, DEFAULTS.effect_create_on_object);
  fill(h.effect_stop_handle, DEFAULTS.effect_stop_handle);
  fill(h.effect_host_tag, DEFAULTS.effect_host_tag);
  g_hooks = h;
}

void world_effect_hooks_reset() { g_hooks = DEFAULTS; }
