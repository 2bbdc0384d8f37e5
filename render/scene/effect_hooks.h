#pragma once
// What the renderer, and the world and destruction code above it, ask of the effects subsystem:
// the effect table, effect objects made at a point, the sky's orbitals and the sun, the weather's
// wind and the particle system manager's counts. Every entry has a default until the effects
// subsystem installs its own; tests install what they need.

#include <cstdint>

#include "base/matrix.h"
#include "base/vector.h"

struct particle_system_limits;

constexpr uint32_t EFFECT_OBJECT_NONE = 0xffffffffu;

struct render_effect_hooks {
  // The row of the effect named `name` (any case); -1 when there is none or the name is null.
  // The effects' table; the default knows no effect.
  int (*effect_find_index)(const char* name);
  // Creates an effect object of table row `row` at the position; its handle, or EFFECT_OBJECT_NONE.
  // The effects' objects; the default creates nothing.
  uint32_t (*effect_create)(int row, const vector3& position, const matrix33& orientation);
  // Tells the effect object behind the handle which orbital of the sky it follows (nothing for a
  // handle that names no effect object). Default: nothing to tell.
  void (*effect_set_orbital)(uint32_t effect, int orbital);
  // The offset from the camera at which the sun's effect object last placed itself. Default: zero.
  vector3 (*sun_offset)();
  // The wind speed of the current weather.
  // The effects' weather; the default has no wind (0).
  float (*wind_speed)();
  // The three particle counts the render world hands the particle system manager. Default: nothing.
  void (*particle_limits)(const particle_system_limits& limits);
  // The wind direction of the current weather, in radians. Default: 0.
  float (*wind_direction)();
};

// The installed hooks (every entry non-null).
render_effect_hooks& render_effect_hooks_get();
// Installs `hooks`; null entries take their defaults.
void render_effect_hooks_install(const render_effect_hooks& hooks);
// Back to the defaults.
void render_effect_hooks_reset();
