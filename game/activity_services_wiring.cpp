#include "game/activity_services_wiring.h"
#include "services/activity_services.h"

// MINIMAL: the activities are not built; every slot of activity_services keeps its default (each
// named in its header) until they land and install theirs here.
bool activity_services_wiring_install() {
  // MINIMAL: the activities are not built: nothing answers yet, and activity_services
  // and activity_services keep their defaults (no activity runs). Their answers are
  // installed here.
  return true;
}
