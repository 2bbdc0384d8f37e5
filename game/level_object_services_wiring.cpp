#include "game/level_object_services_wiring.h"

#include "characters/level_object_services.h"
#include "destruction/level_object_services.h"
#include "effects/level_object_services.h"
#include "weapons/level_object_services.h"

// MINIMAL: the level objects are not built; every slot of weapons_level_object_services,
// destruction_level_object_services, effects_level_object_services keeps its default (each named in its header) until
// they land and install theirs here.
bool level_object_services_wiring_install() {
  // MINIMAL: the level objects' classes are not built: nothing answers yet, and
  // character_level_object_services keeps its defaults. Their answers are installed here.
  return true;
}
