#include "vehicles/interaction/entering.h"

#include "vehicles/interaction/occupant_dispatch.h"

// MINIMAL: boarding is not built yet: nobody gets in.
bool human_enter_vehicle(human*, vehicle*, const vehicle_enter_request*) { return false; }
bool human_can_start_boarding(human*) { return false; }
void entering_register_rows() {}
