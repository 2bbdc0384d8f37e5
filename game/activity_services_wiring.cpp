#include "game/activity_services_wiring.h"

#include "camera/activity_services.h"
#include "characters/activity_services.h"

bool activity_services_install() {
  // MINIMAL: the activities are not built: nothing answers yet, and character_activity_services
  // and camera_activity_services keep their defaults (no activity runs). Their answers are
  // installed here.
  return true;
}
