#include "game/multiplayer_services_wiring.h"

#include "destruction/multiplayer_services.h"
#include "effects/multiplayer_services.h"
#include "weapons/multiplayer_services.h"

// MINIMAL: multiplayer matches are not built; every slot of weapons_multiplayer_services,
// destruction_multiplayer_services, effects_multiplayer_services keeps its default (each named in its header) until
// they land and install theirs here.
bool multiplayer_services_wiring_install() { return true; }
