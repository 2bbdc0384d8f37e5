#include "effects/object_effect.h"

void object_effect_stop(object*, int) {}

uint32_t effect_create(int, const vector3&, const matrix33&) { return 0xffffffffu; }
void object_effect_set_orbital(object*, int) {}
vector3 object_effect_sun_offset() { return {}; }
