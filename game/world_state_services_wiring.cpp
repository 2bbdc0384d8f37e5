#include "game/world_state_services_wiring.h"

#include "characters/world_state_services.h"

bool world_state_services_install() {
  // MINIMAL: the population and world state are not built: nothing answers yet, and
  // character_world_state_services keeps its defaults (no control shown, full control, no alert,
  // no ambient prop). Their answers are installed here.
  return true;
}
