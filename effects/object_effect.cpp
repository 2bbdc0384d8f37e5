#include "effects/object_effect.h"

void object_effect_stop(object*, int) {}
