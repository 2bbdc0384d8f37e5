#include "game/vehicle_services_wiring.h"

#include "destruction/vehicle_services.h"
#include "effects/vehicle_services.h"
#include "physics/vehicle_contact.h"
#include "weapons/vehicle_services.h"

// MINIMAL: the vehicles are not built; every slot of weapons_vehicle_services, destruction_vehicle_services,
// effects_vehicle_services, physics_vehicle_services keeps its default (each named in its header) until they land and
// install theirs here.
bool vehicle_services_wiring_install() { return true; }
