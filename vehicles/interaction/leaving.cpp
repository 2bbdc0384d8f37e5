#include "vehicles/interaction/leaving.h"

#include "vehicles/interaction/occupant_dispatch.h"

// MINIMAL: leaving is not built yet: nobody is in a vehicle to leave it.
int human_exit_vehicle(const uint32_t*, human*) { return -1; }
void vehicle_occupant_begin_leaving(vehicle_interaction_state*, int, bool) {}
void vehicle_rank_exit_kinds(vehicle_interaction_state*) {}
void vehicle_occupant_pop_out(vehicle_interaction_state*, int) {}
void vehicle_occupant_eject(vehicle_interaction_state*, int, int) {}
void vehicle_occupants_all_out(vehicle*) {}
void leaving_register_rows() {}
