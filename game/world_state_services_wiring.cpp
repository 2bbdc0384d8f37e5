#include "game/world_state_services_wiring.h"

#include "characters/world_state_services.h"
#include "destruction/world_state_services.h"
#include "weapons/world_state_services.h"

// MINIMAL: the world state is not built; every slot of weapons_world_state_services, destruction_world_state_services
// keeps its default (each named in its header) until they land and install theirs here.
bool world_state_services_wiring_install() {
  // MINIMAL: the population and world state are not built: nothing answers yet, and
  // character_world_state_services keeps its defaults (no control shown, full control, no alert,
  // no ambient prop). Their answers are installed here.
  return true;
}
