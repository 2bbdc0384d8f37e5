#include "game/interface_services_wiring.h"

#include "app/interface_services.h"
#include "render/interface_services.h"
#include "weapons/interface_services.h"

// MINIMAL: the user interface are not built; every slot of weapons_interface_services, app_interface_services,
// render_interface_services keeps its default (each named in its header) until they land and install theirs here.
bool interface_services_wiring_install() { return true; }
