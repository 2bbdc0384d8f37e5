#include "game/script_services_wiring.h"

#include "destruction/script_services.h"

// MINIMAL: the mission scripts are not built; every slot of destruction_script_services keeps its default (each
// named in its header) until they land and install theirs here.
bool script_services_wiring_install() { return true; }
