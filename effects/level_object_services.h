#pragma once
// Every question effects/ asks of the level objects: an explosion's push on a piece of debris. The
// level objects' installer in game/ fills the table; the default hit (tests without the game's
// wiring) is only counted.

#include "base/matrix.h"

class object;

struct effects_level_object_services {
  void (*debris_hit)(object* debris, const vector3& push, const vector3& turn, bool from_elsewhere);
};
effects_level_object_services& effects_level_object_services_get();
void effects_level_object_services_reset();
