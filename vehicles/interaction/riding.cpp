#include "vehicles/interaction/riding.h"

#include "vehicles/interaction/occupant_dispatch.h"

// MINIMAL: riding is not built yet: occupants are not carried and the camera stays on the character.
void vehicle_occupants_place(vehicle*) {}
void vehicle_occupants_place_teleport(vehicle*) {}
void vehicle_camera_to_vehicle(human*, vehicle*) {}
void vehicle_camera_to_human(human*) {}
void vehicle_clear_doorway_bodies(vehicle_interaction_state*, int) {}
void human_vehicle_root_motion(human*) {}
void riding_register_rows() {}
