/*
 * Holds the table of effects functions that the renderer calls through, starting with harmless
 * defaults and filling gaps on installation, so callers need no null checks.
 */
#include "render/scene/effect_hooks.h"

#include "base/hook_table.h"

namespace {

int no_effect_row(const char*) { return -1; }
uint32_t no_effect_object(int, const vector3&, const matrix33&) { return EFFECT_OBJECT_NONE; }
void no_orbital(uint32_t, int) {}
vector3 no_sun_offset() { return {}; }
float no_wind() { return 0.0f; }
float no_wind_direction() { return 0.0f; }
void no_particle_manager(const particle_system_limits&) {}

// The order must follow the struct's fields: the particle entry stands between the two wind
// entries, which share a type, so swapping those would still compile.
constexpr render_effect_hooks DEFAULTS{no_effect_row, no_effect_object,    no_orbital,       no_sun_offset,
                                       no_wind,       no_particle_manager, no_wind_direction};
render_effect_hooks g_hooks = DEFAULTS;

template <typename T>
void fill(T& entry, T fallback) {
  if (!entry) entry = fallback;
}

}  // namespace

HOOK_TABLE_DEFINE(render_effect_hooks, g_hooks, DEFAULTS);

render_effect_hooks& render_effect_hooks_get() { return g_hooks; }

void render_effect_hooks_install(const render_effect_hooks& hooks) {
  // Gaps are filled in a copy, so the live table never holds a null entry, even when `hooks`
  // refers to that table itself.
  render_effect_hooks h = hooks;
  fill(h.effect_find_index, DEFAULTS.effect_find_index);
  fill(h.effect_create, DEFAULTS.effect_create);
  fill(h.effect_set_orbital, DEFAULTS.effect_set_orbital);
  fill(h.sun_offset, DEFAULTS.sun_offset);
  fill(h.wind_speed, DEFAULTS.wind_speed);
  fill(h.particle_limits, DEFAULTS.particle_limits);
  fill(h.wind_direction, DEFAULTS.wind_direction);
  g_hooks = h;
}

void render_effect_hooks_reset() { g_hooks = DEFAULTS; }
