#include "game/activity_services_wiring.h"

#include "camera/activity_services.h"
#include "characters/activity_services.h"
#include "destruction/activity_services.h"
#include "effects/activity_services.h"
#include "physics/activity_services.h"
#include "weapons/activity_services.h"

// MINIMAL: the activities are not built; every slot of weapons_activity_services, destruction_activity_services,
// effects_activity_services, physics_activity_services keeps its default (each named in its header) until they land and
// install theirs here.
bool activity_services_wiring_install() {
  // MINIMAL: the activities are not built: nothing answers yet, and character_activity_services
  // and camera_activity_services keep their defaults (no activity runs). Their answers are
  // installed here.
  return true;
}
