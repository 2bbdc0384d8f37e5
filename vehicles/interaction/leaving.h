#pragma once
// Leaving a vehicle: the request, beginning to leave, the ranking of the exit kinds, the way out,
// popping out, ejection and finishing.

#include <cstdint>

struct vehicle_interaction_state;
class human;
class vehicle;

// The request; the occupant index, or -1.
int human_exit_vehicle(const uint32_t* exit_flags, human* h);
void vehicle_occupant_begin_leaving(vehicle_interaction_state* state, int index, bool immediate);
// Computes the exit costs and the best kind once per pass.
void vehicle_rank_exit_kinds(vehicle_interaction_state* state);
// Leaving without a path.
void vehicle_occupant_pop_out(vehicle_interaction_state* state, int index);
void vehicle_occupant_eject(vehicle_interaction_state* state, int index, int ragdoll_mode);
void vehicle_occupants_all_out(vehicle* v);

struct vehicle_occupant;

// Places the occupant's character next to the vehicle; false when no spot was found.
bool vehicle_find_exit_spot(vehicle_interaction_state* state, int index);
// Ejects the character from its vehicle unless both are alive and the occupants-stay flag is set.
void human_eject_from_vehicle(human* h, int ragdoll_mode);
// Turns a boarding character back out and a leaving one back in; true when it was an occupant.
bool human_cancel_vehicle_move(human* h);
// Ends an occupant that only reserved its seat.
void human_cancel_vehicle_claim(vehicle* v, human* h);
// The vehicle is destroyed or removed: players pop out, non-player riders go with it.
void vehicle_occupants_on_vehicle_gone(vehicle_interaction_state* state);
// Releases the character's occupant entry when the character is destroyed.
void human_leave_vehicle_on_destroy(human* h);
// Puts a character stuck in a vehicle's seat into that seat; false when none fits.
bool human_unstick_into_vehicle(human* h, vehicle* v);
// True when some passenger found no way out, false as soon as one is in the middle of leaving.
bool vehicle_passenger_cannot_leave(const vehicle* v);
bool human_may_leave_vehicle(const human* h, const vehicle* v);
