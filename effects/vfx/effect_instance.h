#pragma once
// Particle effect instances: what an effect object owns of the particle engine. The game creates
// one from a template, moves it, sets its time, fade and tint, advances it, stops its emission and
// destroys it.
//
// MINIMAL: the particle engine is not built. An instance emits no particle: it ages, fades, stops
// emitting and reports one live particle while it emits within its template's duration.

#include <cstdint>

#include "base/matrix.h"

struct vfx_effect_template;

constexpr int EFFECT_INSTANCES_MAX = 512;

struct effect_instance {
  int32_t index = -1;  // in the pool, -1 when free
  float time = 0.0f;
  vector3 position;
  matrix33 orientation;
  bool emitting = true;
  bool alive = false;
  int32_t live_particles = 0;
  float fade = 1.0f;
  bool visible = true;
  float tint[4] = {};
  vector3 sphere_centre;
  float sphere_radius = 0.0f;
  const vfx_effect_template* effect_template = nullptr;
};

// An instance of the template (null for a null template or when all 512 are in use).
effect_instance* effect_instance_create(const vfx_effect_template* effect_template);
// One frame of simulation: the particle counts of the instance's emitters. The caller advances
// the time.
void effect_instance_advance(effect_instance* instance, float dt);
void effect_instance_set_emitting(effect_instance* instance, bool on);
void effect_instance_destroy(effect_instance* instance);
int effect_instances_used();
