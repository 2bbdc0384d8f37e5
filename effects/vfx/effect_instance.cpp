#include "effects/vfx/effect_instance.h"

#include "effects/vfx/effect_template.h"
#include "effects/vfx/expressions.h"

namespace {

effect_instance g_instances[EFFECT_INSTANCES_MAX];

}  // namespace

effect_instance* effect_instance_create(const vfx_effect_template* effect_template) {
  if (!effect_template) return nullptr;
  for (int i = 0; i < EFFECT_INSTANCES_MAX; ++i) {
    if (g_instances[i].index >= 0) continue;
    g_instances[i] = effect_instance{};
    g_instances[i].index = i;
    g_instances[i].effect_template = effect_template;
    return &g_instances[i];
  }
  return nullptr;
}

void effect_instance_advance(effect_instance* instance, float) {
  if (!instance) return;
  effect_instance_apply_expressions(instance);
  const bool emits = instance->emitting && instance->time < instance->effect_template->duration;
  instance->live_particles = emits ? 1 : 0;
  instance->alive = emits;
}

void effect_instance_set_emitting(effect_instance* instance, bool on) {
  if (instance) instance->emitting = on;
}

void effect_instance_destroy(effect_instance* instance) {
  if (instance && instance->index >= 0 && instance->index < EFFECT_INSTANCES_MAX) *instance = effect_instance{};
}

int effect_instances_used() {
  int count = 0;
  for (const effect_instance& i : g_instances) count += i.index >= 0;
  return count;
}
