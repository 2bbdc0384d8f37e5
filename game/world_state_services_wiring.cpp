#include "game/world_state_services_wiring.h"

#include "destruction/world_state_services.h"
#include "weapons/world_state_services.h"

// MINIMAL: the world state are not built; every slot of weapons_world_state_services, destruction_world_state_services
// keeps its default (each named in its header) until they land and install theirs here.
bool world_state_services_wiring_install() { return true; }
