#include "render/scene/effect_hooks.h"

namespace {

int no_effect_row(const char*) { return -1; }
uint32_t no_effect_object(int, const vector3&, const matrix33&) { return EFFECT_OBJECT_NONE; }
void no_orbital(uint32_t, int) {}
vector3 no_sun_offset() { return {}; }
float no_wind() { return 0.0f; }
void no_particle_manager(const particle_system_limits&) {}

constexpr render_effect_hooks k_defaults{no_effect_row, no_effect_object, no_orbital,
                                         no_sun_offset, no_wind,          no_particle_manager};
render_effect_hooks g_hooks = k_defaults;

template <typename T>
void fill(T& entry, T fallback) {
  if (!entry) entry = fallback;
}

}  // namespace

render_effect_hooks& render_effect_hooks_get() { return g_hooks; }

void render_effect_hooks_install(const render_effect_hooks& hooks) {
  render_effect_hooks h = hooks;
  fill(h.effect_find_index, k_defaults.effect_find_index);
  fill(h.effect_create, k_defaults.effect_create);
  fill(h.effect_set_orbital, k_defaults.effect_set_orbital);
  fill(h.sun_offset, k_defaults.sun_offset);
  fill(h.wind_speed, k_defaults.wind_speed);
  fill(h.particle_limits, k_defaults.particle_limits);
  g_hooks = h;
}

void render_effect_hooks_reset() { g_hooks = k_defaults; }
