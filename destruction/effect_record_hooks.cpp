/*
 * Keeps one table of function pointers, g_hooks, that starts as a copy of DEFAULTS. The default
 * functions do nothing or return a fixed answer, so callers can call an entry without testing it
 * for null. Installing and resetting both replace the whole table.
 */
#include "destruction/effect_record_hooks.h"

#include "base/hook_table.h"

namespace {

int32_t no_effect(int, const vector3&, const matrix33&, object_handle, float, bool) { return -1; }
bool no_position(int32_t, vector3*) { return false; }
void nothing_to_stop(int32_t, int) {}
void no_param(int32_t, int, float) {}
void no_tint(int32_t, const float*) {}
void no_transform(int32_t, const vector3&, const matrix33&) {}
float unit_template_radius(int) { return 1.0f; }
float no_radius(int32_t) { return 0.0f; }
int default_category(int) { return 1; }
int32_t no_material_effect(const void*, int, int32_t, uint32_t) { return -1; }
void no_material_effect_remove(int32_t) {}

// Entries are matched by position, so their order must follow the struct; template_radius and
// radius both take an integer and return a float, so a swap could go unnoticed.
constexpr effect_record_hooks DEFAULTS{no_effect,        no_position,        nothing_to_stop,          no_param,
                                       no_tint,          no_transform,       unit_template_radius,     no_radius,
                                       default_category, no_material_effect, no_material_effect_remove};
effect_record_hooks g_hooks = DEFAULTS;

template <typename T>
void fill(T& entry, T fallback) {
  if (!entry) entry = fallback;
}

}  // namespace

HOOK_TABLE_DEFINE(effect_record_hooks, g_hooks, DEFAULTS);

// Hands out the live table; an entry written through this reference skips the null fill.
effect_record_hooks& effect_record_hooks_get() { return g_hooks; }

void effect_record_hooks_install(const effect_record_hooks& hooks) {
  // Nulls are filled in a copy, so g_hooks never holds one from here. A null entry gets its
  // default, not the function installed before.
  effect_record_hooks h = hooks;
  fill(h.create, DEFAULTS.create);
  fill(h.position, DEFAULTS.position);
  fill(h.stop, DEFAULTS.stop);
  fill(h.set_param, DEFAULTS.set_param);
  fill(h.set_tint, DEFAULTS.set_tint);
  fill(h.set_transform, DEFAULTS.set_transform);
  fill(h.template_radius, DEFAULTS.template_radius);
  fill(h.radius, DEFAULTS.radius);
  fill(h.category, DEFAULTS.category);
  fill(h.material_effect_add, DEFAULTS.material_effect_add);
  fill(h.material_effect_remove, DEFAULTS.material_effect_remove);
  g_hooks = h;
}

void effect_record_hooks_reset() { g_hooks = DEFAULTS; }
