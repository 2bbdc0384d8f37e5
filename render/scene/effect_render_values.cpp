#include "render/scene/effect_render_values.h"

effect_render_values_record& effect_render_values() {
  static effect_render_values_record values;  // MINIMAL: nothing writes these yet
  return values;
}
