#include "vehicles/interaction/interaction_pass.h"

#include "vehicles/interaction/occupant_dispatch.h"
#include "vehicles/interaction/vehicle_interaction.h"

// MINIMAL: the occupants' pass and the waypoint moves are not built yet: only the doors advance.
void vehicles_interaction_pass(float frame_time) { vehicle_doors_pass(frame_time); }
void vehicle_occupant_sync_door(int, human*, vehicle*) {}
void vehicle_occupant_interrupt_move(int, human*, vehicle*) {}
void interaction_pass_register_rows() {}
void vehicle_occupant_stop_move_anim(vehicle_interaction_state*, int, int) {}
