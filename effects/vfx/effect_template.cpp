#include "effects/vfx/effect_template.h"

#include "base/message.h"
#include "base/text.h"

namespace {

vfx_effect_template g_templates[VFX_TEMPLATES_MAX];
bool g_used[VFX_TEMPLATES_MAX] = {};

}  // namespace

vfx_effect_template* effect_template_load(const char* name, const void*, size_t, const void*, size_t) {
  if (!name || !name[0]) {
    msg_set("effect templates: a template without a name");
    return nullptr;
  }
  for (int i = 0; i < VFX_TEMPLATES_MAX; ++i) {
    if (g_used[i]) continue;
    g_used[i] = true;
    g_templates[i] = vfx_effect_template{};
    str_ncopy(g_templates[i].name, name, sizeof g_templates[i].name);
    return &g_templates[i];
  }
  msg_set("effect templates: the table of %d templates is full (\"%s\")", VFX_TEMPLATES_MAX, name);
  return nullptr;
}

void effect_template_release(vfx_effect_template* effect_template) {
  if (!effect_template) return;
  const auto index = effect_template - g_templates;
  if (index >= 0 && index < VFX_TEMPLATES_MAX) g_used[index] = false;
}

int effect_templates_used() {
  int count = 0;
  for (bool used : g_used) count += used;
  return count;
}

void effect_templates_release_all() {
  for (bool& used : g_used) used = false;
}
