#pragma once
// What the destruction code asks of the effects subsystem for the effects it starts, follows and
// stops by handle: one-shot and looping effects at a point or on an object, their parameters,
// tint and place, their rows' radius and budget category; and material effects on render
// instances. Every entry has a default until the effects subsystem installs its own; tests install
// what they need.

#include <cstdint>

#include "base/matrix.h"
#include "world/object_handle.h"

struct effect_record_hooks {
  // A live effect of the row; its handle, or -1.
  // The effects'; the default makes none (-1).
  int32_t (*create)(int row, const vector3& position, const matrix33& orientation, object_handle owner, float strength,
                    bool looping);
  // The place of a live effect; false for a handle that names none (the default's answer).
  bool (*position)(int32_t handle, vector3* out);
  // Level 1 stops emitting. Default: nothing to stop.
  void (*stop)(int32_t handle, int level);
  void (*set_param)(int32_t handle, int index, float value);
  void (*set_tint)(int32_t handle, const float rgba[4]);
  void (*set_transform)(int32_t handle, const vector3& position, const matrix33& orientation);
  // The radius of the row's template, and of a live effect (its row's). Defaults: 1.0 and 0.
  float (*template_radius)(int row);
  float (*radius)(int32_t handle);
  // The budget category (0 to 3) of the row's template. Default: 1.
  int (*category)(int row);
  // A material effect of the row on a render instance for `duration_ms`; its handle, or -1 (the
  // default's answer); its removal by handle.
  int32_t (*material_effect_add)(const void* instance, int row, int32_t duration_ms, uint32_t flags);
  void (*material_effect_remove)(int32_t handle);
};

// The installed hooks (every entry non-null).
effect_record_hooks& effect_record_hooks_get();
// Installs `hooks`; null entries take their defaults.
void effect_record_hooks_install(const effect_record_hooks& hooks);
// Back to the defaults.
void effect_record_hooks_reset();
