#include "effects/object_effect.h"

void object_effect_stop(object*, int) {}

uint32_t effect_create(int, const vector3&, const matrix33&) { return 0xffffffffu; }
void object_effect_set_orbital(object*, int) {}
vector3 object_effect_sun_offset() { return {}; }

effect_call_log& effect_calls() {
  static effect_call_log log;
  return log;
}

uint32_t effect_create_on_object(int row, uint32_t owner, int tag, bool looping) {
  effect_call_log& log = effect_calls();
  ++log.creates;
  log.last_row = row;
  log.last_owner = owner;
  log.last_tag = tag;
  log.last_looping = looping;
  return 0xffffffffu;
}

void effect_stop_handle(uint32_t effect, int) {
  if (effect != 0xffffffffu) ++effect_calls().stops;
}
