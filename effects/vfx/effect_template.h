#pragma once
// Particle effect templates as the effect tables hand them over: one template built from the data
// of one ".cefct_pc" container, found by its file name.
//
// MINIMAL: the effect template loader is not built. A template keeps only its name, a default
// duration and a default budget category; the container's data is not read.

#include <cstddef>

constexpr int VFX_TEMPLATES_MAX = 400;
constexpr int VFX_TEMPLATE_NAME_SIZE = 64;
// MINIMAL: the duration every stand-in template runs for, in seconds.
constexpr float VFX_TEMPLATE_DEFAULT_DURATION = 2.0f;
// MINIMAL: the budget category (0 to 3) of every stand-in template.
constexpr int VFX_TEMPLATE_DEFAULT_CATEGORY = 1;

struct vfx_effect_template {
  char name[VFX_TEMPLATE_NAME_SIZE] = {};
  float duration = VFX_TEMPLATE_DEFAULT_DURATION;
  int category = VFX_TEMPLATE_DEFAULT_CATEGORY;  // the material effects' budget it counts in
};

// A template built from a container's data (either block may be null); null when the template
// table is full or the name is empty.
vfx_effect_template* effect_template_load(const char* name, const void* cpu_data, size_t cpu_size, const void* gpu_data,
                                          size_t gpu_size);
// Gives the template back to the table (nothing for null).
void effect_template_release(vfx_effect_template* effect_template);
int effect_templates_used();
void effect_templates_release_all();
