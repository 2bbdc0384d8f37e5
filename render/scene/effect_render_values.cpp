#include "render/scene/effect_render_values.h"

effect_render_values_record& effect_render_values() {
  static effect_render_values_record values;  // missing: the effects' writes of these values
  return values;
}
