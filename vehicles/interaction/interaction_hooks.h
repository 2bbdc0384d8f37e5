#pragma once
// What the occupant and door code asks of the subsystems above the vehicles: 3D foley for the
// doors, the script event of a player leaving a vehicle, and the interface's target markers on a
// vehicle's entry nodes. The game installs the real ones; the defaults do nothing.

#include "base/vector.h"
#include "world/object_handle.h"

struct vehicle_interaction_hooks {
  // Plays the foley (an id of audio_services::foley_get_id) at the position; -1 plays nothing.
  void (*foley_play_3d)(int foley, const vector3& position);
  // Raises a script event about the vehicle.
  void (*script_event)(int event, object_handle vehicle);
};
vehicle_interaction_hooks& vehicle_interaction_hooks_get();
void vehicle_interaction_hooks_reset();
