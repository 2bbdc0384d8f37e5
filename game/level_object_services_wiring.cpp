#include "game/level_object_services_wiring.h"

#include "characters/level_object_services.h"

bool level_object_services_install() {
  // MINIMAL: the level objects' classes are not built: nothing answers yet, and
  // character_level_object_services keeps its defaults. Their answers are installed here.
  return true;
}
